#include "platform/component.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Holds a plain reference to another component and clears it on the removal notice.
class Linker : public TComponent {
public:
  using TComponent::TComponent;
  ~Linker() override { Destroying(); }
  TComponent *link = nullptr;
  int removals = 0;
  int inserts = 0;

protected:
  void Notification(TComponent *component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opInsert)
      ++inserts;
    if (operation == TOperation::opRemove) {
      ++removals;
      if (component == link)
        link = nullptr;
    }
  }
};

TEST(Component, OwnerDestroysWhatItOwnsAndSiblingsHearOfRemovals) {
  auto *owner = new TComponent;
  auto *a = new Linker(owner);
  auto *b = new Linker(owner);
  a->link = b;
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->inserts, 1); // b's insertion reached a
  delete b;
  EXPECT_EQ(a->link, nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner; // frees a; nothing left to leak under the address sanitizer
}

TEST(Component, FreeNotificationClearsLinksAcrossOwnersInBothDirections) {
  TComponent formA, formB;
  auto *box = new Linker(&formA);
  auto *label = new Linker(&formB);
  box->link = label;
  label->link = box;
  box->FreeNotification(label);
  EXPECT_TRUE(box->HasState(csFreeNotification));
  delete label;
  EXPECT_EQ(box->link, nullptr);
  // The dead label is forgotten: destroying the box sends it nothing.
  delete box;
}

TEST(Component, RemovedListenerGetsNoNotice) {
  TComponent formA, formB;
  auto *box = new Linker(&formA);
  auto *other = new Linker(&formB);
  box->FreeNotification(other);
  box->RemoveFreeNotification(other);
  delete other;
  EXPECT_EQ(box->removals, 0);
  delete box;
}

TEST(Component, DesigningStateReachesOwnedComponentsAndNewOnes) {
  TComponent form;
  auto *before = new TComponent(&form);
  form.SetDesigning(true);
  auto *after = new TComponent(&form);
  EXPECT_TRUE(before->HasState(csDesigning));
  EXPECT_TRUE(after->HasState(csDesigning));
  EXPECT_FALSE(after->HasState(csLoading));
}

TEST(Component, DestroyingStateIsSetWhileNoticesGoOut) {
  struct Watcher : Linker {
    using Linker::Linker;
    bool sawDestroying = false;
    void Notification(TComponent *component, TOperation operation) override {
      if (operation == TOperation::opRemove)
        sawDestroying = component->HasState(csDestroying);
      Linker::Notification(component, operation);
    }
  };
  TComponent form;
  auto *watcher = new Watcher(&form);
  delete new Linker(&form);
  EXPECT_TRUE(watcher->sawDestroying);
}

TEST(Component, InsertComponentMovesOwnership) {
  TComponent first, second;
  auto *child = new TComponent(&first);
  second.InsertComponent(child);
  EXPECT_EQ(child->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.ComponentCount(), 1);
}

} // namespace
} // namespace qm
