// The framework's exception classes and the database error routines.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

#include "zephrin/rtl/Format.h"

namespace zephrin {

class TComponent;

/// Base of every error the library raises: a message and a help context.
class Exception : public std::exception {
 public:
  explicit Exception(std::string Msg, int HelpContext = 0) : FMessage(std::move(Msg)), FHelpContext(HelpContext) {}

  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Value) { FMessage = std::move(Value); }
  int HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(int Value) noexcept { FHelpContext = Value; }

  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
  int FHelpContext;
};

#define ZEPHRIN_EXCEPTION_CLASS(Name, Base) \
  class Name : public Base {                \
   public:                                  \
    using Base::Base;                       \
  }

/// The silent exception: stops an operation without any message being shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

/// Usage errors of datasets, databases and parameters.
ZEPHRIN_EXCEPTION_CLASS(EDatabaseError, Exception);
/// A text or number that does not convert (dates, numbers, format strings).
ZEPHRIN_EXCEPTION_CLASS(EConvertError, Exception);
/// A variant that does not convert into the asked kind, or a bad array index.
ZEPHRIN_EXCEPTION_CLASS(EVariantError, Exception);
/// An object that is not of the class a conversion asks for.
ZEPHRIN_EXCEPTION_CLASS(EInvalidCast, Exception);
/// A list index out of bounds.
ZEPHRIN_EXCEPTION_CLASS(EListError, Exception);
/// A string list operation that the list refuses (duplicates, sorted insert).
ZEPHRIN_EXCEPTION_CLASS(EStringListError, EListError);
/// Naming and ownership errors of components.
ZEPHRIN_EXCEPTION_CLASS(EComponentError, Exception);
/// Stream errors; reading or writing fewer bytes than asked for.
ZEPHRIN_EXCEPTION_CLASS(EStreamError, Exception);
ZEPHRIN_EXCEPTION_CLASS(EReadError, EStreamError);
ZEPHRIN_EXCEPTION_CLASS(EWriteError, EStreamError);
/// A file that cannot be created or opened.
ZEPHRIN_EXCEPTION_CLASS(EFCreateError, EStreamError);
ZEPHRIN_EXCEPTION_CLASS(EFOpenError, EStreamError);
/// An operation called on a class that leaves it abstract.
ZEPHRIN_EXCEPTION_CLASS(EAbstractError, Exception);
/// An integer result outside its range.
ZEPHRIN_EXCEPTION_CLASS(EIntOverflow, Exception);
/// An operation not allowed in the object's present state.
ZEPHRIN_EXCEPTION_CLASS(EInvalidOperation, Exception);

#undef ZEPHRIN_EXCEPTION_CLASS

/// Raises the silent `EAbort`.
[[noreturn]] void Abort();

/// Raises `EDatabaseError` with `Message`. When `Component` is given and has
/// a name, the message is prefixed with that name and ": " ("Query1: ...").
[[noreturn]] void DatabaseError(const std::string& Message, TComponent* Component = nullptr);

/// As `DatabaseError`, with `Fmt` formatted by `Format` with `Args` first.
[[noreturn]] void DatabaseErrorFmt(const std::string& Fmt, std::initializer_list<FormatArg> Args,
                                   TComponent* Component = nullptr);

/// Raises `EAbstractError` "Abstract Error".
[[noreturn]] void AbstractError();

/// Raises `EIntOverflow` "Integer overflow".
[[noreturn]] void IntOverflowError();

}  // namespace zephrin
