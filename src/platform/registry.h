#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm {

class TComponent;

// A component class as the design environment sees it: its name, how to make one, and the
// resource name of its palette image.
struct TComponentClass {
  std::string name;
  std::function<TComponent *(TComponent *owner)> create;
  std::string paletteImage;
};

struct TRegisteredComponent {
  std::string page;
  TComponentClass componentClass;
};

// Puts classes on a palette page, in the order given, after those registered before.
void RegisterComponents(const std::string &page, const std::vector<TComponentClass> &classes);
const std::vector<TRegisteredComponent> &RegisteredComponents();

} // namespace qm
