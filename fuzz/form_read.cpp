// Fuzz target: the form-file reader. The input is a form file for a small
// set of component classes with a property of every kind, a binary property
// and children written under their parent.
//
// The reader may refuse a file only with `EFormError` (or with the error a
// component's `Loaded` raises, which these classes never do), and must then
// leave the owner empty. What it reads must write out as text that reads
// back and writes out again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/Published.h"

using namespace zephrin;

namespace {

// The values run from 0 to 2, and the name list given to `Enum` below follows the same order:
// `mdAuto` is 2 and its name stands third. A new value needs its name at the matching place there.
enum TMode : std::uint8_t { mdOff, mdOn, mdAuto };
enum TFlag : std::uint8_t { flA, flB, flC };
using TFlags = TSet<TFlag>;

class TFuzzItem : public TPersistent {
 public:
  std::string Text;
  std::int32_t Number = 0;
};

class TFuzzPart : public TPersistent {
 public:
  std::int8_t Small = 0;
  std::string Label;
};

class TFuzzThing : public TComponent {
 public:
  using TComponent::TComponent;
  // Clears the link through the setter, so a linked component does not keep this one registered
  // for notification after it is gone.
  ~TFuzzThing() override { SetLink(nullptr); }

  TFuzzThing* Link() const { return FLink; }
  // Leaves the old target's notification before joining the new one's, so at most one registration
  // made here is held at a time. A link to itself is stored but never registered, and both tests
  // against `this` must stay paired.
  void SetLink(TFuzzThing* V) {
    if (FLink != nullptr && FLink != this) FLink->RemoveFreeNotification(this);
    FLink = V;
    if (V != nullptr && V != this) V->FreeNotification(this);
  }

  std::int64_t Big = 0;
  bool Flag = false;
  TMode Mode = mdOff;
  TFlags Flags;
  double Ratio = 0;
  std::string Text;
  TStringList Lines;
  TFuzzPart Part;
  std::vector<std::unique_ptr<TFuzzItem>> Items;
  std::string Blob;

 protected:
  // Drops the link when its target is removed; without this the destructor would call
  // `RemoveFreeNotification` on a dead component.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
  }

 private:
  // Not owned: the target only reports its removal through `Notification`.
  TFuzzThing* FLink = nullptr;
};

class TFuzzChild : public TComponent {
 public:
  using TComponent::TComponent;
  ~TFuzzChild() override { SetHost(nullptr); }
  TFuzzThing* Host() const { return FHost; }
  // Works like `TFuzzThing::SetLink`, but needs no test against `this`, since the host is of
  // another class.
  void SetHost(TFuzzThing* V) {
    if (FHost != nullptr) FHost->RemoveFreeNotification(this);
    FHost = V;
    if (V != nullptr) V->FreeNotification(this);
  }
  std::uint16_t Code = 0;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FHost) FHost = nullptr;
  }

 private:
  TFuzzThing* FHost = nullptr;
};

// Turns a member pointer into a getter that answers a reference into the object, so no value is
// copied here.
template <class C, class T>
auto Get(T C::*M) {
  return [M](C& O) -> const T& { return O.*M; };
}
template <class C, class T>
auto Put(T C::*M) {
  return [M](C& O, const T& V) { O.*M = V; };
}

// The initialiser runs the registrations once, during static initialisation, so every input finds
// the classes already published.
const bool Registered = [] {
  TPublished<TFuzzItem>("TFuzzItem")
      .Prop("Text", Get(&TFuzzItem::Text), Put(&TFuzzItem::Text))
      .Prop("Number", Get(&TFuzzItem::Number), Put(&TFuzzItem::Number), 0)
      .Done();
  TPublished<TFuzzPart>("TFuzzPart")
      .Prop("Small", Get(&TFuzzPart::Small), Put(&TFuzzPart::Small), 0)
      .Prop("Label", Get(&TFuzzPart::Label), Put(&TFuzzPart::Label))
      .Done();
  // The defaults stated here equal the member initialisers of `TFuzzThing`; keep the two in step
  // when either changes.
  TPublished<TFuzzThing>("TFuzzThing")
      .Prop("Big", Get(&TFuzzThing::Big), Put(&TFuzzThing::Big), 0)
      .Prop("Flag", Get(&TFuzzThing::Flag), Put(&TFuzzThing::Flag), false)
      .Enum("Mode", Get(&TFuzzThing::Mode), Put(&TFuzzThing::Mode), {"mdOff", "mdOn", "mdAuto"}, mdOff)
      .SetOf("Flags", Get(&TFuzzThing::Flags), Put(&TFuzzThing::Flags), {"flA", "flB", "flC"}, TFlags{})
      .Prop("Ratio", Get(&TFuzzThing::Ratio), Put(&TFuzzThing::Ratio), 0.0)
      .Prop("Text", Get(&TFuzzThing::Text), Put(&TFuzzThing::Text))
      .Prop(
          "Lines", [](TFuzzThing& T) { return &T.Lines; }, [](TFuzzThing& T, TStrings* V) { T.Lines.Assign(V); })
      .Prop("Link", &TFuzzThing::Link, &TFuzzThing::SetLink)
      .Object("Part", [](TFuzzThing& T) { return &T.Part; })
      .Collection(
          "Items", [](TFuzzThing& T) { return static_cast<int>(T.Items.size()); },
          [](TFuzzThing& T, int I) -> TPersistent* { return T.Items[static_cast<std::size_t>(I)].get(); },
          [](TFuzzThing& T) { T.Items.clear(); },
          [](TFuzzThing& T) -> TPersistent* { return T.Items.emplace_back(std::make_unique<TFuzzItem>()).get(); })
      .DefineProperties([](TFuzzThing& T, TBinaryPropertyFiler& F) {
        // The blob is the whole stream with no length of its own, and the last argument is false
        // for an empty blob.
        F.DefineBinaryProperty(
            "Blob",
            [&T](TStream& S) {
              // The string must get its full size first, because `ReadBuffer` fills its storage in
              // place: a stream of 5 bytes makes 5 NULs, then overwrites them.
              T.Blob.assign(static_cast<std::size_t>(S.Size()), '\0'), S.ReadBuffer(T.Blob.data(), S.Size());
            },
            [&T](TStream& S) { S.WriteBuffer(T.Blob.data(), static_cast<std::int64_t>(T.Blob.size())); },
            !T.Blob.empty());
      })
      .Done();
  // The parent is kept as the host, so a child written under a `TFuzzThing` takes it through
  // `SetHost`, which also registers for its removal.
  TPublished<TFuzzChild>("TFuzzChild")
      .Prop("Code", Get(&TFuzzChild::Code), Put(&TFuzzChild::Code), 0)
      .Parent([](TFuzzChild& C) -> TComponent* { return C.Host(); },
              [](TFuzzChild& C, TComponent& P) { C.SetHost(ObjectAs<TFuzzThing>(&P)); })
      .Done();
  return true;
}();

// Aborts instead of using `assert`, so the checks also hold in builds that define `NDEBUG`.
void Check(bool Ok) {
  if (!Ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  TComponent Form(nullptr);
  try {
    // Only `EFormError` is caught, so another exception leaves the target and counts as a failure.
    ComponentsFromText(Text, Form);
  } catch (const EFormError&) {
    Check(Form.ComponentCount() == 0);
    return 0;
  }
  std::string First;
  try {
    First = ComponentsToText(Form);
  } catch (const EWriteError&) {
    // A float read from the file may not be finite; nothing else refuses.
    return 0;
  }
  TComponent Again(nullptr);
  // Stands outside any `try`: text the writer itself produced must be readable, so even an
  // `EFormError` ends the run here.
  ComponentsFromText(First, Again);
  // Compares with the first written text, not with the input, which may spell the same values
  // differently.
  Check(ComponentsToText(Again) == First);
  return 0;
}
