#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "localbox/localfilebox.h"
#include "platform/registry.h"
#include "registration/register.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Every test runs in a process of its own, so the registry starts empty.
TEST(Register, LeavesTheThreeControlsOnQuibelInOrderWithTheirPaletteImages) {
  ASSERT_TRUE(RegisteredComponents().empty());
  Register();
  const auto &registered = RegisteredComponents();
  ASSERT_EQ(registered.size(), 3u);
  const char *names[] = {"TINetDirBx", "TINetFileBx", "TLclFileBx"};
  const char *images[] = {"TINETDIRBX", "TINETFILEBX", "TLCLFILEBX"};
  for (std::size_t i = 0; i < registered.size(); ++i) {
    EXPECT_EQ(registered[i].page, "Quibel");
    EXPECT_EQ(registered[i].componentClass.name, names[i]);
    EXPECT_EQ(registered[i].componentClass.paletteImage, images[i]);
  }
}

TEST(Register, EachClassMakesAControlOfThatClassOwnedByTheOwnerGiven) {
  Register();
  const auto &registered = RegisteredComponents();
  ASSERT_EQ(registered.size(), 3u);
  TComponent owner;
  TComponent *made[3];
  for (std::size_t i = 0; i < 3; ++i) {
    made[i] = registered[i].componentClass.create(&owner);
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(made[i]->Owner(), &owner);
  }
  EXPECT_NE(dynamic_cast<TINetDirBx *>(made[0]), nullptr);
  EXPECT_NE(dynamic_cast<TINetFileBx *>(made[1]), nullptr);
  EXPECT_NE(dynamic_cast<TLclFileBx *>(made[2]), nullptr);
}

} // namespace
} // namespace qm
