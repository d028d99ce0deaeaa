// TField: one column of a dataset's current record, as a typed value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zephrin/db/Bcd.h"
#include "zephrin/db/DataSetTypes.h"
#include "zephrin/db/FieldType.h"
#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Variant.h"

namespace zephrin {

class TDataSet;
class TField;

/// Event of a field (sender: the field).
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
/// Supplies the text of a field; `DisplayText` tells whether it is for
/// display (`DisplayText`) or for editing (`Text`).
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
/// Takes the text typed for a field.
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

/// A field of a dataset. It reads and writes the value of the dataset's
/// current record through `TDataSet::GetFieldData` and `SetFieldData`, in
/// the native buffer format of its class (`DataSize` bytes):
///
/// | Class | Native format |
/// |---|---|
/// | string | zero-terminated characters, `Size` + 1 bytes |
/// | smallint, word | 16-bit integer, read through a 4-byte buffer |
/// | integer, auto-increment | signed 32-bit integer |
/// | Boolean | 16-bit, 0 = false |
/// | float, currency | 64-bit float |
/// | BCD | `TBcd` record (34 bytes) |
/// | date | signed 32-bit day number (0001-01-01 is day 1) |
/// | time | signed 32-bit milliseconds since midnight |
/// | date-time | 64-bit float: day number × 86400000 + milliseconds |
/// | bytes | `Size` raw bytes |
/// | var-bytes | 16-bit length, then up to `Size` bytes |
/// | blobs | none: values go through the dataset's blob stream |
///
/// Fields are components. Default fields are made by the dataset when it
/// opens and owned by it; persistent fields are made by the application
/// before opening (`SetDataSet`) and owned by whoever created them. A field
/// that is destroyed leaves its dataset's `Fields`.
class TField : public TComponent {
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  /// The dataset the field belongs to. Changing it needs both datasets
  /// closed; a field name already used in the new dataset is refused.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  const std::string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::string& Value);
  /// `DisplayLabel`, or `FieldName` when no label is set.
  const std::string& DisplayName() const;

  /// Column number in the dataset (1-based), 0 when not bound, -1 for a
  /// calculated or lookup field.
  int FieldNo() const { return FFieldNo; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  TFieldType DataType() const { return FDataType; }
  /// Characters (strings), bytes (byte fields, blobs), decimals (BCD), else 0.
  int Size() const { return FSize; }
  void SetSize(int Value);
  /// Bytes of the native value in a record buffer.
  int DataSize() const { return GetDataSize(); }
  /// Calculated and lookup fields: position of the field's has-value byte in
  /// the calculated-field area. Blob fields: their number among the blob
  /// fields (0, 1, 2 ...). Set when the dataset binds its fields.
  int Offset() const { return FOffset; }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  /// Whether text values pass through the dataset's `Translate`.
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool Value) { FTransliterate = Value; }
  /// True when the value may be changed now: not read-only, a data field or
  /// the dataset is calculating, and the dataset can modify.
  bool CanModify() const;
  virtual bool IsBlob() const { return false; }

  /// Reads the value into `Buffer` (native format, `DataSize` bytes; a null
  /// `Buffer` only asks whether there is a value). False when the value is
  /// null. While `OnValidate` runs, reads the value being validated.
  bool GetData(void* Buffer) const;
  /// Writes the native value in `Buffer` (null = set null). Outside the
  /// dataset's write states raises the not-editing error.
  void SetData(const void* Buffer);
  /// Runs `OnValidate` with `Buffer` as the value being written; the
  /// dataset calls it from `SetFieldData` before it stores the value.
  void Validate(const void* Buffer);
  /// Called by the dataset when the value changed: fires `OnChange`.
  virtual void Change();
  /// Tells the dataset that the value changed (`deFieldChange`).
  void DataChanged();
  /// Asks the controls that show the field to take the focus
  /// (`deFocusControl`).
  void FocusControl();

  bool IsNull() const { return GetIsNull(); }
  /// Sets the value to null.
  virtual void Clear();

  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& Value) { SetAsStringValue(Value); }
  int AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(int Value) { SetAsIntegerValue(Value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double Value) { SetAsFloatValue(Value); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency Value) { SetAsCurrencyValue(Value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool Value) { SetAsBooleanValue(Value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime Value) { SetAsDateTimeValue(Value); }
  /// The value as a variant; Null when the field is null.
  Variant AsVariant() const { return GetAsVariant(); }
  /// Null or empty clears the field.
  void SetAsVariant(const Variant& Value) { SetAsVariantValue(Value); }
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& Value) { SetAsVariantValue(Value); }

  /// The value as it was before the current edit, as it is in the edit
  /// buffer, and as it is in the data source (as the dataset answers them).
  Variant OldValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& Value);
  Variant CurValue() const;

  /// Text for editing (`OnGetText` if assigned) and text for display.
  std::string Text() const;
  void SetText(const std::string& Value);
  std::string DisplayText() const;

  /// Copies the value of another field (a `TField` source).
  void Assign(TPersistent* Source) override;

  const TFieldNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TFieldNotifyEvent Value) { FOnChange = std::move(Value); }
  const TFieldNotifyEvent& OnValidate() const { return FOnValidate; }
  void SetOnValidate(TFieldNotifyEvent Value) { FOnValidate = std::move(Value); }
  const TFieldGetTextEvent& OnGetText() const { return FOnGetText; }
  void SetOnGetText(TFieldGetTextEvent Value) { FOnGetText = std::move(Value); }
  const TFieldSetTextEvent& OnSetText() const { return FOnSetText; }
  void SetOnSetText(TFieldSetTextEvent Value) { FOnSetText = std::move(Value); }

 protected:
  /// Called when the dataset binds (true) or unbinds (false) its fields;
  /// classes that keep working buffers size them here.
  virtual void Bind(bool Binding);
  virtual int GetDataSize() const { return 0; }
  virtual bool GetIsNull() const;

  virtual std::string GetAsString() const;
  virtual void SetAsStringValue(const std::string& Value);
  virtual int GetAsInteger() const;
  virtual void SetAsIntegerValue(int Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double Value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrencyValue(Currency Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime Value);
  virtual Variant GetAsVariant() const;
  virtual void SetAsVariantValue(const Variant& Value);
  /// The text of the value; `DisplayText` for display, else for editing.
  virtual void GetText(std::string& Text, bool DisplayText) const;

  void SetDataType(TFieldType Value) { FDataType = Value; }
  /// Raises "Cannot access field '<name>' as type <TypeName>".
  [[noreturn]] void AccessError(const char* TypeName) const;
  /// Raises the error of a value that does not suit the field.
  [[noreturn]] void RangeError(const std::string& Value, const std::string& Min, const std::string& Max) const;
  /// Raises when the field has no dataset.
  void CheckDataSet() const;
  /// Raises the open-dataset error when the dataset is active.
  void CheckInactive() const;

 private:
  friend class TDataSet;
  friend class TFields;

  TDataSet* FDataSet = nullptr;
  std::string FFieldName;
  std::string FDisplayLabel;
  int FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FOffset = 0;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  bool FTransliterate = false;
  bool FValidating = false;
  const void* FValueBuffer = nullptr;
  TFieldNotifyEvent FOnChange;
  TFieldNotifyEvent FOnValidate;
  TFieldGetTextEvent FOnGetText;
  TFieldSetTextEvent FOnSetText;
};

/// The field passed as the extra value of a data event, and back.
inline TDataEventInfo FieldInfo(TField* Field) { return reinterpret_cast<TDataEventInfo>(Field); }
inline TField* InfoField(TDataEventInfo Info) { return reinterpret_cast<TField*>(Info); }

}  // namespace zephrin
