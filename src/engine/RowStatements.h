// Private to the cursor sources: the engine's own INSERT, UPDATE and DELETE
// statements: their texts, how they find the row a change is meant for, and
// how row image values are bound as their parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/RowLayout.h"

namespace zephrin::row_statements {

/// "INSERT INTO " + table + " (" + names joined by ", " + ") " + " VALUES  ("
/// + one "?" per name joined by ", " + ") ".
std::string InsertText(const std::string& Table, const std::vector<std::string>& Names);
/// "UPDATE " + table + " SET " + "name = ?" per name joined by ", " + " "
/// + the positioned clause of `CursorName`.
std::string UpdateText(const std::string& Table, const std::vector<std::string>& Names, const std::string& CursorName);
/// "DELETE FROM " + table + " " + the positioned clause of `CursorName`.
std::string DeleteText(const std::string& Table, const std::string& CursorName);
/// "WHERE CURRENT OF " + `CursorName`.
std::string PositionedClause(const std::string& CursorName);
/// `Text` (an update or delete text) with its positioned clause replaced by
/// "WHERE " + `Condition`.
std::string WithCondition(const std::string& Text, const std::string& CursorName, const std::string& Condition);

/// How the data source reads a column name in a statement.
struct TIdentifierRules {
  /// The quote character (`SQL_IDENTIFIER_QUOTE_CHAR`); empty when the data
  /// source quotes none.
  std::string Quote;
  /// How unquoted names are folded (`SQL_IDENTIFIER_CASE`): `SQL_IC_UPPER`,
  /// `SQL_IC_LOWER`, `SQL_IC_SENSITIVE` or `SQL_IC_MIXED`.
  SQLUSMALLINT Case = SQL_IC_MIXED;
  /// Reserved words, in capitals, sorted: ODBC's, the data source's own
  /// (`SQL_KEYWORDS`), and those PostgreSQL reserves beyond ODBC's (its
  /// driver lists none).
  std::vector<std::string> Keywords;
};

/// Asks the driver of `Connection` for its identifier rules. A driver that
/// refuses the quote character raises `EODBCError`; the case and keywords it
/// does not answer keep the defaults.
TIdentifierRules AskIdentifierRules(SQLHDBC Connection);

/// Column `Name`, as the data source reports it, written into a statement:
/// as it is when the data source reads it back unquoted as the same name (a
/// regular identifier, in the case unquoted names fold to, not a reserved
/// word), else between the quote characters, a quote character inside
/// doubled. A name such as "order", "two words" or PostgreSQL's "CamelCase"
/// is quoted; "name" is not.
std::string StatementName(const std::string& Name, const TIdentifierRules& Rules);

/// Whether the data source compares values of a column of type `TypeName`
/// (its `SQL_DESC_TYPE_NAME`, in any case) with "=": PostgreSQL's json,
/// jsonpath, xml, point and polygon have no such operator, and a type the
/// driver calls "unknown" (psqlODBC: json among others) may have none.
bool HasEquality(const std::string& TypeName);

/// How the engine's statements find a row of the table.
struct TRowIdentity {
  enum TKind : std::uint8_t {
    /// By the table's primary key.
    PrimaryKey,
    /// By the driver's best row identifier.
    RowIdentifier,
    /// By the old values of the columns: only a row whose values no other
    /// row shares can be changed.
    AllValues,
  };
  TKind Kind = AllValues;
  /// The key's columns (0-based, in key order); empty for `AllValues`.
  std::vector<int> Columns;
};

/// Asks the catalog how rows of `Table` are told apart: its primary key, else
/// the best row identifier, else their values. A key naming a column that the
/// result does not hold whole (missing, long, untyped) is not usable.
TRowIdentity IdentifyRows(SQLHDBC Connection, const std::string& Table, const TRowLayout& Layout);

/// The condition finding a row by its old image, and the columns whose old
/// values it binds, in parameter order.
struct TRowCondition {
  std::string Text;
  std::vector<int> Bound;
};

/// The condition on the row whose old row image is `Old`: its key columns,
/// and every further column whose value can be compared exactly (not long,
/// not an approximate number, fetched whole), so that a row another
/// connection changed since it was fetched is not found. Nulls are
/// compared with IS NULL. Columns are written as `Names` gives them, and
/// a column that is not `Comparable` (see `HasEquality`) is left out
/// unless it belongs to the key; both hold one entry per column of
/// `Layout`. A key column whose value was fetched cut raises `EODBCError`.
TRowCondition RowCondition(const TRowIdentity& Identity, const TRowLayout& Layout,
                           const std::vector<std::string>& Names, const std::vector<bool>& Comparable,
                           const unsigned char* Old, const std::string& Table);

/// The parameters of one prepared statement of the engine's own, kept
/// bound across its runs: each value is copied into an area of its own,
/// and a parameter is bound again only when its type, size or area change.
/// MariaDB's connector spends thousands of instructions on every
/// `SQLBindParameter`, more than the row's whole change costs otherwise.
class TBoundParams {
 public:
  /// Starts a run with `Count` parameters; another count than the last
  /// run's forgets every binding.
  void Begin(std::size_t Count);
  /// Binds column `Column`'s value in row image `Image` as input parameter
  /// `Number`, in the C type the column is fetched in, copying it into the
  /// parameter's kept area. Raises `EODBCError` on failure, and for a value
  /// the image holds only cut.
  void BindImageValue(SQLHSTMT Statement, SQLUSMALLINT Number, const TRowLayout& Layout, int Column,
                      const unsigned char* Image);
  /// The indicator of parameter `Number`, for a value the caller binds
  /// itself (a long value); its binding is forgotten, so the next run binds
  /// the parameter again.
  SQLLEN& BindElsewhere(SQLUSMALLINT Number);

 private:
  struct TSlot {
    std::vector<unsigned char> Value;
    SQLSMALLINT CType = 0;
    SQLSMALLINT SqlType = 0;
    SQLULEN ColumnSize = 0;
    SQLSMALLINT Digits = 0;
    SQLLEN BufferLength = 0;
    // Bound: the statement holds this slot's area and indicator with the
    // values above.
    bool Bound = false;
  };
  std::vector<TSlot> FSlots;
  // One per parameter; their addresses stay bound, so the vector is only
  // resized by `Begin`, which forgets the bindings.
  std::vector<SQLLEN> FIndicators;
};

/// The indicator a bound column takes for its value in `Image` when the row
/// is sent through the cursor: `SQL_NULL_DATA`, the value's length, or
/// `SQL_COLUMN_IGNORE` for a value the data area holds only cut.
SQLLEN ImageIndicator(const TRowLayout& Layout, int Column, const unsigned char* Image);

/// Whether column `Column` is written by the engine's statements: it is
/// updatable and neither long nor untyped.
bool IsIncluded(const TRowLayout& Layout, int Column);

}  // namespace zephrin::row_statements
