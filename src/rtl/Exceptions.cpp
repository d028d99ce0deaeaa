// The routines that raise the framework's exceptions: database errors, named
// after the component when it has a name, the silent abort, and the abstract
// and integer overflow errors.
#include "zephrin/rtl/Exceptions.h"

#include "zephrin/rtl/Component.h"

namespace zephrin {

void Abort() { throw EAbort(); }

void DatabaseError(const std::string& Message, TComponent* Component) {
  if (Component != nullptr && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(const std::string& Fmt, std::initializer_list<FormatArg> Args, TComponent* Component) {
  DatabaseError(Format(Fmt, Args), Component);
}

void AbstractError() { throw EAbstractError("Abstract Error"); }

void IntOverflowError() { throw EIntOverflow("Integer overflow"); }

}  // namespace zephrin
