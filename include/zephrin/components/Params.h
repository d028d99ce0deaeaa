// TODBCParams: the ordered parameter collection of a query, a stored
// procedure or an update object, and its stored form "Data".
#pragma once

#include <cstdint>
#include <string>

#include "zephrin/components/Param.h"
#include "zephrin/components/Types.h"
#include "zephrin/db/FieldType.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Object.h"
#include "zephrin/rtl/Variant.h"

namespace zephrin {

class TBinaryPropertyFiler;
class TStream;

/// Most bytes one parameter value takes in the stored form.
inline constexpr int ParamMaxStoredData = 2048;
/// Most parameters, and longest name, the stored form's writer can store.
inline constexpr int ParamMaxStoredCount = 65535;
inline constexpr int ParamMaxStoredName = 255;

/// An ordered collection that owns its parameters.
///
/// Lookups by position go through the name: `GetParam(I)` is
/// `ParamByName(name of the I-th parameter)`, so parameters whose names are
/// equal ignoring case all resolve to the first of them.
///
/// Stored form ("Data", little-endian, no padding): version (16 bits, 1 when
/// written), count (16 bits; 32 in version 2), then per parameter the name
/// length (8 bits; 32 in version 2) and the name, the direction and the data
/// type (one byte each), for a type other than `ftUnknown` the data size
/// (16 bits; 32 in version 2) and the value in its native format, then the
/// null flag and the bound flag (one byte each). Versions 0, 1 and 2 are read.
class TODBCParams : public TPersistent {
 public:
  TODBCParams() = default;
  TODBCParams(const TODBCParams&) = delete;
  TODBCParams& operator=(const TODBCParams&) = delete;
  /// Frees every parameter.
  ~TODBCParams() override;

  /// Appends `Value` (not yet in a collection), which now belongs here.
  void AddParam(TODBCParam* Value);
  /// Takes `Value` out of the collection without freeing it.
  void RemoveParam(TODBCParam* Value);
  /// Creates a parameter of type `FldType` named `ParamName` with direction
  /// `ParamType` in this collection.
  TODBCParam* CreateParam(TFieldType FldType, const std::string& ParamName, TODBCParamType ParamType);
  int Count() const { return FItems.Count(); }
  /// Frees every parameter, the last one first.
  void Clear();
  /// The parameter at `Index` resolved through its name (see the class
  /// note); an index out of range raises `EListError`.
  TODBCParam* GetParam(std::uint16_t Index) const;
  TODBCParam* operator[](std::uint16_t Index) const { return GetParam(Index); }
  /// The first parameter whose name equals `Value` ignoring case; none
  /// raises `SParameterNotFound`.
  TODBCParam* ParamByName(const std::string& Value) const;
  /// Same count, and `GetParam(I)` equal (`TODBCParam::IsEqual`) at every
  /// position.
  bool IsEqual(const TODBCParams* Value) const;
  /// From another `TODBCParams`: a copy of each of its parameters, in order.
  void Assign(TPersistent* Source) override;
  /// Gives every parameter the value of the parameter of `Value` with the
  /// same name (exact case); parameters without one keep theirs.
  void AssignValues(const TODBCParams* Value);
  /// Appends `ParamByName` of each name in `ParamNames` (";"-separated) to
  /// `List`, in order.
  void GetParamList(TList& List, const std::string& ParamNames) const;
  /// With ";" in `ParamName`: a variant array (bounds 0 to n - 1) of the
  /// named parameters' values; else the value of `ParamByName(ParamName)`.
  Variant GetParamValue(const std::string& ParamName) const;
  /// With ";" in `ParamName`: element I of the array `Value` goes to the I-th
  /// named parameter; else `ParamByName(ParamName).SetAsVariant(Value)`.
  void SetParamValue(const std::string& ParamName, const Variant& Value);
  /// Version of the stored form the writer produces: 1.
  std::uint16_t GetVersion() const { return 1; }

  /// Declares the binary property "Data" (read with `ReadBinaryData`, written
  /// with `WriteBinaryData`). It is written when the filer's ancestor is a
  /// collection not equal to this one, or, without ancestor, when there are
  /// parameters.
  virtual void DefineProperties(TBinaryPropertyFiler& Filer);
  /// Replaces the parameters with those of the stored form in `Stream`.
  /// A version above 2 raises `EDatabaseError` `SInvalidVersion`; a block
  /// that ends early or holds a value no parameter can have raises
  /// `EReadError`. The parameters read before the fault stay.
  void ReadBinaryData(TStream& Stream);
  /// Writes the stored form (version 1) of the parameters to `Stream`.
  /// A value larger than `ParamMaxStoredData` bytes raises `SParamTooBig`;
  /// more than `ParamMaxStoredCount` parameters or a name longer than
  /// `ParamMaxStoredName` characters raise `EDatabaseError`; an unsupported
  /// type raises from `GetDataSize`.
  void WriteBinaryData(TStream& Stream) const;

 protected:
  /// Into another `TODBCParams` (its `Assign`); else the assignment error.
  void AssignTo(TPersistent* Dest) override;

 private:
  TODBCParam* Item(int Index) const { return FItems.Get(Index); }
  /// The parameter at `Index` resolved through its name (`GetParam` without
  /// its 16-bit index).
  TODBCParam* Resolve(int Index) const;

  TListOf<TODBCParam> FItems;
};

}  // namespace zephrin
