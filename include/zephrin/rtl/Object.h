// The root classes: TObject (class name) and TPersistent (assignment).
#pragma once

#include <functional>
#include <string>

namespace zephrin {

class TObject;

/// The framework's plain event: called with the object that fires it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// Root of the class tree: a virtual destructor and the class name.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  /// The name of the object's most derived class, without namespace
  /// ("TStringList").
  std::string ClassName() const;
};

/// Converts `Obj` to class `T` as the framework's checked conversion does:
/// null stays null, an object of another class raises `EInvalidCast`
/// "Invalid class typecast".
template <class T, class S>
T* ObjectAs(S* Obj);

/// An object whose state can be copied from another object.
class TPersistent : public TObject {
 public:
  /// Copies `Source` into this object. The base hands the work to
  /// `Source->AssignTo(this)`; a null source or one that knows nothing of
  /// this class raises `EConvertError` "Cannot assign a <source class> to a
  /// <this class>" ("nil" for a null source).
  virtual void Assign(TPersistent* Source);

 protected:
  /// Copies this object into `Dest`; the base raises the assignment error.
  virtual void AssignTo(TPersistent* Dest);
  /// Raises the assignment error for `Source` (may be null) into this class.
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

[[noreturn]] void InvalidCastError();

template <class T, class S>
T* ObjectAs(S* Obj) {
  if (Obj == nullptr) return nullptr;
  T* Result = dynamic_cast<T*>(Obj);
  if (Result == nullptr) InvalidCastError();
  return Result;
}

}  // namespace zephrin
