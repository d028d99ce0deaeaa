// The table component.
#include "zephrin/components/Table.h"

#include "zephrin/components/Database.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/CursorName.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Prepare.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/rtl/Exceptions.h"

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

SQLHSTMT TODBCTable::GetHandle() {
  const ODBCOpenMode OpenMode = ReadOnly() ? ODBCREADONLY : ODBCREADWRITE;
  SetStatementText("SELECT * FROM " + FTableName);
  SQLHSTMT Statement = AllocStatement(GetDBHandle());
  try {
    TStmt Stmt;
    GetStmtRecord(Stmt);
    PrepareCursorStatement(Statement, BuildStatementText(Stmt), OpenMode, UniDirectional(),
                           GetDataBase()->CursorMode());
    SetCursor(std::make_unique<TODBC>(GetDBHandle(), Statement, FTableName, GetDataBase()->CursorMode(), false));
  } catch (...) {
    // A statement that could not be prepared or described is released at
    // once; the table stays closed with no handle.
    ForgetCursorName(Statement);
    SQLFreeHandle(SQL_HANDLE_STMT, Statement);
    throw;
  }
  return Statement;
}

void TODBCTable::DestroyHandle() { TODBCDataSet::DestroyHandle(); }

bool TODBCTable::GetCanModify() { return TODBCDataSet::GetCanModify() && !ReadOnly(); }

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

}  // namespace zephrin
