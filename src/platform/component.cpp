#include "platform/component.h"

#include <algorithm>

namespace qm {

TComponent::TComponent(TComponent *owner) {
  if (owner) {
    owner->InsertComponent(this);
    if (owner->HasState(csDesigning))
      state_ |= csDesigning;
  }
}

TComponent::~TComponent() {
  Destroying();
  // Owned components go first, newest first, each sending its own notices.
  while (!components_.empty()) {
    TComponent *child = components_.back();
    components_.pop_back();
    child->owner_ = nullptr;
    delete child;
  }
}

void TComponent::Destroying() {
  if (noticesSent_)
    return;
  noticesSent_ = true;
  state_ |= csDestroying;
  // Snapshot: a receiver may drop its own links while it handles the notice.
  std::vector<TComponent *> listeners = freeNotifies_;
  freeNotifies_.clear();
  for (TComponent *listener : listeners) {
    Unlink(listener->freeNotifies_, this);
    listener->Notification(this, TOperation::opRemove);
  }
  if (owner_) {
    TComponent *owner = owner_;
    owner->RemoveComponent(this);
  }
}

void TComponent::InsertComponent(TComponent *component) {
  if (!component || component == this)
    return;
  if (component->owner_)
    component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent *component) {
  if (!component || component->owner_ != this)
    return;
  Notification(component, TOperation::opRemove);
  Unlink(components_, component);
  component->owner_ = nullptr;
}

void TComponent::SetDesigning(bool designing) {
  SetStateFlag(csDesigning, designing);
  for (TComponent *child : components_)
    child->SetDesigning(designing);
}

void TComponent::SetLoading(bool loading) {
  SetStateFlag(csLoading, loading);
}

void TComponent::FreeNotification(TComponent *component) {
  if (!component || component == this)
    return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->freeNotifies_.push_back(this);
  }
  state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent *component) {
  if (!component)
    return;
  Unlink(freeNotifies_, component);
  Unlink(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent *component, TOperation operation) {
  if (operation == TOperation::opRemove && component)
    RemoveFreeNotification(component);
  NotifyOwned(component, operation);
}

void TComponent::NotifyOwned(TComponent *component, TOperation operation) {
  // Index loop: a handler may remove owned components.
  for (std::size_t i = 0; i < components_.size(); ++i)
    if (components_[i] != component)
      components_[i]->Notification(component, operation);
}

void TComponent::SetStateFlag(TComponentStateFlag flag, bool on) {
  if (on)
    state_ |= flag;
  else
    state_ &= TComponentState(~flag);
}

void TComponent::Unlink(std::vector<TComponent *> &list, TComponent *component) {
  list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

} // namespace qm
