// The SQL shell. Each statement runs on a query component of its own: the
// statement is prepared first, and one that describes result columns is
// opened and its rows printed, any other is executed for its row count.
#include "Shell.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

#include "Errors.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/db/FieldDefs.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin::tool {

namespace {

// The steady clock never steps back when the system time is changed, so the difference of two
// calls is a true duration. A single value means nothing by itself.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Upper(std::string S) {
  // The cast matters because std::toupper is undefined for negative values, and the bytes of
  // non-ASCII characters are negative where char is signed.
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

std::string Plural(std::int64_t N, const char* One, const char* Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

// This text is not built from the tests in Run and RunCommand, so a new command has to be added
// both there and here.
constexpr const char* HelpText =
    "Statements end with ';'. Commands:\n"
    "  \\tables              the tables and views\n"
    "  \\procs               the stored procedures and functions\n"
    "  \\describe TABLE      the columns of a table (also \\d TABLE)\n"
    "  \\begin               start a transaction\n"
    "  \\commit              commit it\n"
    "  \\rollback            roll it back\n"
    "  \\timing [on|off]     show how long each statement takes\n"
    "  \\q                   quit\n"
    ":name in a statement is a parameter (--param name=value, or asked for); '::' stays '::'.\n";

}  // namespace

// The database and the asker are kept by reference and by pointer, not owned, so both must outlive
// the shell. A null asker means that no parameter value is ever asked for.
Shell::Shell(TODBCDatabase& Db, ShellOptions Options, LineInput* Asker)
    : FDb(Db), FOptions(std::move(Options)), FAsker(Asker) {}

void Shell::Status(const std::string& Line) {
  WriteAll(FOptions.Format == OutputFormat::Table ? STDOUT_FILENO : STDERR_FILENO, Line + "\n");
}

// Started must come from Now, as only the difference of the two readings counts. A difference of
// 0.0125 seconds prints as "Time: 12.500 ms".
void Shell::Finished(double Started) {
  if (!FOptions.Timing) return;
  char Text[64];
  std::snprintf(Text, sizeof Text, "Time: %.3f ms", (Now() - Started) * 1000.0);
  Status(Text);
}

bool Shell::Run(const ScriptItem& Item) {
  if (Item.What == ScriptItem::Sql) {
    RunSql(Item.Text);
    return true;
  }
  const std::string& L = Item.Text;
  // The whole line has to match, so "\q now" does not quit: it goes on to RunCommand, which raises
  // it as an unknown command.
  if (L == "\\q" || L == "\\quit") return false;
  RunCommand(L);
  return true;
}

int Shell::RunItems(const std::vector<ScriptItem>& Items) {
  for (const ScriptItem& Item : Items) {
    try {
      // Quitting counts as success: the items after it are not run and the status is still 0.
      if (!Run(Item)) return 0;
    } catch (const std::exception& E) {
      ReportError(E);
      return ExitFailure;
    }
  }
  return 0;
}

int Shell::RunInput(LineInput& In) {
  ScriptSplitter Splitter;
  std::string Entry;  // the lines of the statement being typed, for history
  for (;;) {
    // The second prompt shows that a statement has content but no ending ';' yet.
    std::optional<std::string> Line = In.ReadLine(Splitter.Pending() ? "     -> " : "zephrin> ");
    std::vector<ScriptItem> Items;
    if (Line) {
      Splitter.AddLine(*Line);
      if (!Entry.empty()) Entry += '\n';
      Entry += *Line;
      Items = Splitter.TakeItems();
    } else if (auto Last = Splitter.Finish()) {
      Items.push_back(*Last);
    }
    // Lines gather in Entry while a statement is open and nothing has been completed, so a
    // statement typed over three lines enters the history as one entry with its line breaks.
    if (!Items.empty() || !Splitter.Pending()) {
      In.Remember(Entry);
      Entry.clear();
    }
    // One line can complete several items. At a terminal a failure ends only its own item: in "a;
    // b; c;" a failing b is reported and c still runs.
    for (const ScriptItem& Item : Items) {
      try {
        if (!Run(Item)) return 0;
      } catch (const std::exception& E) {
        ReportError(E);
        if (!In.Interactive()) return ExitFailure;
      }
    }
    // The end of input is tested only after the items have run, because Finish may just have
    // supplied a last statement without ';'.
    if (!Line) {
      if (In.Interactive()) WriteAll(STDOUT_FILENO, "\n");
      return 0;
    }
  }
}

// Fills the query's parameters from the options first and then from the asker. It needs the SQL
// text to be set already, since the parameters come from that text, and RunSql calls it before
// Prepare.
void Shell::SetParams(TODBCQuery& Query) {
  std::set<std::string> Done;
  for (int I = 0; I < Query.ParamsCount(); ++I) {
    const std::string Name = Query.Params().GetParam(static_cast<std::uint16_t>(I))->Name();
    const std::string Key = Upper(Name);
    // Names are compared without regard to case, so a statement that uses :id twice, or :id and
    // :ID, is handled once and asks one question.
    if (!Done.insert(Key).second) continue;
    const std::string* Value = nullptr;
    // The loop runs on after a match, so the last one in map order wins: with both "ID" and "id"
    // given, "id" sorts later and its value is used.
    for (const auto& [N, V] : FOptions.Params)
      if (Upper(N) == Key) Value = &V;
    if (Value != nullptr) {
      Query.ParamByName(Name)->SetAsString(*Value);
    } else if (FAsker != nullptr && FAsker->Interactive()) {
      std::optional<std::string> Answer = FAsker->ReadLine("Value of :" + Name + ": ");
      // End of input at the question abandons the statement. An empty answer does not: it is set
      // as an empty string.
      if (!Answer) throw std::runtime_error("no value given for parameter '" + Name + "'");
      Query.ParamByName(Name)->SetAsString(*Answer);
    }
    // Otherwise the parameter stays without a value, and the query refuses
    // it by name.
  }
}

void Shell::RunSql(const std::string& Text) {
  TODBCQuery Query(nullptr);
  Query.SetName("Query");
  Query.SetDataBase(&FDb);
  // "x::int" is handed over as "x::::int", which the query component reads back as "x::int"
  // instead of finding a parameter named int.
  Query.SQL().SetText(KeepDoubleColons(Text));
  SetParams(Query);
  // The time runs from here: answering a parameter's question is not part
  // of the statement.
  const double Started = Now();
  Query.Prepare();
  // The choice rests on the described columns, not on the rows or the first word of the SQL, so a
  // SELECT that finds nothing still takes this branch and ends with "(0 rows)".
  if (Query.Cursor() != nullptr && Query.Cursor()->ColumnCount() > 0) {
    Query.Open();
    const std::int64_t Rows = WriteResult(Query, FOptions.Format, STDOUT_FILENO);
    Query.Close();
    Status("(" + Plural(Rows, "row", "rows") + ")");
  } else {
    Query.ExecSQL();
    const std::int32_t Rows = Query.RowsAffected();
    // A negative count means that no number of rows is known, as can happen with DDL, and is shown
    // as "OK".
    Status(Rows >= 0 ? Plural(Rows, "row affected", "rows affected") : std::string("OK"));
  }
  Query.UnPrepare();
  // The time covers preparing, running, and also fetching and writing the rows. A statement that
  // raises prints no time.
  Finished(Started);
}

void Shell::RunCommand(const std::string& Line) {
  std::istringstream Words(Line);
  std::string Command, Argument;
  Words >> Command;
  // The rest of the line is one argument, inner blanks included, so "\d order items" names the
  // table "order items". Without an argument the stream is already at its end and Argument stays
  // empty.
  std::getline(Words >> std::ws, Argument);
  while (!Argument.empty() && (Argument.back() == ' ' || Argument.back() == '\t')) Argument.pop_back();
  const double Started = Now();
  if (Command == "\\?" || Command == "\\help") {
    WriteAll(STDOUT_FILENO, HelpText);
  } else if (Command == "\\tables") {
    ListNames(false);
  } else if (Command == "\\procs") {
    ListNames(true);
  } else if (Command == "\\describe" || Command == "\\d") {
    if (Argument.empty()) throw std::runtime_error(Command + " needs a table name");
    Describe(Argument);
    Finished(Started);
  } else if (Command == "\\begin") {
    if (FDb.TransactionActive()) throw std::runtime_error("a transaction is running already");
    FDb.StartTransaction();
    Status("BEGIN");
  } else if (Command == "\\commit") {
    if (!FDb.TransactionActive()) throw std::runtime_error("there is no transaction to commit");
    FDb.Commit();
    Status("COMMIT");
    Finished(Started);
  } else if (Command == "\\rollback") {
    if (!FDb.TransactionActive()) throw std::runtime_error("there is no transaction to roll back");
    FDb.Rollback();
    Status("ROLLBACK");
  } else if (Command == "\\timing") {
    if (Argument.empty())
      FOptions.Timing = !FOptions.Timing;
    else if (Argument == "on" || Argument == "off")
      FOptions.Timing = Argument == "on";
    else
      throw std::runtime_error("\\timing takes on or off");
    // A bare "\timing" flips the setting, so the new state is printed in each case.
    Status(std::string("Timing is ") + (FOptions.Timing ? "on." : "off."));
  } else {
    throw std::runtime_error("unknown command " + Command + " (\\? lists the commands)");
  }
}

// Prints one name per line to standard output, whatever output format is set.
void Shell::ListNames(bool Procedures) {
  TStringList Names;
  TODBCSession* S = FDb.GetSession();
  if (Procedures)
    S->GetStoredProcNames(&FDb, Names);
  else
    S->GetTablesNames(&FDb, Names);
  std::string Out;
  for (int I = 0; I < Names.Count(); ++I) Out += Names[I] + "\n";
  WriteAll(STDOUT_FILENO, Out);
}

void Shell::Describe(const std::string& TableName) {
  // The table opened on a condition that holds for no row: its columns are
  // described without reading the table.
  TODBCTable Table(nullptr);
  Table.SetName("Table");
  Table.SetDataBase(&FDb);
  Table.SetTableName(TableName);
  Table.SetReadOnly(true);
  Table.SetUniDirectional(true);
  // No row will come back, so a forward-only cursor with a row set of one is enough.
  Table.SetRowSetSize(1);
  TStringList Condition;
  Condition.SetText("1=0");
  Table.SetFilterParams(Condition);
  Table.SetFiltered(true);
  Table.Open();
  std::vector<std::array<std::string, 3>> Rows;
  // The widths start at the lengths of the headings "column", "type" and "sql type", and grow with
  // longer cells below.
  std::array<std::size_t, 3> Widths{6, 4, 8};
  const TODBC& Cursor = *Table.Cursor();
  // The loop follows the cursor's columns rather than the table's fields, so a column without a
  // field is still listed, with "-" as its type.
  for (int I = 0; I < Cursor.ColumnCount(); ++I) {
    std::string Type = "-";
    for (int F = 0; F < Table.FieldCount(); ++F) {
      const TField* Field = Table.Fields()[F];
      // Field numbers count from 1 and cursor columns from 0.
      if (Field->FieldNo() != I + 1) continue;
      const TFieldDef* Def = Table.FieldDefs().Find(Field->FieldName());
      Type = FieldTypeName(Field->DataType(), Field->Size(), Def ? Def->Precision() : 0);
    }
    Rows.push_back({Cursor.ColumnName(I), Type, SqlTypeName(Cursor.Column(I).SqlType())});
    for (std::size_t C = 0; C < 3; ++C) Widths[C] = std::max(Widths[C], Rows.back()[C].size());
  }
  Table.Close();
  std::string Out;
  auto Line = [&](const std::array<std::string, 3>& Cells) {
    const std::size_t Start = Out.size();
    for (std::size_t C = 0; C < 3; ++C) {
      if (C > 0) Out += '|';
      // The padding cannot go below zero, because every row was measured into Widths before the
      // first line is laid out.
      Out += ' ' + Cells[C] + std::string(Widths[C] - Cells[C].size(), ' ') + ' ';
    }
    while (Out.size() > Start && Out.back() == ' ') Out.pop_back();
    Out += '\n';
  };
  Line({"column", "type", "sql type"});
  // Two more dashes than the width cover the blank on each side of a cell, which puts each '+'
  // under a '|': a width of 6 gives 8 dashes.
  for (std::size_t C = 0; C < 3; ++C) Out += (C > 0 ? "+" : "") + std::string(Widths[C] + 2, '-');
  Out += '\n';
  for (const auto& R : Rows) Line(R);
  WriteAll(STDOUT_FILENO, Out);
  Status("(" + Plural(static_cast<std::int64_t>(Rows.size()), "column", "columns") + ")");
}

std::string FieldTypeName(int FieldType, int Size, int Precision) {
  auto Sized = [&](const char* Name) { return std::string(Name) + "(" + std::to_string(Size) + ")"; };
  // For the decimal types Size holds the digits after the point, so precision 10 and size 2 give
  // "BCD(10,2)".
  auto Decimal = [&](const char* Name) {
    return std::string(Name) + "(" + std::to_string(Precision) + "," + std::to_string(Size) + ")";
  };
  switch (static_cast<TFieldType>(FieldType)) {
    case ftString: return Sized("String");
    case ftSmallint: return "Smallint";
    case ftInteger: return "Integer";
    case ftWord: return "Word";
    case ftBoolean: return "Boolean";
    case ftFloat: return "Float";
    case ftCurrency: return "Currency";
    case ftBCD: return Decimal("BCD");
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftBytes: return Sized("Bytes");
    case ftVarBytes: return Sized("VarBytes");
    case ftAutoInc: return "AutoInc";
    case ftBlob: return "Blob";
    case ftMemo: return "Memo";
    case ftGraphic: return "Graphic";
    case ftFmtMemo: return "FmtMemo";
    case ftParadoxOle: return "ParadoxOle";
    case ftDBaseOle: return "DBaseOle";
    case ftTypedBinary: return "TypedBinary";
    case ftCursor: return "Cursor";
    case ftFMTBcd: return Decimal("FMTBcd");
    case ftUnknown: break;
  }
  return "-";
}

std::string SqlTypeName(int SqlType) {
  switch (SqlType) {
    case SQL_CHAR: return "CHAR";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_LONGVARCHAR: return "LONGVARCHAR";
    case SQL_WCHAR: return "WCHAR";
    case SQL_WVARCHAR: return "WVARCHAR";
    case SQL_WLONGVARCHAR: return "WLONGVARCHAR";
    case SQL_NUMERIC: return "NUMERIC";
    case SQL_DECIMAL: return "DECIMAL";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_DOUBLE: return "DOUBLE";
    case SQL_BIGINT: return "BIGINT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIT: return "BIT";
    // ODBC 2 and ODBC 3 use different codes for dates, times and timestamps; both codes lead to
    // the same name.
    case SQL_DATE:
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TIME:
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return "TIMESTAMP";
    case SQL_BINARY: return "BINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_LONGVARBINARY: return "LONGVARBINARY";
    case SQL_GUID: return "GUID";
    // Drivers may report type codes of their own, and showing the number keeps such a column
    // identifiable.
    default: return std::to_string(SqlType);
  }
}

}  // namespace zephrin::tool
