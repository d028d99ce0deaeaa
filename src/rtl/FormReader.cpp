// Reading a form file: the parsed objects become components of the owner.
//
// The order is the framework's: every component is created and has its
// properties set with `csLoading` and `csReading` on; references between
// components are resolved by name once all of them exist (so a reference may
// name a component further down the file); then `Loaded` runs on each in
// order of creation, which is where a database stored as connected connects
// and a dataset stored as active opens. Until the last `Loaded` returns, the
// components created so far are held by a guard that destroys them, last
// first, if anything fails: a refused file leaves the owner as it was.
#include <memory>
#include <typeindex>

#include "rtl/FormText.h"
#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

using formtext::TItem;
using formtext::TObject;
using formtext::TProperty;
using formtext::TValue;

constexpr char SInvalidValue[] = "invalid property value";

// A reference waiting for the whole file to be read.
struct TFixup {
  TPersistent* Obj;
  const TPropInfo* Prop;
  std::string Target;
  int Line;
  std::string Context;
};

// The binary properties an object defines, for the reader to pick one by name.
class TDefinedFinder : public TBinaryPropertyFiler {
 public:
  explicit TDefinedFinder(const std::string& Name) : FName(Name) {}
  TPersistent* Ancestor() const override { return nullptr; }
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) override {
    if (!FFound && SameText(Name, FName)) {
      FFound = true;
      FRead = std::move(ReadData);
    }
  }
  bool Found() const { return FFound; }
  const TStreamProc& Reader() const { return FRead; }

 private:
  const std::string& FName;
  bool FFound = false;
  TStreamProc FRead;
};

// Destroys the components of a read that did not finish, last created first.
class TCreatedGuard {
 public:
  TCreatedGuard() = default;
  TCreatedGuard(const TCreatedGuard&) = delete;
  TCreatedGuard& operator=(const TCreatedGuard&) = delete;
  ~TCreatedGuard() {
    for (auto It = FList.rbegin(); It != FList.rend(); ++It) delete *It;
  }
  void Add(TComponent* C) { FList.push_back(C); }
  const std::vector<TComponent*>& List() const { return FList; }
  void Release() { FList.clear(); }

 private:
  std::vector<TComponent*> FList;
};

// Runs `Fn`; an error of the library becomes a form error of the line
// and property, keeping its message.
template <class F>
decltype(auto) Guarded(int Line, const std::string& Context, F&& Fn) {
  try {
    return Fn();
  } catch (const EFormError&) {
    throw;
  } catch (const Exception& E) {
    throw EFormError(Line, Context, E.Message());
  } catch (const std::exception& E) {
    throw EFormError(Line, Context, E.what());
  }
}

class TReader {
 public:
  explicit TReader(TComponent& Root) : FRoot(Root) {}

  void Read(const std::string& Text) {
    const std::vector<TObject> Objects = formtext::Parse(Text);
    for (const TObject& Obj : Objects) Create(Obj, nullptr);
    Resolve();
    // `Loaded` in order of creation; the guard still holds every component,
    // so a failure here also takes the whole set away again.
    for (TComponent* C : FCreated.List()) C->Loaded();
    FCreated.Release();
  }

 private:
  void Create(const TObject& Obj, TComponent* Parent) {
    const TClassInfo* Info = FindClassInfo(Obj.ClassName);
    if (Info == nullptr) throw EFormError(Obj.Line, Obj.Name, "class " + Obj.ClassName + " not found");
    if (!Info->Create) throw EFormError(Obj.Line, Obj.Name, "class " + Obj.ClassName + " is not a component");
    const TClassInfo* Link = nullptr;
    if (Parent != nullptr) {
      Link = ParentLinkClass(*Info);
      if (Link == nullptr)
        throw EFormError(Obj.Line, Obj.Name, "a " + Obj.ClassName + " cannot be written inside " + Parent->Name());
    }
    TComponent* C = Guarded(Obj.Line, Obj.Name, [&] { return Info->Create(&FRoot); });
    FCreated.Add(C);
    C->SetStateFlag(csLoading, true);
    C->SetStateFlag(csReading, true);
    Guarded(Obj.Line, Obj.Name, [&] {
      C->SetName(Obj.Name);
      if (Link != nullptr) Link->SetParent(*C, *Parent);
      return 0;
    });
    // A state such as `Active` is applied after the other properties, where
    // ever the file has it: setters of other properties may reset it.
    auto IsLast = [&](const TProperty& Prop) {
      const TPropInfo* P = FindPublishedProperty(*Info, Prop.Name);
      return P != nullptr && P->Last;
    };
    for (const TProperty& Prop : Obj.Props)
      if (!IsLast(Prop)) Apply(*C, *Info, Obj.Name, Prop.Name, Prop);
    for (const TProperty& Prop : Obj.Props)
      if (IsLast(Prop)) Apply(*C, *Info, Obj.Name, Prop.Name, Prop);
    C->SetStateFlag(csReading, false);
    for (const TObject& Child : Obj.Children) Create(Child, C);
  }

  // Sets the property `Name` (the rest of a dotted name) of `Obj`.
  void Apply(TPersistent& Obj, const TClassInfo& Info, const std::string& Path, const std::string& Name,
             const TProperty& Prop) {
    const std::string Context = Path + "." + Prop.Name;
    const std::string::size_type Dot = Name.find('.');
    if (Dot != std::string::npos) {
      const TPropInfo* P = FindPublishedProperty(Info, Name.substr(0, Dot));
      if (P == nullptr || P->Kind != TPropKind::Object) throw EFormError(Prop.Line, Context, "property does not exist");
      TPersistent* Sub = P->GetObject(Obj);
      const TClassInfo* SubInfo = Sub != nullptr ? FindClassInfo(std::type_index(typeid(*Sub))) : nullptr;
      if (SubInfo == nullptr) throw EFormError(Prop.Line, Context, "property does not exist");
      Apply(*Sub, *SubInfo, Path, Name.substr(Dot + 1), Prop);
      return;
    }
    const TPropInfo* P = FindPublishedProperty(Info, Name);
    if (P == nullptr) {
      ApplyDefined(Obj, Info, Name, Prop, Context);
      return;
    }
    const TValue& V = Prop.Value;
    auto Wrong = [&]() { throw EFormError(Prop.Line, Context, SInvalidValue); };
    Guarded(Prop.Line, Context, [&] {
      switch (P->Kind) {
        case TPropKind::Integer:
          if (V.Kind != TValue::vInteger) Wrong();
          if (V.Int < P->Min || V.Int > P->Max) throw EFormError(Prop.Line, Context, "value out of range");
          P->SetOrd(Obj, V.Int);
          break;
        case TPropKind::Boolean:
          if (V.Kind != TValue::vIdent) Wrong();
          if (SameText(V.Text, "True"))
            P->SetOrd(Obj, 1);
          else if (SameText(V.Text, "False"))
            P->SetOrd(Obj, 0);
          else
            Wrong();
          break;
        case TPropKind::Enum:
          if (V.Kind != TValue::vIdent) Wrong();
          P->SetOrd(Obj, Ordinal(*P, V.Text, Prop.Line, Context));
          break;
        case TPropKind::Set: {
          if (V.Kind != TValue::vSet) Wrong();
          std::uint64_t Bits = 0;
          for (const std::string& N : V.Items) Bits |= std::uint64_t{1} << Ordinal(*P, N, Prop.Line, Context);
          P->SetOrd(Obj, static_cast<std::int64_t>(Bits));
          break;
        }
        case TPropKind::Float:
          if (V.Kind == TValue::vFloat)
            P->SetFloat(Obj, V.Float);
          else if (V.Kind == TValue::vInteger)
            P->SetFloat(Obj, static_cast<double>(V.Int));
          else
            Wrong();
          break;
        case TPropKind::String:
          if (V.Kind != TValue::vString) Wrong();
          P->SetString(Obj, V.Text);
          break;
        case TPropKind::Strings: {
          if (V.Kind != TValue::vList) Wrong();
          TStringList Lines;
          for (const std::string& L : V.Items) Lines.Add(L);
          P->SetStrings(Obj, Lines);
          break;
        }
        case TPropKind::Component:
          if (V.Kind != TValue::vIdent) Wrong();
          FFixups.push_back({&Obj, P, V.Text, Prop.Line, Context});
          break;
        case TPropKind::Collection:
          if (V.Kind != TValue::vCollection) Wrong();
          ApplyCollection(Obj, *P, V, Context);
          break;
        case TPropKind::Object: Wrong();
      }
      return 0;
    });
  }

  void ApplyDefined(TPersistent& Obj, const TClassInfo& Info, const std::string& Name, const TProperty& Prop,
                    const std::string& Context) {
    TDefinedFinder Finder(Name);
    Guarded(Prop.Line, Context, [&] {
      DefineClassProperties(Info, Obj, Finder);
      return 0;
    });
    if (!Finder.Found()) throw EFormError(Prop.Line, Context, "property does not exist");
    if (Prop.Value.Kind != TValue::vBinary) throw EFormError(Prop.Line, Context, SInvalidValue);
    TStringStream Data(Prop.Value.Text);
    Guarded(Prop.Line, Context, [&] {
      Finder.Reader()(Data);
      return 0;
    });
  }

  void ApplyCollection(TPersistent& Obj, const TPropInfo& P, const TValue& V, const std::string& Context) {
    P.ClearItems(Obj);
    for (const TItem& Item : V.Collection) {
      TPersistent* It = P.AddItem(Obj);
      const TClassInfo* ItemInfo = It != nullptr ? FindClassInfo(std::type_index(typeid(*It))) : nullptr;
      if (ItemInfo == nullptr) throw EFormError(Item.Line, Context, "collection items are not registered");
      for (const TProperty& Sub : Item.Props) Apply(*It, *ItemInfo, Context, Sub.Name, Sub);
    }
  }

  static int Ordinal(const TPropInfo& P, const std::string& Name, int Line, const std::string& Context) {
    for (std::size_t I = 0; I < P.Names.size() && I < 64; ++I)
      if (SameText(P.Names[I], Name)) return static_cast<int>(I);
    throw EFormError(Line, Context, "invalid property value " + Name);
  }

  void Resolve() {
    for (const TFixup& F : FFixups) {
      TComponent* Target = FRoot.FindComponent(F.Target);
      if (Target == nullptr) throw EFormError(F.Line, F.Context, "component " + F.Target + " not found");
      if (!F.Prop->Accepts(Target)) {
        const TClassInfo* Wanted = FindClassInfo(F.Prop->RefType);
        throw EFormError(
            F.Line, F.Context,
            F.Target + " is not a " + (Wanted != nullptr ? Wanted->Name : std::string("suitable component")));
      }
      Guarded(F.Line, F.Context, [&] {
        F.Prop->SetComponent(*F.Obj, Target);
        return 0;
      });
    }
  }

  TComponent& FRoot;
  TCreatedGuard FCreated;
  std::vector<TFixup> FFixups;
};

std::string ReadAll(TStream& Stream) {
  const std::int64_t Size = Stream.Size() - Stream.Position();
  std::string Text;
  if (Size > 0) {
    Text.resize(static_cast<std::size_t>(Size));
    Stream.ReadBuffer(Text.data(), Size);
  }
  return Text;
}

}  // namespace

void ReadComponents(TStream& Stream, TComponent& Owner) { ComponentsFromText(ReadAll(Stream), Owner); }

void ComponentsFromText(const std::string& Text, TComponent& Owner) { TReader(Owner).Read(Text); }

void ReadComponentsFile(const std::string& FileName, TComponent& Owner) {
  TFileStream File(FileName, fmOpenRead);
  ReadComponents(File, Owner);
}

}  // namespace zephrin
