// The component editors of the database and the update SQL object.
#include "zephrin/design/ComponentEditors.h"

#include <memory>

#include "rtl/FormBuilding.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/design/DatabaseEditor.h"
#include "zephrin/design/UpdateEditor.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

constexpr const char* PasswordName = "PASSWORD";

bool IsPasswordLine(const TStrings& Lines, int Index) { return SameText(Trim(Lines.Names(Index)), PasswordName); }

// The lines of `Params` as the editor shows them: a password stands as
// `UnchangedPassword`, so that it is not shown in the clear.
void ShownParams(const TStrings& Params, TStrings& Shown) {
  TStringsUpdate Update(Shown);
  Shown.Clear();
  for (int I = 0; I < Params.Count(); ++I) {
    if (IsPasswordLine(Params, I) && !Params.ValueFromIndex(I).empty())
      Shown.Add(Params.Names(I) + "=" + UnchangedPassword);
    else
      Shown.Add(Params[I]);
  }
}

// The lines of the memo to store: a password line still reading
// `UnchangedPassword` gets back the password of `Old`.
void EditedParams(const TStrings& Memo, const TStrings& Old, TStrings& Edited) {
  std::string OldPassword;
  for (int I = 0; I < Old.Count(); ++I)
    if (IsPasswordLine(Old, I)) {
      OldPassword = Old.ValueFromIndex(I);
      break;
    }
  for (int I = 0; I < Memo.Count(); ++I) {
    if (IsPasswordLine(Memo, I) && Memo.ValueFromIndex(I) == UnchangedPassword)
      Edited.Add(Memo.Names(I) + "=" + OldPassword);
    else
      Edited.Add(Memo[I]);
  }
}

// `TheDesigner` is kept while the editor is open; afterwards it is null
// again, so that it never outlives the designer it names.
struct TDesignerScope {
  explicit TDesignerScope(IFormDesigner* Designer) { TheDesigner = Designer; }
  TDesignerScope(const TDesignerScope&) = delete;
  TDesignerScope& operator=(const TDesignerScope&) = delete;
  ~TDesignerScope() { TheDesigner = nullptr; }
};

}  // namespace

void TODBCDatabaseComponentEdit::Edit() { ExecuteVerb(0); }

void TODBCDatabaseComponentEdit::ExecuteVerb(int) {
  auto Form = std::make_unique<TDataBaseEditor>(Application);
  auto* Database = ObjectAs<TODBCDatabase>(Component());
  const TDesignerScope Scope(DesignerOf(Database));
  Form->SetCaption(form_building::QualifiedName(*Database) + " ODBCDataBase");
  Form->DSNChoice()->SetText(Database->DataSourceName());
  Form->LoginCheck()->SetChecked(Database->LoginPrompt());
  ShownParams(*Database->Params(), Form->ParamsMemo()->Lines());
  Form->KeepConnected()->SetChecked(Database->KeepConnection());
  if (Form->ShowModal() != mrOk) return;
  Database->SetDataSourceName(Form->DSNChoice()->Text());
  Database->SetLoginPrompt(Form->LoginCheck()->Checked());
  TStringList Params;
  EditedParams(Form->ParamsMemo()->Lines(), *Database->Params(), Params);
  Database->SetParams(&Params);
  Database->SetKeepConnection(Form->KeepConnected()->Checked());
  if (TheDesigner != nullptr) TheDesigner->Modified();
}

std::string TODBCDatabaseComponentEdit::GetVerb(int Index) { return Index == 0 ? "Database Editor..." : std::string(); }

int TODBCDatabaseComponentEdit::GetVerbCount() { return 1; }

void TODBCUpdateSQLComponentEdit::Edit() { ExecuteVerb(0); }

void TODBCUpdateSQLComponentEdit::ExecuteVerb(int) {
  auto Form = std::make_unique<TUpdateEdit>(Application);
  auto* UpdateSQL = ObjectAs<TODBCUpdateSQL>(Component());
  if (!Form->Open(UpdateSQL)) return;
  if (Form->ShowModal() != mrOk) return;
  UpdateSQL->SetSQL(ukModify, Form->ModifySQL()->Lines());
  UpdateSQL->SetSQL(ukInsert, Form->InsertSQL()->Lines());
  UpdateSQL->SetSQL(ukDelete, Form->DeleteSQL()->Lines());
  if (IFormDesigner* Designer = DesignerOf(UpdateSQL)) Designer->Modified();
}

std::string TODBCUpdateSQLComponentEdit::GetVerb(int Index) {
  return Index == 0 ? "ODBCUpdateSQL Editor..." : std::string();
}

int TODBCUpdateSQLComponentEdit::GetVerbCount() { return 1; }

}  // namespace zephrin
