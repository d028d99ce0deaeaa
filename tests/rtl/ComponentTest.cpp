// Components: ownership and destruction order, removal notices within an owner
// and across owners, state flags, name checks, and destruction that goes on
// when a notification handler fails.
#include "zephrin/rtl/Component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/RecordingPresenter.h"

namespace zephrin {
namespace {

// A component that logs its destruction and the notifications it receives,
// and keeps one reference to another component, dropped on removal.
class TProbe : public TComponent {
 public:
  // While the base constructor runs, the object is not yet a TProbe, so notices it might send to
  // itself do not reach the override or the unbuilt Notices. A null log is allowed and turns
  // logging off.
  TProbe(TComponent* AOwner, std::string Tag, std::vector<std::string>* Log)
      : TComponent(AOwner), FTag(std::move(Tag)), FLog(Log) {}
  // This body runs before the base destructor, which destroys the owned components; an owner is
  // therefore logged ahead of what it owns.
  ~TProbe() override {
    if (FLog) FLog->push_back("destroy " + FTag);
  }

  void SetTarget(TComponent* Target) {
    FTarget = Target;
    // Asks to be told of the target's removal even when the two have different owners. Without it
    // FTarget could go on pointing at freed memory.
    if (Target) Target->FreeNotification(this);
  }
  TComponent* Target() const { return FTarget; }
  // The pointers may name components that are gone, so they are only compared and never followed.
  std::vector<std::pair<TComponent*, TOperation>> Notices;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    Notices.emplace_back(AComponent, Operation);
    // The reference is dropped only for the removal of the target itself; notices about other
    // components leave it alone.
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
  }

 private:
  std::string FTag;
  std::vector<std::string>* FLog;
  TComponent* FTarget = nullptr;
};

// Compares addresses only, so it also works for a component that has been destroyed.
bool Told(const TProbe& P, TComponent* C, TOperation Op) {
  for (auto& [Who, What] : P.Notices)
    if (Who == C && What == Op) return true;
  return false;
}

TEST(ComponentOwnership, TheOwnerDestroysWhatItOwnsLastFirst) {
  std::vector<std::string> Log;
  {
    TProbe Owner(nullptr, "owner", &Log);
    new TProbe(&Owner, "a", &Log);
    auto* B = new TProbe(&Owner, "b", &Log);
    // A child of b, not of the owner, so the owner's count below stays at 3.
    new TProbe(B, "b.child", &Log);
    new TProbe(&Owner, "c", &Log);
    EXPECT_EQ(Owner.ComponentCount(), 3);
    EXPECT_EQ(B->Owner(), &Owner);
    EXPECT_EQ(B->ComponentIndex(), 1);
  }
  // The owner logs itself first, then its components go from last to first: c, b, a. The child of
  // b goes with b, so it is logged before a.
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy owner", "destroy c", "destroy b", "destroy b.child", "destroy a"}));
}

TEST(ComponentOwnership, AComponentDeletedEarlyLeavesItsOwner) {
  std::vector<std::string> Log;
  TProbe Owner(nullptr, "owner", &Log);
  auto* A = new TProbe(&Owner, "a", &Log);
  auto* B = new TProbe(&Owner, "b", &Log);
  // B moves up from index 1 to 0, and DestroyComponents then finds only B, so A is not destroyed
  // twice.
  delete A;
  ASSERT_EQ(Owner.ComponentCount(), 1);
  EXPECT_EQ(Owner.Components(0), B);
  EXPECT_EQ(B->ComponentIndex(), 0);
  Owner.DestroyComponents();
  EXPECT_EQ(Owner.ComponentCount(), 0);
  // No entry for the owner yet, since DestroyComponents empties it but leaves it alive.
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy a", "destroy b"}));
}

TEST(ComponentOwnership, InsertingIntoAnotherOwnerMovesTheComponent) {
  TProbe First(nullptr, "first", nullptr), Second(nullptr, "second", nullptr);
  auto* C = new TProbe(&First, "c", nullptr);
  auto* Sibling = new TProbe(&Second, "sibling", nullptr);
  // One call does both halves: it takes the component out of the first owner, which is told of the
  // removal, and adds it to the second, whose sibling is told of the insertion.
  Second.InsertComponent(C);
  EXPECT_EQ(First.ComponentCount(), 0);
  EXPECT_EQ(C->Owner(), &Second);
  EXPECT_TRUE(Told(*Sibling, C, opInsert));
  EXPECT_TRUE(Told(First, C, opRemove));
  First.InsertComponent(C);
  EXPECT_EQ(Second.ComponentCount(), 1);
  EXPECT_TRUE(Told(*Sibling, C, opRemove));
}

TEST(ComponentNotification, ComponentsOfOneOwnerHearOfEachOthersRemoval) {
  TProbe Owner(nullptr, "owner", nullptr);
  auto* Referrer = new TProbe(&Owner, "referrer", nullptr);
  // Created after the referrer, so the referrer is already in the owner's list and hears of the
  // insertion.
  auto* Target = new TProbe(&Owner, "target", nullptr);
  EXPECT_TRUE(Told(*Referrer, Target, opInsert));
  Referrer->SetTarget(Target);
  delete Target;
  EXPECT_EQ(Referrer->Target(), nullptr);
  EXPECT_TRUE(Told(*Referrer, Target, opRemove));
  EXPECT_TRUE(Told(Owner, Target, opRemove));
}

TEST(ComponentNotification, FreeNotificationTellsAReferrerOfAnotherOwner) {
  // Held by pointer so that it can be destroyed in the middle of the test, while the referrers
  // live on.
  auto OwnerA = std::make_unique<TProbe>(nullptr, "ownerA", nullptr);
  TProbe OwnerB(nullptr, "ownerB", nullptr);
  auto* Target = new TProbe(OwnerA.get(), "target", nullptr);
  auto* Referrer = new TProbe(&OwnerB, "referrer", nullptr);
  TProbe Unowned(nullptr, "unowned", nullptr);
  Referrer->SetTarget(Target);
  // This probe is in no owner's list, so its own request for the notice is the one way it can hear
  // of the removal.
  Unowned.SetTarget(Target);
  EXPECT_TRUE(Target->ComponentState().Contains(csFreeNotification));

  OwnerA.reset();  // destroys Target through its owner
  EXPECT_EQ(Referrer->Target(), nullptr);
  EXPECT_EQ(Unowned.Target(), nullptr);
  EXPECT_TRUE(Told(*Referrer, Target, opRemove));
}

TEST(ComponentNotification, AReferrerThatGoesFirstIsNotToldLater) {
  auto Target = std::make_unique<TProbe>(nullptr, "target", nullptr);
  auto Referrer = std::make_unique<TProbe>(nullptr, "referrer", nullptr);
  auto Other = std::make_unique<TProbe>(nullptr, "other", nullptr);
  Referrer->SetTarget(Target.get());
  Other->SetTarget(Target.get());
  // The referrer's removal withdraws the request on both sides; telling it
  // later would touch freed memory (the sanitizer build sees that).
  Referrer.reset();
  Target.reset();
  // Withdrawing one request must leave the others in place: this referrer is still told.
  EXPECT_EQ(Other->Target(), nullptr);
}

TEST(ComponentNotification, RemoveFreeNotificationWithdrawsTheRequest) {
  auto Target = std::make_unique<TProbe>(nullptr, "target", nullptr);
  TProbe Referrer(nullptr, "referrer", nullptr);
  Referrer.SetTarget(Target.get());
  Target->RemoveFreeNotification(&Referrer);
  // The address is saved because get() returns null after the reset. Looking for null would find
  // nothing, and the check would pass without proving anything.
  TComponent* Gone = Target.get();
  Target.reset();
  EXPECT_FALSE(Told(Referrer, Gone, opRemove));
}

// Sends the removal notices from its own destructor, while still whole.
class TEarlyNotifier : public TComponent {
 public:
  using TComponent::TComponent;
  // In the body of this destructor the object still has its full type. By the time the base
  // destructor runs, it is only a TComponent.
  ~TEarlyNotifier() override { BeginDestroy(); }
};

class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  bool SawWhole = false;
  TComponent* Watched = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Watched) {
      // The cast works only while the sender is still a TEarlyNotifier, so it shows when the
      // notice was sent. Clearing Watched next keeps a later notice from overwriting the result.
      SawWhole = dynamic_cast<TEarlyNotifier*>(AComponent) != nullptr;
      Watched = nullptr;
    }
  }
};

TEST(ComponentNotification, BeginDestroySendsTheNoticesOnceWhileTheComponentIsWhole) {
  TWatcher W(nullptr);
  auto N = std::make_unique<TEarlyNotifier>(nullptr);
  W.Watched = N.get();
  // The two have no owner in common, so the watcher has to ask for the notice.
  N->FreeNotification(&W);
  N.reset();
  EXPECT_TRUE(W.SawWhole);
  EXPECT_EQ(W.Watched, nullptr);
}

TEST(ComponentState, DestroyingMarksTheOwnedComponentsToo) {
  TProbe Owner(nullptr, "owner", nullptr);
  auto* Child = new TProbe(&Owner, "child", nullptr);
  auto* Grandchild = new TProbe(Child, "grandchild", nullptr);
  // Only marks the components; nothing is destroyed, so the pointers used below are still valid.
  // The grandchild shows that the mark goes down more than one level.
  Owner.Destroying();
  EXPECT_TRUE(Owner.ComponentState().Contains(csDestroying));
  EXPECT_TRUE(Grandchild->ComponentState().Contains(csDestroying));
}

TEST(ComponentState, LoadedClearsLoadingAndDesigningReachesOwnedComponents) {
  TProbe Owner(nullptr, "owner", nullptr);
  auto* Child = new TProbe(&Owner, "child", nullptr);
  Owner.SetStateFlag(csLoading, true);
  Owner.SetStateFlag(csReading, true);
  EXPECT_EQ(Owner.ComponentState(), (TComponentState{csLoading, csReading}));
  // Takes away csLoading and leaves csReading, which was set separately, as it is.
  Owner.Loaded();
  EXPECT_EQ(Owner.ComponentState(), (TComponentState{csReading}));

  Owner.SetDesigning(true);
  EXPECT_TRUE(Child->ComponentState().Contains(csDesigning));
  // A component that joins an owner in design mode takes over the flag on insertion, and clearing
  // it on the owner reaches this one as well.
  auto* Later = new TProbe(&Owner, "later", nullptr);
  EXPECT_TRUE(Later->ComponentState().Contains(csDesigning));
  Owner.SetDesigning(false);
  EXPECT_FALSE(Later->ComponentState().Contains(csDesigning));
}

TEST(ComponentNames, FindComponentIgnoresCaseAndNamesAreCheckedAndUnique) {
  TProbe Owner(nullptr, "owner", nullptr);
  auto* A = new TProbe(&Owner, "a", nullptr);
  auto* B = new TProbe(&Owner, "b", nullptr);
  A->SetName("Query1");
  B->SetName("Database1");
  EXPECT_EQ(Owner.FindComponent("QUERY1"), A);
  EXPECT_EQ(Owner.FindComponent("nothing"), nullptr);
  EXPECT_EQ(Owner.FindComponent(""), nullptr);

  try {
    // Names are compared without regard to case, so this clashes with Query1. The message repeats
    // the name as it was asked for, and the old name stays in place.
    B->SetName("query1");
    FAIL() << "duplicate name accepted";
  } catch (const EComponentError& E) {
    EXPECT_EQ(E.Message(), "A component named query1 already exists");
  }
  EXPECT_EQ(B->Name(), "Database1");
  A->SetName("QUERY1");  // its own name in another case is fine
  EXPECT_EQ(A->Name(), "QUERY1");

  // A leading digit, a blank and a hyphen are each refused, and the name from before is kept.
  for (const char* Bad : {"1abc", "has blank", "a-b"}) {
    EXPECT_THROW(A->SetName(Bad), EComponentError) << Bad;
  }
  EXPECT_EQ(A->Name(), "QUERY1");
  // An empty name is accepted and takes the name away; it is not held to the rules for names.
  A->SetName("");
  EXPECT_EQ(A->Name(), "");

  // A named component cannot join an owner that has the name already.
  TProbe Stray(nullptr, "stray", nullptr);
  Stray.SetName("Database1");
  EXPECT_THROW(Owner.InsertComponent(&Stray), EComponentError);
  // The name is checked before ownership changes, so a refused component is left without an owner.
  EXPECT_EQ(Stray.Owner(), nullptr);
}

TEST(ComponentErrors, ComponentsOutOfRangeRaisesTheListError) {
  TProbe Owner(nullptr, "owner", nullptr);
  new TProbe(&Owner, "a", nullptr);
  try {
    // With one component the only valid index is 0, so 1 is the first one out of range.
    Owner.Components(1);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (1)");
  }
}

// A notification handler that raises while its owner is destroyed.
class TFaultyReceiver : public TComponent {
 public:
  using TComponent::TComponent;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Raises for the removal of others but not for its own, so it fails while a sibling is being
    // destroyed.
    if (Operation == opRemove && AComponent != this) throw EDatabaseError("receiver failed");
  }
};

TEST(ComponentErrors, AFailingNotificationIsReportedAndDestructionGoesOn) {
  auto Presenter = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(Presenter);
  std::vector<std::string> Log;
  {
    TProbe Owner(nullptr, "owner", &Log);
    new TProbe(&Owner, "a", &Log);
    // Placed between the two probes on purpose of the order: c is destroyed first and triggers the
    // failure, then the receiver goes, and a must still follow. It writes no log entry of its own.
    new TFaultyReceiver(&Owner);
    new TProbe(&Owner, "c", &Log);
  }
  // Everything was destroyed (the sanitizer build also checks for leaks),
  // and the failure went to the application's report.
  EXPECT_EQ(Log, (std::vector<std::string>{"destroy owner", "destroy c", "destroy a"}));
  EXPECT_FALSE(Presenter->MessageTexts().empty());
  EXPECT_EQ(Presenter->MessageTexts().front(), "receiver failed");
}

}  // namespace
}  // namespace zephrin
