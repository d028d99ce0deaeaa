// Writing a form file: the owner's components with their stored properties.
// The text is built whole before anything goes to the stream, so a refused
// component leaves the stream untouched. The layout is fixed (two spaces a
// level, 32 bytes a binary line) so that writing what was read gives the
// same bytes.
#include <charconv>
#include <cmath>
#include <typeindex>

#include "zephrin/rtl/FormFile.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

namespace {

// Turns the components of one owner into nested "object ... end" blocks of text. Write starts with
// the components that have no parent inside the owner; Component prints a block and calls itself
// for the components placed under it. Properties and Property call each other to reach nested
// objects and collection items. They append to the shared FOut, so the order of calls is the order
// of the text. A value that has no text form throws EWriteError, which abandons everything built
// so far.
constexpr int BinaryBytesPerLine = 32;

[[noreturn]] void WriteFail(const std::string& Context, const std::string& Reason) {
  throw EWriteError("Cannot write " + Context + ": " + Reason);
}

// Printable ASCII goes inside quotes and other bytes become # and their decimal code outside them.
// The bytes of it's and a line feed give 'it''s'#10. A digit after such a code opens a new quote,
// so it can't be taken for part of the number.
std::string Quoted(const std::string& S) {
  std::string Out;
  bool InQuote = false;
  for (const char Ch : S) {
    const auto C = static_cast<unsigned char>(Ch);
    if (C >= 32 && C < 127) {
      if (!InQuote) Out += '\'';
      InQuote = true;
      Out += Ch;
      if (Ch == '\'') Out += '\'';
    } else {
      if (InQuote) Out += '\'';
      InQuote = false;
      Out += '#';
      Out += std::to_string(C);
    }
  }
  if (InQuote) Out += '\'';
  // Without this an empty string would leave nothing after the equals sign, or a blank line inside
  // a string list.
  if (Out.empty()) Out = "''";
  return Out;
}

std::string FloatText(double V, const std::string& Context) {
  // Tested first because to_chars would succeed here and produce a word such as inf.
  if (!std::isfinite(V)) WriteFail(Context, "the value is not a finite number");
  char Buf[64];
  // Without a format or precision, to_chars gives the shortest digits that read back as the same
  // double: 0.1 stays 0.1, while 3 comes out bare and gets its point below.
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
  if (Ec != std::errc()) WriteFail(Context, "the value does not convert");
  std::string Text(Buf, End);
  // A float keeps its point, so that the text reads back as one.
  if (Text.find_first_of(".e") == std::string::npos) Text += ".0";
  return Text;
}

// The binary properties an object defines that have data, in order.
class TDefinedCollector : public TBinaryPropertyFiler {
 public:
  struct TEntry {
    std::string Name;
    TStreamProc Write;
  };
  TPersistent* Ancestor() const override { return nullptr; }
  // Only the writing callback is kept. It is not run here but later, in Properties, once the
  // object has defined all its entries.
  void DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData, bool HasData) override {
    if (HasData) Entries.push_back({Name, std::move(WriteData)});
  }
  std::vector<TEntry> Entries;
};

class TWriter {
 public:
  explicit TWriter(TComponent& Root) : FRoot(Root) {}

  std::string Write() {
    for (int I = 0; I < FRoot.ComponentCount(); ++I) {
      TComponent* C = FRoot.Components(I);
      if (ParentOf(*C) == nullptr) Component(*C, 0);
    }
    // The move gives the text away, so a writer serves for one call of Write.
    return std::move(FOut);
  }

 private:
  // The lookup key is the run-time type of the object, not the type of the reference passed in.
  static const TClassInfo& InfoOf(TPersistent& Obj, const std::string& Context) {
    const TClassInfo* Info = FindClassInfo(std::type_index(typeid(Obj)));
    if (Info == nullptr) WriteFail(Context, "class " + Obj.ClassName() + " is not registered");
    return *Info;
  }

  // The component of the same owner under which `C` is written, or null.
  TComponent* ParentOf(TComponent& C) {
    // An unregistered class is not refused here. It counts as having no parent, so Write passes it
    // to Component, where InfoOf throws with the component's name.
    const TClassInfo* Info = FindClassInfo(std::type_index(typeid(C)));
    const TClassInfo* Link = Info != nullptr ? ParentLinkClass(*Info) : nullptr;
    if (Link == nullptr) return nullptr;
    TComponent* Parent = Link->GetParent(C);
    // A parent outside the owner's list gets no block of its own, so its children move to the top
    // level. This includes the owner itself: controls placed directly on it are written at level
    // 0.
    return Parent != nullptr && Parent->Owner() == &FRoot && Parent != &C ? Parent : nullptr;
  }

  void Indent(int Level) { FOut.append(static_cast<std::size_t>(Level) * 2, ' '); }

  void Component(TComponent& C, int Level) {
    if (C.Name().empty()) WriteFail("a " + C.ClassName(), "a component needs a name");
    const TClassInfo& Info = InfoOf(C, C.Name());
    Indent(Level);
    FOut += "object " + C.Name() + ": " + Info.Name + "\n";
    // The flag covers only the component's own properties. It is cleared on both ways out, so a
    // refused value doesn't leave the component marked as writing, and it is already off when the
    // children are written.
    C.SetStateFlag(csWriting, true);
    try {
      Properties(C, Info, C.Name(), "", Level + 1);
    } catch (...) {
      C.SetStateFlag(csWriting, false);
      throw;
    }
    C.SetStateFlag(csWriting, false);
    // Children are found by scanning the owner's whole list, so siblings keep their order in that
    // list.
    for (int I = 0; I < FRoot.ComponentCount(); ++I) {
      TComponent* Child = FRoot.Components(I);
      if (ParentOf(*Child) == &C) Component(*Child, Level + 1);
    }
    Indent(Level);
    FOut += "end\n";
  }

  // The stored properties of `Obj`, each named `Prefix` + its name.
  void Properties(TPersistent& Obj, const TClassInfo& Info, const std::string& Path, const std::string& Prefix,
                  int Level) {
    // Published properties come first, then the binary ones. Prefix becomes part of the written
    // name, while Path serves only the error messages.
    for (const TPropInfo* P : PublishedProperties(Info)) Property(Obj, *P, Path, Prefix, Level);
    TDefinedCollector Defined;
    DefineClassProperties(Info, Obj, Defined);
    for (const auto& D : Defined.Entries) {
      TStringStream Data;
      D.Write(Data);
      Indent(Level);
      FOut += Prefix + D.Name + " = {";
      const std::string& Bytes = Data.DataString();
      static const char Hex[] = "0123456789ABCDEF";
      for (std::size_t I = 0; I < Bytes.size(); ++I) {
        // The break comes before bytes 0, 32, 64 and so on, so 40 bytes give one line of 64 hex
        // digits and one of 16. With no bytes the braces close on the same line.
        if (I % BinaryBytesPerLine == 0) {
          FOut += '\n';
          Indent(Level + 1);
        }
        // As a signed char, a byte of 128 or more would be negative and index outside Hex.
        const auto B = static_cast<unsigned char>(Bytes[I]);
        FOut += Hex[B >> 4];
        FOut += Hex[B & 15];
      }
      FOut += "}\n";
    }
  }

  static bool IsStored(TPersistent& Obj, const TPropInfo& P) {
    // A property's own test decides alone; the defaults below are then not consulted.
    if (P.Stored) return P.Stored(Obj);
    switch (P.Kind) {
      case TPropKind::Integer:
      case TPropKind::Boolean:
      case TPropKind::Enum:
      // A property without a declared default is written whatever its value.
      case TPropKind::Set: return !P.OrdDefault || P.GetOrd(Obj) != *P.OrdDefault;
      case TPropKind::Float: return !P.FloatDefault || P.GetFloat(Obj) != *P.FloatDefault;
      case TPropKind::String: return !P.GetString(Obj).empty();
      case TPropKind::Strings: {
        TStringList L;
        P.GetStrings(Obj, L);
        return L.Count() > 0;
      }
      case TPropKind::Component: return P.GetComponent(Obj) != nullptr;
      case TPropKind::Object: return P.GetObject(Obj) != nullptr;
      case TPropKind::Collection: return P.ItemCount(Obj) > 0;
    }
    return true;
  }

  // V is an index from 0 into the names: with three names, 0 to 2 are accepted and 3 throws.
  std::string OrdName(const TPropInfo& P, std::int64_t V, const std::string& Context) {
    if (V < 0 || static_cast<std::uint64_t>(V) >= P.Names.size())
      WriteFail(Context, "value " + std::to_string(V) + " has no name");
    return P.Names[static_cast<std::size_t>(V)];
  }

  void Property(TPersistent& Obj, const TPropInfo& P, const std::string& Path, const std::string& Prefix, int Level) {
    const std::string Name = Prefix + P.Name;
    const std::string Context = Path + "." + Name;
    if (!IsStored(Obj, P)) return;
    if (P.Kind == TPropKind::Object) {
      TPersistent* Sub = P.GetObject(Obj);
      // A nested object gets no block. Its properties stay at the same level under dotted names,
      // so Size inside Font is written as Font.Size.
      Properties(*Sub, InfoOf(*Sub, Context), Path, Name + ".", Level);
      return;
    }
    std::string Value;
    switch (P.Kind) {
      case TPropKind::Integer: Value = std::to_string(P.GetOrd(Obj)); break;
      case TPropKind::Boolean: Value = P.GetOrd(Obj) != 0 ? "True" : "False"; break;
      case TPropKind::Enum: Value = OrdName(P, P.GetOrd(Obj), Context); break;
      case TPropKind::Set: {
        const auto Bits = static_cast<std::uint64_t>(P.GetOrd(Obj));
        Value = "[";
        for (int I = 0; I < 64; ++I) {
          if ((Bits & (std::uint64_t{1} << I)) == 0) continue;
          if (Value.size() > 1) Value += ", ";
          Value += OrdName(P, I, Context);
        }
        Value += "]";
        break;
      }
      case TPropKind::Float: Value = FloatText(P.GetFloat(Obj), Context); break;
      case TPropKind::String: Value = Quoted(P.GetString(Obj)); break;
      case TPropKind::Strings: {
        TStringList L;
        P.GetStrings(Obj, L);
        Value = "(";
        for (int I = 0; I < L.Count(); ++I) {
          Value += "\n";
          // Indent would append to FOut, but this text is still being gathered in Value.
          Value.append(static_cast<std::size_t>(Level + 1) * 2, ' ');
          Value += Quoted(L.Strings(I));
        }
        Value += ")";
        break;
      }
      case TPropKind::Component: {
        TComponent* Ref = P.GetComponent(Obj);
        // The reference is written as a bare name, which identifies a component only among those
        // of the same owner.
        if (Ref->Owner() != &FRoot || Ref->Name().empty())
          WriteFail(Context, "the component it refers to is not one of the components written");
        Value = Ref->Name();
        break;
      }
      case TPropKind::Collection: {
        Value = "<";
        const int Count = P.ItemCount(Obj);
        // Items write their properties straight to FOut, so the heading has to be there before
        // them. That is why this case returns instead of reaching the common line at the end.
        Indent(Level);
        FOut += Name + " = <";
        for (int I = 0; I < Count; ++I) {
          TPersistent* Item = P.Item(Obj, I);
          FOut += "\n";
          Indent(Level + 1);
          FOut += "item\n";
          // Each item is a block of its own, so the prefix starts empty, while the collection's
          // full name becomes the path for error messages.
          Properties(*Item, InfoOf(*Item, Context), Context, "", Level + 2);
          Indent(Level + 1);
          FOut += "end";
        }
        FOut += ">\n";
        return;
      }
      // Handled before the switch.
      case TPropKind::Object: break;
    }
    Indent(Level);
    FOut += Name + " = " + Value + "\n";
  }

  // Not owned; it has to outlive the writer.
  TComponent& FRoot;
  std::string FOut;
};

}  // namespace

std::string ComponentsToText(TComponent& Owner) { return TWriter(Owner).Write(); }

void WriteComponents(TStream& Stream, TComponent& Owner) {
  const std::string Text = ComponentsToText(Owner);
  Stream.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
}

// The text is complete before the file is opened, so a refused component throws before any file is
// created.
void WriteComponentsFile(const std::string& FileName, TComponent& Owner) {
  const std::string Text = ComponentsToText(Owner);
  TFileStream File(FileName, fmCreate);
  File.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
}

}  // namespace zephrin
