// TComponent: owned components, names, state flags and removal notification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/rtl/Object.h"
#include "zephrin/rtl/Set.h"

namespace zephrin {

/// What a `Notification` tells: a component was inserted into an owner, or
/// a component is going away.
enum TOperation : std::uint8_t { opInsert, opRemove };

/// Flags of `ComponentState`.
enum TComponentStateFlag : std::uint8_t {
  csLoading,     ///< being loaded from a stream; `Loaded` clears it
  csReading,     ///< its properties are being read from a stream
  csWriting,     ///< its properties are being written to a stream
  csDestroying,  ///< being destroyed
  csDesigning,   ///< in the design environment
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,  ///< another component asked for its removal notification
  csInline,
  csDesignInstance,
};
using TComponentState = TSet<TComponentStateFlag>;

/// A component: it may have an owner, which destroys it, and owns the
/// components created with it as owner.
///
/// Ownership: a component created with an owner must be created with `new`;
/// the owner deletes it when the owner is destroyed (the component may also
/// be deleted earlier, which takes it out of its owner). A component without
/// owner belongs to its creator (stack, `std::unique_ptr`).
///
/// Removal notification: when a component goes away, its owner's
/// `Notification(C, opRemove)` runs, which passes the notice to every
/// component of that owner; components that asked with `FreeNotification`
/// are told too. Receivers drop their references. By the time the notices of
/// the base destructor go out, the departing component is only a
/// `TComponent`: receivers compare pointers and must not call it. A derived
/// class that wants the notices sent while it is whole calls
/// `BeginDestroy()` first thing in its destructor. A receiver that raises
/// does not keep the others from being told; during destruction its error
/// goes to `ReportException` and destruction goes on.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }

  /// Owned components in order of insertion.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  /// The owned component at `Index`; out of range raises `EListError`.
  TComponent* Components(int Index) const;
  /// Position in the owner's list, or -1 without owner.
  int ComponentIndex() const;
  /// The owned component named `AName` (ignoring case), or null.
  TComponent* FindComponent(const std::string& AName) const;

  const std::string& Name() const { return FName; }
  /// Renames the component. A name must be empty or an identifier (letter or
  /// "_" first, then letters, digits, "_"): else `EComponentError`
  /// "''<name>'' is not a valid component name"; unique among the owner's
  /// components ignoring case: else "A component named <name> already exists".
  virtual void SetName(const std::string& NewName);

  TComponentState ComponentState() const { return FComponentState; }
  /// Sets or clears one state flag (for the streaming system, the design
  /// environment and tests; components themselves use `Loaded`).
  void SetStateFlag(TComponentStateFlag Flag, bool On);
  /// Sets or clears `csDesigning` on this component and all it owns.
  void SetDesigning(bool Value, bool SetChildren = true);

  /// Called after the component was read from a stream: clears `csLoading`.
  /// Overrides call the base first, then apply what loading recorded.
  virtual void Loaded();

  /// Adds `AComponent` to the owned components (taking it from a previous
  /// owner) and tells every owned component with `Notification(opInsert)`.
  void InsertComponent(TComponent* AComponent);
  /// Takes `AComponent` out of the owned components (it is not destroyed)
  /// after telling every owned component with `Notification(opRemove)`.
  void RemoveComponent(TComponent* AComponent);
  /// Destroys every owned component, last first.
  void DestroyComponents();

  /// Asks that `AComponent` be told (`Notification(this, opRemove)`) when
  /// this component goes away, and this one when `AComponent` goes; needed
  /// for references between components of different owners.
  void FreeNotification(TComponent* AComponent);
  /// Withdraws a `FreeNotification` request.
  void RemoveFreeNotification(TComponent* AComponent);

  /// Marks the component `csDestroying` and tells its owned components.
  virtual void Destroying();

  /// Starts destruction: `Destroying`, then the removal notices to the
  /// components that asked for them. Safe to call more than once; the base
  /// destructor calls it.
  void BeginDestroy();

 protected:
  /// Told that `AComponent` was inserted or is going away. The base drops
  /// a pending free-notification request on removal and passes the notice to
  /// every owned component; overrides call it.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

  /// Checks a new name (identifier form and uniqueness); see `SetName`.
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  void NotifyAll(TComponent* AComponent, TOperation Operation);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  bool FDestroyStarted = false;
};

}  // namespace zephrin
