#pragma once

#include "platform/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

enum class TOperation : std::uint8_t { opInsert, opRemove };

// Component-state flags, combined in a TComponentState.
enum TComponentStateFlag : std::uint8_t {
  csLoading = 1 << 0,
  csDesigning = 1 << 1,
  csDestroying = 1 << 2,
  csFreeNotification = 1 << 3,
};
using TComponentState = std::uint8_t;

// A component has an owner that destroys it, owns the components made with it as owner, and
// tells interested components when one is inserted or removed, so that plain references
// between components can be cleared before they dangle.
//
// Removal notices: when a component is destroyed, its owner's components and every component
// that asked with FreeNotification get Notification(it, opRemove). A class that mixes
// TComponent into a QWidget lists the QWidget base first, and its destructor calls Destroying()
// first, so that the notices go out while the whole object is still alive.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent *owner = nullptr);
  ~TComponent() override;

  TComponent *Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent *Components(int index) const { return components_.at(std::size_t(index)); }

  // Takes over ownership of a component (which leaves its previous owner).
  void InsertComponent(TComponent *component);
  // Gives up ownership without destroying it.
  void RemoveComponent(TComponent *component);

  const std::string &Name() const { return name_; }
  void SetName(const std::string &name) { name_ = name; }

  TComponentState ComponentState() const { return state_; }
  bool HasState(TComponentStateFlag flag) const { return (state_ & flag) != 0; }
  // Design time applies to a component and everything it owns.
  void SetDesigning(bool designing);
  void SetLoading(bool loading);

  // Asks for the removal notice of a component that this one does not own.
  void FreeNotification(TComponent *component);
  void RemoveFreeNotification(TComponent *component);

  // Marks the component as being destroyed and sends its removal notices; idempotent. Called by
  // the destructors of derived classes before they release anything.
  void Destroying();

protected:
  // Default: forget a removed component that had asked for this one's notices, then pass the
  // notice on to every owned component.
  virtual void Notification(TComponent *component, TOperation operation);

private:
  void SetStateFlag(TComponentStateFlag flag, bool on);
  void NotifyOwned(TComponent *component, TOperation operation);
  static void Unlink(std::vector<TComponent *> &list, TComponent *component);

  TComponent *owner_ = nullptr;
  std::vector<TComponent *> components_;
  std::vector<TComponent *> freeNotifies_; // both directions of each FreeNotification link
  std::string name_;
  TComponentState state_ = 0;
  bool noticesSent_ = false;
};

} // namespace qm
