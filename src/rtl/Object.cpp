// The root classes: TObject's class name, read from the demangled run-time
// type, the invalid cast error, and TPersistent's assignment, which hands over
// to the source and raises the assignment error when neither side knows the
// other.
#include "zephrin/rtl/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

std::string TObject::ClassName() const {
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  std::string Name = (Status == 0 && Demangled) ? Demangled.get() : Mangled;
  // Keep the last component of a qualified name ("zephrin::TStringList").
  // Template arguments may hold "::" too, so search before any "<".
  std::string::size_type End = Name.find('<');
  std::string::size_type Colon = Name.rfind("::", End == std::string::npos ? End : End - 1);
  if (Colon != std::string::npos) Name.erase(0, Colon + 2);
  return Name;
}

void InvalidCastError() { throw EInvalidCast("Invalid class typecast"); }

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* Source) const {
  std::string SourceName = Source != nullptr ? Source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

}  // namespace zephrin
