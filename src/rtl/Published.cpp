// The class registry of the form-file reader and writer. Classes register
// from their own source files during static initialisation, so the tables
// live in a function-local static that exists before the first use.
#include "zephrin/rtl/Published.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

struct TRegistry {
  std::vector<std::unique_ptr<TClassInfo>> Classes;
  std::map<std::string, const TClassInfo*> ByName;  // upper-case name
  std::unordered_map<std::type_index, const TClassInfo*> ByType;
};

TRegistry& Registry() {
  static TRegistry R;
  return R;
}

// The base of `Info`; callers bound the chain, so that a cycle of
// misdeclared bases cannot loop.
const TClassInfo* BaseOf(const TClassInfo& Info) {
  if (Info.BaseName.empty()) return nullptr;
  return FindClassInfo(Info.BaseName);
}

}  // namespace

void RegisterClassInfo(TClassInfo Info) {
  TRegistry& R = Registry();
  const std::string Key = UpperCase(Info.Name);
  if (R.ByName.count(Key) != 0) throw EComponentError("Class " + Info.Name + " is already registered");
  auto Owned = std::make_unique<TClassInfo>(std::move(Info));
  R.ByName[Key] = Owned.get();
  R.ByType[Owned->Type] = Owned.get();
  R.Classes.push_back(std::move(Owned));
}

const TClassInfo* FindClassInfo(const std::string& Name) {
  const TRegistry& R = Registry();
  auto It = R.ByName.find(UpperCase(Name));
  return It == R.ByName.end() ? nullptr : It->second;
}

const TClassInfo* FindClassInfo(std::type_index Type) {
  const TRegistry& R = Registry();
  auto It = R.ByType.find(Type);
  return It == R.ByType.end() ? nullptr : It->second;
}

std::vector<const TPropInfo*> PublishedProperties(const TClassInfo& Info) {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = &Info; C != nullptr && Chain.size() < 64; C = BaseOf(*C)) Chain.push_back(C);
  // A derived class may declare a property of its base again (with another
  // default): the derived declaration takes the base's place.
  std::vector<const TPropInfo*> Result;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    for (const TPropInfo& P : (*It)->Props) {
      auto Same =
          std::find_if(Result.begin(), Result.end(), [&](const TPropInfo* Q) { return SameText(Q->Name, P.Name); });
      if (Same != Result.end())
        *Same = &P;
      else
        Result.push_back(&P);
    }
  std::stable_partition(Result.begin(), Result.end(), [](const TPropInfo* P) { return !P->Last; });
  return Result;
}

const TPropInfo* FindPublishedProperty(const TClassInfo& Info, const std::string& Name) {
  for (const TPropInfo* P : PublishedProperties(Info))
    if (SameText(P->Name, Name)) return P;
  return nullptr;
}

void DefineClassProperties(const TClassInfo& Info, TPersistent& Obj, TBinaryPropertyFiler& Filer) {
  std::vector<const TClassInfo*> Chain;
  for (const TClassInfo* C = &Info; C != nullptr && Chain.size() < 64; C = BaseOf(*C)) Chain.push_back(C);
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    if ((*It)->DefineProperties) (*It)->DefineProperties(Obj, Filer);
}

const TClassInfo* ParentLinkClass(const TClassInfo& Info) {
  int Depth = 0;
  for (const TClassInfo* C = &Info; C != nullptr && Depth < 64; C = BaseOf(*C), ++Depth)
    if (C->GetParent && C->SetParent) return C;
  return nullptr;
}

}  // namespace zephrin
