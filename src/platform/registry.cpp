#include "platform/registry.h"

namespace qm {

namespace {
std::vector<TRegisteredComponent> &Registry() {
  static std::vector<TRegisteredComponent> registry;
  return registry;
}
} // namespace

void RegisterComponents(const std::string &page, const std::vector<TComponentClass> &classes) {
  for (const TComponentClass &componentClass : classes)
    Registry().push_back({page, componentClass});
}

const std::vector<TRegisteredComponent> &RegisteredComponents() {
  return Registry();
}

} // namespace qm
