// Field definitions: what a dataset knows about its columns before any field
// object exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zephrin/db/FieldType.h"
#include "zephrin/rtl/Object.h"

namespace zephrin {

class TComponent;
class TDataSet;
class TField;
class TFieldDefs;

/// One column of a dataset: name, type, size, precision, whether a value is
/// required, and its field number (the 1-based column number that
/// `GetFieldData` receives through `TField::FieldNo`).
class TFieldDef : public TPersistent {
 public:
  TFieldDef(TFieldDefs* AOwner, std::string AName, TFieldType ADataType, int ASize, bool ARequired, int AFieldNo);

  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  /// Characters of a string, bytes of a byte column, decimals of a BCD
  /// column, 0 for fixed-size types.
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  /// Total digits of a BCD column.
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }
  /// A column whose value the dataset computes itself (`fkInternalCalc`).
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool Value) { FInternalCalcField = Value; }
  /// Position in the owning collection.
  int Index() const;

  /// Creates the field object of the class that suits `DataType` for
  /// `DataSet`, owned by `Owner` (the dataset for default fields). Raises
  /// the unknown-type error for a type without a field class.
  TField* CreateField(TComponent* Owner, TDataSet* DataSet) const;

  void Assign(TPersistent* Source) override;

 private:
  TFieldDefs* FOwner;
  std::string FName;
  TFieldType FDataType;
  int FSize;
  int FPrecision = 0;
  bool FRequired;
  bool FInternalCalcField = false;
  int FFieldNo;
};

/// The field definitions of a dataset, in column order. Names are found
/// ignoring case.
class TFieldDefs : public TPersistent {
 public:
  explicit TFieldDefs(TDataSet* ADataSet);
  TFieldDefs(const TFieldDefs&) = delete;
  TFieldDefs& operator=(const TFieldDefs&) = delete;
  ~TFieldDefs() override;

  TDataSet* DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The definition at `Index`; out of range raises `EListError`.
  TFieldDef* Items(int Index) const;
  TFieldDef* operator[](int Index) const { return Items(Index); }

  /// Adds a definition; its field number is its position + 1.
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  /// Adds a definition with an explicit field number.
  TFieldDef* AddFieldDef(const std::string& Name, TFieldType DataType, int Size, bool Required, int FieldNo);
  void Clear();
  /// Position of the definition named `Name` (ignoring case), or -1.
  int IndexOf(const std::string& Name) const;
  /// The definition named `Name` (ignoring case), or null.
  TFieldDef* FindDef(const std::string& Name) const;
  /// The definition named `Name`; raises the field-not-found error, naming
  /// the dataset, when there is none.
  TFieldDef* Find(const std::string& Name) const;

  /// Refreshes the definitions from the dataset (`TDataSet::InitFieldDefs`,
  /// which a dataset may override to fill them while closed).
  virtual void Update();
  /// True after `Update`; cleared when the definitions change.
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }

  void Assign(TPersistent* Source) override;

 private:
  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};

/// The name of a field type in messages ("String", "Integer", "BCD").
const char* FieldTypeName(TFieldType Type);

}  // namespace zephrin
