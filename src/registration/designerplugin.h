#pragma once

#include "platform/component.h"
#include "platform/registry.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>
#include <vector>

namespace qm {

// One registered control class as Qt Designer offers it: its widget box group is the palette
// page, its icon the palette image.
class TDesignerControl : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
  TDesignerControl(const TRegisteredComponent &entry, QObject *parent);

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget *createWidget(QWidget *parent) override;
  QString domXml() const override;

private:
  QString ClassName() const; // as registered, without the namespace
  TRegisteredComponent FEntry;
};

// The plugin: one entry for every class that Register puts on a palette page.
class TDesignerCollection : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
  explicit TDesignerCollection(QObject *parent = nullptr);
  QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return FControls; }

private:
  QList<QDesignerCustomWidgetInterface *> FControls;
};

} // namespace qm
