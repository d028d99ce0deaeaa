// TComponent: owning and destroying components, checked unique names, state
// flags, and the removal notices sent to the owner's components and to the
// components of other owners that asked for them.
#include "zephrin/rtl/Component.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

bool IsValidIdent(const std::string& S) {
  if (S.empty()) return false;
  auto Alpha = [](unsigned char c) { return std::isalpha(c) != 0 || c == '_'; };
  if (!Alpha(static_cast<unsigned char>(S[0]))) return false;
  return std::all_of(S.begin() + 1, S.end(), [&](char c) {
    auto u = static_cast<unsigned char>(c);
    return Alpha(u) || std::isdigit(u) != 0;
  });
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Notification handlers are outside code; a destructor must not let their
  // exceptions escape.
  try {
    BeginDestroy();
  } catch (...) {
    ReportException(this);
  }
  DestroyComponents();
  if (FOwner != nullptr) FOwner->Remove(this);
}

void TComponent::BeginDestroy() {
  if (FDestroyStarted) return;
  FDestroyStarted = true;
  Destroying();
  // Everyone is told even when a receiver fails; the first failure is
  // raised afterwards. Each receiver withdraws its own request while
  // handling the notice, so entries come off the list before telling them.
  std::exception_ptr First;
  while (!FFreeNotifies.empty()) {
    TComponent* C = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    try {
      C->Notification(this, opRemove);
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  // Tell the owner (and through it every component of the owner) now, while
  // the component is still whole.
  if (FOwner != nullptr) {
    try {
      FOwner->Notification(this, opRemove);
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (First) std::rethrow_exception(First);
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (FOwner == nullptr) return -1;
  auto It = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return It == FOwner->FComponents.end() ? -1 : static_cast<int>(It - FOwner->FComponents.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameText(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("''" + NewName + "'' is not a valid component name");
  if (FOwner != nullptr)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  if (AComponent == nullptr || NewName.empty() || SameText(CurName, NewName)) return;
  TComponent* Other = FindComponent(NewName);
  if (Other != nullptr && Other != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::SetStateFlag(TComponentStateFlag Flag, bool On) {
  if (On)
    FComponentState.Include(Flag);
  else
    FComponentState.Exclude(Flag);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetStateFlag(csDesigning, Value);
  if (SetChildren)
    for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  ValidateRename(AComponent, std::string(), AComponent->FName);
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    // A failing receiver must not stop the destruction (that would leak the
    // rest): its failure is reported and the next component goes.
    try {
      Notification(C, opRemove);
    } catch (...) {
      ReportException(this);
    }
    Remove(C);
    delete C;
  }
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It != FComponents.end()) FComponents.erase(It);
  AComponent->FOwner = nullptr;
}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation) {
  // A receiver may take components out of this list while it is told, so
  // walk by index from the end and re-check the bound each time. Every
  // receiver is told even when one fails; the first failure is raised after.
  std::exception_ptr First;
  for (std::size_t I = FComponents.size(); I > 0; --I) {
    if (I > FComponents.size()) continue;
    try {
      FComponents[I - 1]->Notification(AComponent, Operation);
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (First) std::rethrow_exception(First);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  NotifyAll(AComponent, Operation);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // Components of the same owner hear of each other through the owner.
  if (FOwner == nullptr || AComponent->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(AComponent);
      AComponent->FreeNotification(this);
    }
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

}  // namespace zephrin
