// Registers the controls, makes each one from the registry inside a window and shows it; exits
// with 0 when all three came up on the page Quibel with their palette images.
#include "platform/bitmap.h"
#include "platform/control.h"
#include "platform/registry.h"
#include "registration/register.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  qm::Register();
  qm::TComponent owner;
  QWidget window;
  int shown = 0;
  for (const qm::TRegisteredComponent &entry : qm::RegisteredComponents()) {
    auto *control = dynamic_cast<qm::TControl *>(entry.componentClass.create(&owner));
    qm::TBitmap image;
    image.LoadFromResourceName(entry.componentClass.paletteImage);
    if (entry.page != "Quibel" || control == nullptr || image.Width() != 24)
      return 1;
    control->Widget()->setParent(&window);
    std::printf("%s\n", entry.componentClass.name.c_str());
    ++shown;
  }
  window.show();
  app.processEvents();
  return shown == 3 && !window.grab().isNull() ? 0 : 1;
}
