// The drop-down list property editors.
#include "zephrin/design/ListProperties.h"

#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

namespace {

// Fills the drop-down lists of three string properties with source, table and stored procedure
// names. Each `GetValues` brings up the session or database it needs, collects the names in a
// local list and hands them one by one to the callback. The values themselves are plain strings,
// and each change is reported through `Modified`.
void HandOn(const TStrings& Names, const TGetStrProc& Proc) {
  for (int I = 0; I < Names.Count(); ++I) Proc(Names[I]);
}

}  // namespace

std::string TDSNProperty::GetValue() { return GetStrValue(); }

void TDSNProperty::GetValues(const TGetStrProc& Proc) {
  auto* Database = ObjectAs<TODBCDatabase>(GetComponent(0));
  TODBCSession* Session = Database->GetSession();
  Session->SetActive(true);
  TStringList Names;
  Session->GetDSNNames(Names);
  HandOn(Names, Proc);
}

void TDSNProperty::SetValue(const std::string& Value) {
  SetStrValue(Value);
  Modified();
}

std::string TTblListProperty::GetValue() { return GetStrValue(); }

void TTblListProperty::GetValues(const TGetStrProc& Proc) {
  auto* Table = ObjectAs<TODBCTable>(GetComponent(0));
  TODBCDatabase* Database = Table->GetDataBase();
  // Without a database the list stays empty, but a name can still be set through `SetValue`.
  if (Database == nullptr) return;
  // The names come from the data source itself, so the database is opened, and nothing here closes
  // it afterwards.
  Database->Open();
  TStringList Names;
  Database->GetSession()->GetTablesNames(Database, Names);
  HandOn(Names, Proc);
}

void TTblListProperty::SetValue(const std::string& Value) {
  SetStrValue(Value);
  Modified();
}

std::string TProcListProperty::GetValue() { return GetStrValue(); }

void TProcListProperty::GetValues(const TGetStrProc& Proc) {
  auto* StoredProc = ObjectAs<TODBCStoredProc>(GetComponent(0));
  TODBCDatabase* Database = StoredProc->GetDataBase();
  if (Database == nullptr) return;
  // As with tables, dropping down the list opens the database and leaves it open.
  Database->Open();
  TStringList Names;
  Database->GetSession()->GetStoredProcNames(Database, Names);
  HandOn(Names, Proc);
}

void TProcListProperty::SetValue(const std::string& Value) {
  SetStrValue(Value);
  Modified();
}

}  // namespace zephrin
