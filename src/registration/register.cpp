#include "registration/register.h"

#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "localbox/localfilebox.h"
#include "platform/registry.h"

namespace qm {

namespace {
// A registry entry for a control class: made by its owner constructor, its palette image
// named after the class in upper case.
template <class Control> TComponentClass ClassOf(const char *name, const char *paletteImage) {
  return {name, [](TComponent *owner) -> TComponent * { return new Control(owner); }, paletteImage};
}
} // namespace

void Register() {
  RegisterComponents("Quibel", {ClassOf<TINetDirBx>("TINetDirBx", "TINETDIRBX"),
                                ClassOf<TINetFileBx>("TINetFileBx", "TINETFILEBX"),
                                ClassOf<TLclFileBx>("TLclFileBx", "TLCLFILEBX")});
}

} // namespace qm
