#include "registration/designerplugin.h"

#include "platform/bitmap.h"
#include "platform/control.h"
#include "registration/register.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <map>

namespace qm {

namespace {
QString Text(const std::string &bytes) {
  return QString::fromStdString(bytes);
}

// The header a form generated from a design includes for each class, relative to the
// installed include folder.
const std::map<std::string, std::string> kHeaders = {
    {"TINetDirBx", "dirbox/netdirbox.h"},
    {"TINetFileBx", "filebox/netfilebox.h"},
    {"TLclFileBx", "localbox/localfilebox.h"},
};
} // namespace

TDesignerControl::TDesignerControl(const TRegisteredComponent &entry, QObject *parent)
    : QObject(parent), FEntry(entry) {}

// Qualified, as the widget's meta-object names it and as generated forms spell the class.
QString TDesignerControl::name() const {
  return QStringLiteral("qm::") + ClassName();
}

QString TDesignerControl::ClassName() const {
  return Text(FEntry.componentClass.name);
}

QString TDesignerControl::group() const {
  return Text(FEntry.page);
}

QString TDesignerControl::toolTip() const {
  return ClassName();
}

QString TDesignerControl::whatsThis() const {
  return ClassName();
}

QString TDesignerControl::includeFile() const {
  const auto header = kHeaders.find(FEntry.componentClass.name);
  return header == kHeaders.end() ? QString() : Text(header->second);
}

QIcon TDesignerControl::icon() const {
  TBitmap image;
  image.LoadFromResourceName(FEntry.componentClass.paletteImage);
  return QIcon(QPixmap::fromImage(image.Image()));
}

QWidget *TDesignerControl::createWidget(QWidget *parent) {
  // The control learns that it is being designed from its owner while it is constructed; the
  // form then owns it through its widget, so the owner lets it go at once.
  TComponent designer;
  designer.SetDesigning(true);
  TComponent *component = FEntry.componentClass.create(&designer);
  designer.RemoveComponent(component);
  auto *control = dynamic_cast<TControl *>(component);
  if (control == nullptr) {
    delete component;
    return nullptr;
  }
  control->Widget()->setParent(parent);
  return control->Widget();
}

QString TDesignerControl::domXml() const {
  QString objectName = ClassName().mid(1);
  objectName[0] = objectName[0].toLower();
  return QStringLiteral("<ui language=\"c++\"><widget class=\"%1\" name=\"%2\"/></ui>")
      .arg(name(), objectName);
}

TDesignerCollection::TDesignerCollection(QObject *parent) : QObject(parent) {
  Register();
  for (const TRegisteredComponent &entry : RegisteredComponents())
    FControls.append(new TDesignerControl(entry, this));
}

} // namespace qm
