// The parameter editor forms: the parameters of a query (`TParamsEdit`) or
// of a stored procedure (`TPParamsEdit`), one at a time, with their data
// types and default values.
#pragma once

#include <string>

#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin {

class TODBCParams;
class TODBCQuery;
class TODBCStoredProc;

/// What the two parameter forms share. The group box `ParamsGroup` holds
/// the labels "Parameter name:", "Data Type:" and "Value", the list of
/// parameter names `ParamsList` (single selection), the value field
/// `ValueEdit` and the drop-down list `TypeChoice` (Blob, Boolean, Date,
/// Datetime, Float, Integer, Memo, SmallInt, String, Time, Word); below are
/// `OKBtn` and the status bar `ParmsBar` ("Please select a Parameter from
/// the list").
///
/// Picking a list entry shows that parameter (`ParamsListClick`); leaving
/// the value field, or picking or leaving a type, stores the shown values
/// into it (`SaveChanges`).
class TParamsEditForm : public TForm {
 public:
  TGroupBox* ParamsGroup() const { return FParamsGroup; }
  TListBox* ParamsList() const { return FParamsList; }
  TEdit* ValueEdit() const { return FValueEdit; }
  TComboBox* TypeChoice() const { return FTypeChoice; }
  TBitBtn* OKBtn() const { return FOKBtn; }
  TStatusBar* ParmsBar() const { return FParmsBar; }

  /// Shows the selected parameter: `TypeChoice` selects the item of its
  /// data type (nothing for a type not among the items), and `ValueEdit`
  /// shows its value when it is bound, else keeps its text. A value that
  /// cannot be shown is passed over.
  void ParamsListClick(TObject* Sender);
  /// Stores the shown values into the selected parameter (nothing without a
  /// selection): the parameter is cleared, takes the data type named by
  /// `TypeChoice` (`ftUnknown` for none) and the text of `ValueEdit` as its
  /// value, or stays null when the field is empty. A text that does not
  /// convert is kept as text.
  void SaveChanges(TObject* Sender);

  /// The parameters being edited: those of the working component, or null
  /// before one is given.
  virtual TODBCParams* WorkParams() const = 0;

 protected:
  /// Makes the shared controls; `GroupCaption` names what the parameters
  /// belong to.
  TParamsEditForm(TComponent* AOwner, const char* Name, const char* GroupCaption);

 private:
  TGroupBox* FParamsGroup;
  TListBox* FParamsList;
  TEdit* FValueEdit;
  TComboBox* FTypeChoice;
  TBitBtn* FOKBtn;
  TStatusBar* FParmsBar;
};

/// The parameters of a query ("Define Zephrin Query Parameters"). The list,
/// the value field and the type choice start disabled.
class TParamsEdit : public TParamsEditForm {
 public:
  explicit TParamsEdit(TComponent* AOwner);
  /// The query whose parameters are edited (the editor's working copy).
  TODBCQuery* WorkQuery() const { return FWorkQuery; }
  void SetWorkQuery(TODBCQuery* Value) { FWorkQuery = Value; }
  TODBCParams* WorkParams() const override;

 private:
  TODBCQuery* FWorkQuery = nullptr;
};

/// The parameters of a stored procedure ("Define Zephrin Stored Procedure
/// Parameters"); only the list starts disabled. Besides the shared
/// controls: the label "Parameter Type" with the drop-down `ParamType`
/// (Input, Input/Output, Output, Result; neither filled from nor written to
/// the parameter), the disabled buttons `AddBtn` "Add", `DeleteBtn`
/// "Delete" and `ClearBtn` "Clear", and `CancelBtn`.
class TPParamsEdit : public TParamsEditForm {
 public:
  explicit TPParamsEdit(TComponent* AOwner);
  TComboBox* ParamType() const { return FParamType; }
  TButton* AddBtn() const { return FAddBtn; }
  TButton* DeleteBtn() const { return FDeleteBtn; }
  TButton* ClearBtn() const { return FClearBtn; }
  TBitBtn* CancelBtn() const { return FCancelBtn; }
  /// The stored procedure whose parameters are edited (the working copy).
  TODBCStoredProc* WorkProc() const { return FWorkProc; }
  void SetWorkProc(TODBCStoredProc* Value) { FWorkProc = Value; }
  TODBCParams* WorkParams() const override;

 private:
  TComboBox* FParamType;
  TButton* FAddBtn;
  TButton* FDeleteBtn;
  TButton* FClearBtn;
  TBitBtn* FCancelBtn;
  TODBCStoredProc* FWorkProc = nullptr;
};

}  // namespace zephrin
