// The table component.
#include "zephrin/components/Table.h"

#include <string>

#include "zephrin/components/Database.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

TODBCTable::TODBCTable(TComponent* AOwner)
    : TODBCDataSet(AOwner), FMasterLink(std::make_unique<TODBCMasterDataLink>(this)) {}

TODBCTable::~TODBCTable() {
  CloseOnDestroy();
  FMasterLink.reset();
}

void TODBCTable::SetTableName(const std::string& Value) {
  CheckInactive();
  FTableName = Value;
  DataEvent(dePropertyChange, 0);
}

SQLHSTMT TODBCTable::CreateHandle() {
  if (FTableName.empty()) DatabaseError(SNoTableName);
  return GetHandle();
}

// The table name, the filter and the order are pieces of one SELECT: each is
// checked before a statement is allocated, so that a piece that would end
// the statement or open another reaches no driver.
SQLHSTMT TODBCTable::GetHandle() {
  const ODBCOpenMode OpenMode = ReadOnly() ? ODBCREADONLY : ODBCREADWRITE;
  CheckStatementPart(FTableName, "TableName");
  CheckCatalogNameLength(FTableName, "TableName");
  SetStatementText("SELECT * FROM " + FTableName);
  TStmt Stmt;
  GetStmtRecord(Stmt);
  const std::string Text = BuildStatementText(Stmt);
  const TCursorDirection Direction = UniDirectional() ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable;
  // A statement that cannot be prepared or described is released on the way
  // out; the table stays closed with no handle.
  TStatement Statement(GetDBHandle());
  PrepareCursorStatement(Statement.Handle(), Text, OpenMode, Direction, GetDataBase()->CursorMode());
  SetCursor(std::make_unique<TODBC>(GetDBHandle(), Statement.Handle(), FTableName, GetDataBase()->CursorMode()));
  return Statement.Release();
}

void TODBCTable::DestroyHandle() { TODBCDataSet::DestroyHandle(); }

bool TODBCTable::GetCanModify() { return TODBCDataSet::GetCanModify(); }

TDataSource* TODBCTable::GetDataSource() { return FMasterLink ? FMasterLink->DataSource() : nullptr; }

void TODBCTable::DataEvent(TDataEvent Event, TDataEventInfo Info) { TODBCDataSet::DataEvent(Event, Info); }

void TODBCTable::InitFieldDefs() {
  SetDBFlag(dfFieldList, true);
  struct TRelease {
    TODBCTable& T;
    ~TRelease() {
      try {
        T.SetDBFlag(dfFieldList, false);
      } catch (...) {
      }
    }
  } Release{*this};
  if (FTableName.empty()) DatabaseError(SNoTableName);
  FieldDefs().Clear();
  if (GetActive()) {
    for (int I = 0; I < Cursor()->ColumnCount(); ++I)
      AddFieldDesc(Cursor()->Column(I), false, I + 1, Cursor()->ColumnName(I));
    return;
  }
  DisableControls();
  try {
    Open();
  } catch (...) {
    try {
      Close();
    } catch (...) {
    }
    EnableControls();
    throw;
  }
  Close();
  EnableControls();
}

namespace {

// Published properties, for form files (besides the dataset's).
[[maybe_unused]] const bool TablePublished =
    TPublished<TODBCTable>("TODBCTable", "TODBCDataSet")
        .Prop("Filtered", &TODBCTable::Filtered, &TODBCTable::SetFiltered, false)
        .Prop("FilterParams", &TODBCTable::FilterParams, &TODBCTable::SetFilterParams)
        .Prop("Indexed", &TODBCTable::Indexed, &TODBCTable::SetActiveIndex, false)
        .Prop("IndexParams", &TODBCTable::IndexParams, &TODBCTable::SetIndexParams)
        .Prop("ReadOnly", &TODBCTable::ReadOnly, &TODBCTable::SetReadOnly, false)
        .Prop("CachedUpdates", &TODBCDataSet::CachedUpdates, &TODBCDataSet::SetCachedUpdates, false)
        .Prop("TableName", &TODBCTable::TableName, &TODBCTable::SetTableName)
        .Prop("UpdateObject", &TODBCTable::UpdateObject, &TODBCTable::SetUpdateObject)
        .Done();

}  // namespace

}  // namespace zephrin
