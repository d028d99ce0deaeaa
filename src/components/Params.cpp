// TODBCParams: ownership, lookup by name, assignment and values by name list.
#include "zephrin/components/Params.h"

#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

TODBCParams::~TODBCParams() { Clear(); }

// Makes this collection the owner, so Clear or the destructor later deletes the parameter.
void TODBCParams::AddParam(TODBCParam* Value) {
  // A parameter belongs to one collection at a time; two owners would free
  // it twice.
  if (Value->FParamList != nullptr && Value->FParamList != this) Value->FParamList->RemoveParam(Value);
  FItems.Add(Value);
  Value->FParamList = this;
}

// Unlinks without deleting: afterwards the caller, or the parameter's own destructor, is
// responsible for the object.
void TODBCParams::RemoveParam(TODBCParam* Value) {
  // Searched from the end: `Clear` removes the last parameter each time.
  for (int I = FItems.Count() - 1; I >= 0; --I) {
    if (FItems.Get(I) == Value) {
      FItems.Delete(I);
      break;
    }
  }
  Value->FParamList = nullptr;
}

// The returned pointer is borrowed; the collection keeps ownership, so the caller must not hold it
// past Clear.
TODBCParam* TODBCParams::CreateParam(TFieldType FldType, const std::string& ParamName, TODBCParamType ParamType) {
  auto* Param = new TODBCParam(this, ParamType);
  Param->SetName(ParamName);
  Param->SetDataType(FldType);
  return Param;
}

void TODBCParams::Clear() {
  // Each parameter takes itself out of the list while it is destroyed.
  while (FItems.Count() > 0) delete FItems.Last();
}

// The position supplies only a name, and the first parameter with that name, ignoring case, is
// returned. For a text with ":A" twice, Resolve(1) gives parameter 0, so setting A once serves
// both markers when the query binds through GetParam.
TODBCParam* TODBCParams::Resolve(int Index) const { return ParamByName(Item(Index)->Name()); }

TODBCParam* TODBCParams::GetParam(std::uint16_t Index) const { return Resolve(Index); }

// A miss raises an error instead of returning null, which is why callers use the result unchecked.
TODBCParam* TODBCParams::ParamByName(const std::string& Value) const {
  for (void* Item : FItems) {
    auto* Param = static_cast<TODBCParam*>(Item);
    if (AnsiSameText(Param->Name(), Value)) return Param;
  }
  DatabaseErrorFmt(SParameterNotFound, {Value});
}

// Order counts: parameters are compared position by position, each through Resolve, so a repeated
// name compares its first occurrence.
bool TODBCParams::IsEqual(const TODBCParams* Value) const {
  if (Value == nullptr || Value->Count() != Count()) return false;
  for (int I = 0; I < Count(); ++I)
    if (!Resolve(I)->IsEqual(Value->Resolve(I))) return false;
  return true;
}

void TODBCParams::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TODBCParams*>(Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Copying a collection onto itself would clear the source first.
  if (Other == this) return;
  // The old parameters are deleted here, so pointers to them held elsewhere become invalid.
  Clear();
  for (int I = 0; I < Other->Count(); ++I) {
    auto* Param = new TODBCParam(this, ptUnknown);
    Param->Assign(Other->Resolve(I));
  }
}

void TODBCParams::AssignTo(TPersistent* Dest) {
  if (auto* Other = dynamic_cast<TODBCParams*>(Dest)) {
    Other->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Carries values over to a newly scanned list in QueryChanged. Names must match exactly, including
// case, unlike in ParamByName; parameters without a match stay as they are.
void TODBCParams::AssignValues(const TODBCParams* Value) {
  if (Value == nullptr) return;
  for (int I = 0; I < Count(); ++I) {
    TODBCParam* Param = Resolve(I);
    for (int J = 0; J < Value->Count(); ++J) {
      TODBCParam* Source = Value->Item(J);
      if (Source->Name() == Param->Name()) {
        Param->Assign(Source);
        break;
      }
    }
  }
}

// Appends borrowed pointers in the order of the names; an unknown name raises, leaving those found
// earlier in List.
void TODBCParams::GetParamList(TList& List, const std::string& ParamNames) const {
  std::size_t Pos = 0;
  while (Pos < ParamNames.size()) List.Add(ParamByName(ExtractFieldName(ParamNames, Pos)));
}

// A single name gives the plain value, while "A;B" gives an array with bounds 0 to 1 in name
// order.
Variant TODBCParams::GetParamValue(const std::string& ParamName) const {
  if (ParamName.find(';') == std::string::npos) return ParamByName(ParamName)->GetAsVariant();
  TListOf<TODBCParam> Params;
  GetParamList(Params, ParamName);
  Variant Result = VarArrayCreate(0, Params.Count() - 1, varVariant);
  for (int I = 0; I < Params.Count(); ++I) Result.PutElement(I, Params[I]->GetAsVariant());
  return Result;
}

void TODBCParams::SetParamValue(const std::string& ParamName, const Variant& Value) {
  if (ParamName.find(';') == std::string::npos) {
    ParamByName(ParamName)->SetAsVariant(Value);
    return;
  }
  // All names are resolved before the first value is set, so an unknown name raises with no
  // parameter changed. Value must be an array holding an element for each name, counted from 0.
  TListOf<TODBCParam> Params;
  GetParamList(Params, ParamName);
  for (int I = 0; I < Params.Count(); ++I) Params[I]->SetAsVariant(Value.GetElement(I));
}

namespace {

// Published properties, for form files: the whole collection is the binary
// property "Data".
[[maybe_unused]] const bool ParamsPublished =
    TPublished<TODBCParams>("TODBCParams")
        .DefineProperties([](TODBCParams& P, TBinaryPropertyFiler& Filer) { P.DefineProperties(Filer); })
        .Done();

}  // namespace

}  // namespace zephrin
