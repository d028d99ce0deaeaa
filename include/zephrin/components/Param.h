// TODBCParam: one named, typed parameter value of an SQL statement or a
// stored procedure call, and its native field-buffer formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zephrin/components/Types.h"
#include "zephrin/db/Bcd.h"
#include "zephrin/db/FieldType.h"
#include "zephrin/engine/ParamRefSlot.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Object.h"
#include "zephrin/rtl/Variant.h"

namespace zephrin {

class TODBCParams;
class TField;
class TStream;

/// A parameter value: a `Variant` with a field type (`DataType`), a direction
/// (`ParamType`) and the flags `IsNull` and `Bound`.
///
/// The value keeps the variant kind its last setter produced; the getters
/// convert on demand and raise `EVariantError` when the value does not
/// convert. Only `GetAsString` and `GetAsDateTime` look at `IsNull`.
///
/// A parameter created with a collection belongs to it: the collection frees
/// it, and a parameter that is deleted first leaves its collection.
class TODBCParam : public TPersistent {
 public:
  /// Creates a parameter with direction `AParamType`; when `AParamList` is
  /// given the parameter joins it (`AddParam`). A new parameter has type
  /// `ftUnknown`, the integer 0 as value, and is neither null nor bound.
  explicit TODBCParam(TODBCParams* AParamList, TODBCParamType AParamType = ptUnknown);
  TODBCParam(const TODBCParam&) = delete;
  TODBCParam& operator=(const TODBCParam&) = delete;
  /// Leaves the collection the parameter belongs to.
  ~TODBCParam() override;

  /// From a `TODBCParam` (`AssignParam`) or a `TField` (`AssignField`);
  /// any other source raises the assignment error.
  void Assign(TPersistent* Source) override;
  /// Copies type, value, flags and name of `Param` (null: nothing). The
  /// direction is copied only when this parameter's is `ptUnknown`.
  void AssignParam(const TODBCParam* Param);
  /// Takes type, value and name of `Field` (null: nothing); an `ftMemo` field
  /// longer than 255 gives an `ftString` parameter. The parameter is bound.
  void AssignField(TField* Field);
  /// As `AssignField` with `Value` as the value and the name kept.
  void AssignFieldValue(TField* Field, const Variant& Value);

  /// Makes the parameter null: the value becomes the integer 0; type, name,
  /// direction and `Bound` stay.
  void Clear();
  /// Marks the parameter as given: bound and not null.
  void InitValue();
  /// True when value (kind and contents), name (case-sensitive), type,
  /// direction and both flags are equal.
  bool IsEqual(const TODBCParam* Value) const;

  /// Reads the whole file `FileName` into the value, with type `BlobType`.
  void LoadFromFile(const std::string& FileName, TFieldType BlobType);
  /// Reads `Stream` from its position to its end into the value, with type
  /// `BlobType` (the value's kind is a string of bytes).
  void LoadFromStream(TStream& Stream, TFieldType BlobType);
  /// Makes `Size` bytes at `Buffer` the value of an `ftBlob` parameter.
  void SetBlobData(const void* Buffer, int Size);

  /// Size of the value in the native field-buffer format of `DataType`.
  /// `ftUnknown` raises `SFieldUndefinedType`; types without a native form
  /// (`ftBytes`, `ftVarBytes`, `ftTypedBinary`) raise `SFieldUnsupportedType`.
  int GetDataSize() const;
  /// Writes the value in the native format of `DataType` into `Buffer`,
  /// which holds at least `GetDataSize()` bytes.
  void GetData(void* Buffer) const;
  /// Reads a value in the native format of `DataType` from `Buffer` and sets
  /// it through the matching setter. The caller guarantees that `Buffer`
  /// holds a whole value of that type (a string up to its zero byte). A BCD
  /// record of more than 64 digits, or a date-time count that is no number or
  /// lies outside the calendar, raises `EConvertError`; blobs, `ftAutoInc`
  /// and the types without a native form raise `SFieldUnsupportedType`.
  void SetData(const void* Buffer);
  /// Size of the parameter's slot in a record buffer: `ParamRefSlotSize` for
  /// values bound by reference (blobs, memos, strings over 255 characters;
  /// layout in engine/ParamRefSlot.h), else `GetDataSize()`.
  int RecBufDataSize() const;
  /// Writes the record-buffer form: for values bound by reference a pointer
  /// to the parameter's own bytes and their count (see `ParamRefSlotSize`),
  /// else `GetData`. The bytes pointed at are a copy the parameter keeps:
  /// they stay valid until the parameter is destroyed or this is called
  /// again for a different value.
  void RecBufGetData(void* Buffer);

  void SetAsBoolean(bool Value);
  void SetAsFloat(double Value);
  /// As `SetAsFloat`, then the type becomes `ftCurrency` (the float stays).
  void SetAsCurrency(double Value);
  void SetAsBCD(Currency Value);
  void SetAsInteger(std::int32_t Value);
  void SetAsWord(std::int32_t Value);
  void SetAsSmallInt(std::int32_t Value);
  void SetAsString(const std::string& Value);
  void SetAsMemo(const std::string& Value);
  void SetAsBlob(const std::string& Value);
  void SetAsDate(TDateTime Value);
  void SetAsTime(TDateTime Value);
  void SetAsDateTime(TDateTime Value);
  /// Copies `Value`; the type follows its kind (small integer `ftSmallint`,
  /// integer `ftInteger`, single and double `ftFloat`, currency `ftBCD`, date
  /// `ftDateTime`, strings `ftString`, Boolean `ftBoolean`, else `ftUnknown`).
  void SetAsVariant(const Variant& Value);
  /// Sets the value from text, converted according to `DataType` (an
  /// `ftUnknown` parameter becomes `ftString`). A text that does not convert
  /// raises `EVariantError` and leaves the text as the value.
  void SetText(const std::string& Value);
  /// The value becomes the integer 0 and the type `Value`; flags unchanged.
  void SetDataType(TFieldType Value);

  bool GetAsBoolean() const;
  double GetAsFloat() const;
  Currency GetAsBCD() const;
  std::int32_t GetAsInteger() const;
  std::string GetAsMemo() const;
  /// 0 when null, else the value as a date-time.
  TDateTime GetAsDateTime() const;
  /// Empty when null; "True"/"False" for Booleans whatever the locale; dates
  /// and times formatted by `DateTimeToStr`; else the value as text.
  std::string GetAsString() const;
  /// A copy of the value, whatever `IsNull` says.
  Variant GetAsVariant() const;

  TODBCParams* ParamList() const { return FParamList; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  TODBCParamType ParamType() const { return FParamType; }
  void SetParamType(TODBCParamType Value) { FParamType = Value; }
  bool IsNull() const { return FIsNull; }
  void SetIsNull(bool Value) { FIsNull = Value; }
  bool Bound() const { return FBound; }
  void SetBound(bool Value) { FBound = Value; }

 protected:
  /// Gives a `TField` this parameter's value (a null parameter makes the
  /// field null); other destinations raise the assignment error.
  void AssignTo(TPersistent* Dest) override;

 private:
  friend class TODBCParams;
  /// Sets the type without touching the value (the stored-form reader).
  void SetDataTypeDirect(TFieldType Value) { FDataType = Value; }
  /// The type a field gives a parameter.
  static TFieldType FieldParamType(TField* Field);

  TODBCParams* FParamList;
  Variant FData;
  std::string FName;
  TFieldType FDataType = ftUnknown;
  bool FIsNull = false;
  bool FBound = false;
  TODBCParamType FParamType;
  /// The bytes the last by-reference slot points at.
  std::string FRefText;
};

}  // namespace zephrin
