// The Designer plugin as Qt Designer sees it: loaded from its file, never linked.
#include "platform/component.h"

#include <QFile>
#include <QImage>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class DesignerPlugin : public testing::Test {
protected:
  void SetUp() override {
    loader_.setFileName(QStringLiteral(QM_DESIGNER_PLUGIN));
    auto *collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader_.instance());
    ASSERT_NE(collection, nullptr) << loader_.errorString().toStdString();
    controls_ = collection->customWidgets();
  }

  QPluginLoader loader_;
  QList<QDesignerCustomWidgetInterface *> controls_;
};

TEST_F(DesignerPlugin, OffersTheThreeControlsInOrderOnQuibelWithTheirHeaders) {
  ASSERT_EQ(controls_.size(), 3);
  const char *names[] = {"qm::TINetDirBx", "qm::TINetFileBx", "qm::TLclFileBx"};
  for (int i = 0; i < 3; ++i) {
    QDesignerCustomWidgetInterface *control = controls_[i];
    EXPECT_EQ(control->name(), names[i]);
    EXPECT_EQ(control->group(), "Quibel");
    EXPECT_FALSE(control->isContainer());
    EXPECT_TRUE(QFile::exists(QStringLiteral(QM_SOURCE_DIR "/src/") + control->includeFile()))
        << control->includeFile().toStdString();
    EXPECT_TRUE(control->domXml().contains(QStringLiteral("class=\"%1\"").arg(names[i])));
  }
}

TEST_F(DesignerPlugin, GivesEachControlItsPaletteImageAsIcon) {
  ASSERT_EQ(controls_.size(), 3);
  QImage images[3];
  for (int i = 0; i < 3; ++i) {
    const QIcon icon = controls_[i]->icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
    images[i] = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(images[i].pixelColor(0, 0), QColor(0, 0, 255));
  }
  EXPECT_NE(images[0], images[1]);
  EXPECT_NE(images[1], images[2]);
}

TEST_F(DesignerPlugin, MakesControlsAtDesignTimeThatTheFormOwns) {
  ASSERT_EQ(controls_.size(), 3);
  auto form = std::make_unique<QWidget>();
  for (QDesignerCustomWidgetInterface *control : controls_) {
    QWidget *widget = control->createWidget(form.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), form.get());
    EXPECT_EQ(widget->metaObject()->className(), control->name());
    auto *component = dynamic_cast<TComponent *>(widget);
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->HasState(csDesigning));
    EXPECT_EQ(component->Owner(), nullptr);
  }
  form->show();
  form.reset(); // deletes the controls through their widgets
}

} // namespace
} // namespace qm
