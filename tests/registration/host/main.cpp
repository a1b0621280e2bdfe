// Registers the controls and makes each one from the registry inside a window; exits with 0
// when all three came up on the page Quibel with their palette images. It paints nothing, so
// that it needs none of the suppressions that the uninstrumented Qt's painting does under the
// thread sanitizer.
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
  QWidget window;
  int made = 0;
  for (const qm::TRegisteredComponent &entry : qm::RegisteredComponents()) {
    auto *control = dynamic_cast<qm::TControl *>(entry.componentClass.create(nullptr));
    qm::TBitmap image;
    image.LoadFromResourceName(entry.componentClass.paletteImage);
    if (entry.page != "Quibel" || control == nullptr || image.Width() != 24)
      return 1;
    control->Widget()->setParent(&window); // the window owns it from now on
    std::printf("%s\n", entry.componentClass.name.c_str());
    ++made;
  }
  app.processEvents();
  return made == 3 && window.children().size() == 3 ? 0 : 1;
}
