// The ODBC call recorder: definitions of the SQL... functions that forward
// to the driver manager, record the calls and change chosen answers.
//
// How the definitions take effect: this object file is a member of the
// static test support library. The linker pulls it into a test program as
// soon as any object of the program (library code or the test support's own
// plain ODBC code) leaves one of the functions defined here undefined; from
// then on every call of the program's objects to any of these functions
// binds to the definitions here, and the driver manager's function is found
// with dlsym(RTLD_NEXT), i.e. in the objects loaded after the program.
// When every ODBC reference of a program binds here, a linker that links
// "as needed" drops the driver manager from the program's needed libraries;
// the recorder then loads it itself (libodbc.so.2) before main.
// When the driver manager is a needed library, the program exports these
// definitions and the driver manager's calls of its own entry points (it
// makes some through its procedure linkage table) land here too, from inside
// a call already under way on the same thread; they pass straight through.
#include "OdbcRecorder.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace zephrin::test {
namespace {

// ---------------------------------------------------------------------------
// Finding the driver manager's functions

void* FindReal(const char* name) {
  // RTLD_NEXT searches the objects loaded after this one, so the lookup skips the definition of
  // the same name in this program. An ordinary lookup could return the recorder's own function,
  // which would then call itself without end.
  void* p = dlsym(RTLD_NEXT, name);
  if (p == nullptr) {
    // The program was linked without a direct dependency on the driver
    // manager (every reference bound here); load it ourselves.
    static void* const dm = [] {
      // The versioned library name is tried first and the plain name second. The handle is kept in
      // a static and not closed, because the function pointers taken from it are used until the
      // program ends.
      void* h = dlopen("libodbc.so.2", RTLD_NOW | RTLD_GLOBAL);
      return h != nullptr ? h : dlopen("libodbc.so", RTLD_NOW | RTLD_GLOBAL);
    }();
    if (dm != nullptr) p = dlsym(dm, name);
  }
  if (p == nullptr) {
    // Without the real function there is nothing to forward to, so the program stops here with the
    // name instead of jumping through a null pointer later.
    std::fprintf(stderr, "ODBC call recorder: the driver manager has no function %s\n", name);
    std::abort();
  }
  return p;
}

template <class Fn>
Fn Resolve(const char* name) {
  // The cast gives the untyped symbol the type of the declared function. Nothing checks that they
  // match, so Fn should come from decltype of that same function, as ZR_REAL does.
  return reinterpret_cast<Fn>(FindReal(name));
}

// ---------------------------------------------------------------------------
// State

std::atomic<bool> gArmed{false};
// Calls under way on this thread (the driver manager's calls into its own
// entry points pass through).
thread_local int tDepth = 0;

// A fixed answer for one SQLGetInfo type. `text` counts when the width is 0, `value` otherwise;
// the width also decides how many bytes are written into the caller's buffer.
struct InfoAnswer {
  int width;  // 2, 4, or 0 for text
  SQLUINTEGER value;
  std::string text;
};

// `seen` counts the calls that matched both the function name and the rule's condition since the
// rule was added, not all calls of the function.
struct Rule {
  OdbcInjection injection;
  int seen = 0;
};

// Diagnostic records handed out for a handle instead of the driver
// manager's.
struct PostedDiagnostics {
  // The code handed out when the caller asks for SQL_DIAG_RETURNCODE, so that it agrees with what
  // the changed call returned.
  SQLRETURN rc;
  std::vector<OdbcDiagnostic> records;
};

// Everything the recorder shares between threads, guarded by `mutex`. The mutex is recursive
// because a rule's condition runs while a Step holds it, and may call recorder functions such as
// HandleName that lock it again on the same thread.
struct State {
  std::recursive_mutex mutex;
  std::vector<OdbcCall> log;
  std::vector<Rule> rules;
  std::map<SQLUSMALLINT, InfoAnswer> infos;
  std::map<SQLHANDLE, PostedDiagnostics> diagnostics;
  std::map<SQLHANDLE, std::string> names;
  std::map<std::string, int> counters;
};

State& S() {
  static State* const s = new State();  // never destroyed: calls may come during exit
  return *s;
}

// True for the outermost ODBC call of a thread while the recorder is armed. Calls made from inside
// the driver manager see a depth above 0 and are forwarded without a log entry, so one call of the
// program gives one line.
bool Recording() { return gArmed.load(std::memory_order_acquire) && tDepth == 0; }

// ---------------------------------------------------------------------------
// Text of arguments

struct Named {
  long value;
  const char* name;
};
// The # operator takes the constant's name as it is written, before macro expansion, so
// ZN(SQL_NTS) pairs the value of SQL_NTS with the text "SQL_NTS".
#define ZN(x) \
  Named { static_cast<long>(x), #x }

// The first entry with the value wins, so constants that share a value must not meet in one table
// unless the first name is the one wanted. A value with no entry is shown as its number, so an
// unlisted constant still leaves a usable log line.
std::string NameOf(std::initializer_list<Named> table, long value) {
  for (const Named& n : table)
    if (n.value == value) return n.name;
  return std::to_string(value);
}

std::string RcName(SQLRETURN rc) {
  return NameOf({ZN(SQL_SUCCESS), ZN(SQL_SUCCESS_WITH_INFO), ZN(SQL_ERROR), ZN(SQL_INVALID_HANDLE), ZN(SQL_NO_DATA),
                 ZN(SQL_NEED_DATA), ZN(SQL_STILL_EXECUTING), ZN(SQL_PARAM_DATA_AVAILABLE)},
                rc);
}

std::string HandleTypeName(SQLSMALLINT type) {
  return NameOf({ZN(SQL_HANDLE_ENV), ZN(SQL_HANDLE_DBC), ZN(SQL_HANDLE_STMT), ZN(SQL_HANDLE_DESC)}, type);
}

const char* HandlePrefix(SQLSMALLINT type) {
  switch (type) {
    case SQL_HANDLE_ENV: return "env";
    case SQL_HANDLE_DBC: return "dbc";
    case SQL_HANDLE_STMT: return "stmt";
    case SQL_HANDLE_DESC: return "desc";
    default: return "handle";
  }
}

// The recorder's name of `h`, naming it now if it has none. Caller holds
// the lock.
std::string H(SQLSMALLINT type, SQLHANDLE h) {
  // Names are made from the prefix and a counter of its own for each prefix: the first two
  // statements become stmt1 and stmt2, the first connection dbc1. The counter does not go back
  // when a handle is freed, so a number is not used twice between two Start calls.
  if (h == SQL_NULL_HANDLE) return "null";
  State& s = S();
  auto it = s.names.find(h);
  if (it != s.names.end()) return it->second;
  const char* prefix = HandlePrefix(type);
  std::string name = prefix + std::to_string(++s.counters[prefix]);
  s.names.emplace(h, name);
  return name;
}

// Follows the ODBC way of passing texts: SQL_NTS means the text ends at its zero byte, any other
// length is a count of bytes. With length 6, "SELECT 1" is logged as "SELECT". Other negative
// lengths are shown as numbers and the text is not read at all.
std::string Quote(const SQLCHAR* text, long length) {
  if (text == nullptr) return "null";
  const char* p = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return "\"" + std::string(p) + "\"";
  if (length < 0) return "<length " + std::to_string(length) + ">";
  return "\"" + std::string(p, static_cast<std::size_t>(length)) + "\"";
}

// A text that the callee wrote into `buffer` of `size` bytes: up to the
// first zero byte inside the buffer.
std::string Written(const void* buffer, long size) {
  // With no buffer the result is empty and OdbcCall::Text leaves out the arrow; an empty text in a
  // real buffer gives a pair of quotes instead, so the two can be told apart in the log.
  if (buffer == nullptr || size <= 0) return "";
  const char* p = static_cast<const char*>(buffer);
  // The search stays inside the buffer, because a callee that filled it completely may have left
  // no zero byte. The bytes "abc" and a zero in a buffer of 8 give "abc"; without a zero all 8
  // bytes are taken.
  const void* end = std::memchr(p, 0, static_cast<std::size_t>(size));
  const std::size_t n =
      end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : static_cast<std::size_t>(size);
  return "\"" + std::string(p, n) + "\"";
}

// A connection string with the values of PWD and PASSWORD replaced by ***.
std::string MaskConnectionString(std::string_view in) {
  // Walks over the key=value pairs and copies each one, apart from the values to be hidden.
  // "DSN=x;pwd={a;b};UID=u" comes out as "DSN=x;pwd=***;UID=u".
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const std::size_t eq = in.find('=', i);
    // A rest without an equals sign holds no further pair and is copied as it stands.
    if (eq == std::string_view::npos) {
      out.append(in.substr(i));
      break;
    }
    std::string key(in.substr(i, eq - i));
    std::size_t end = eq + 1;
    while (end < in.size() && in[end] == ' ') ++end;
    // A value in braces may contain semicolons. The search for the end of the pair therefore
    // starts behind the closing brace; otherwise {a;b} would end at the first semicolon and the
    // part "b}" would reach the log. With no closing brace the whole rest counts as the value.
    if (end < in.size() && in[end] == '{') {
      const std::size_t close = in.find('}', end);
      end = close == std::string_view::npos ? in.size() : close + 1;
    }
    end = in.find(';', end);
    if (end == std::string_view::npos) end = in.size();
    // Keys are compared in upper case and without blanks, so " Pwd " is masked too. The output
    // keeps the key as the caller wrote it.
    std::string upper;
    for (char c : key)
      if (c != ' ') upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    out.append(key).append("=");
    if (upper == "PWD" || upper == "PASSWORD")
      out.append("***");
    else
      out.append(in.substr(eq + 1, end - eq - 1));
    // The semicolon is written only if the input had one, so a string without a final semicolon
    // does not gain one. Moving to end + 1 then steps over it, or past the end of the input, which
    // ends the loop.
    if (end < in.size()) out.append(";");
    i = end + 1;
  }
  return out;
}

std::string Number(long v) { return std::to_string(v); }

// Lengths and indicators share one argument in ODBC, with negative values for special meanings.
// Those are named, so -1 reads SQL_NULL_DATA, while an ordinary length such as 20 stays a number.
std::string LengthText(SQLLEN v) {
  return NameOf({ZN(SQL_NTS), ZN(SQL_NULL_DATA), ZN(SQL_DEFAULT_PARAM), ZN(SQL_DATA_AT_EXEC), ZN(SQL_NO_TOTAL)},
                static_cast<long>(v));
}

std::string EnvAttrName(SQLINTEGER a) {
  return NameOf(
      {ZN(SQL_ATTR_ODBC_VERSION), ZN(SQL_ATTR_CONNECTION_POOLING), ZN(SQL_ATTR_CP_MATCH), ZN(SQL_ATTR_OUTPUT_NTS)}, a);
}

std::string ConnAttrName(SQLINTEGER a) {
  return NameOf(
      {ZN(SQL_ATTR_ACCESS_MODE), ZN(SQL_ATTR_AUTOCOMMIT), ZN(SQL_ATTR_LOGIN_TIMEOUT), ZN(SQL_ATTR_TRACE),
       ZN(SQL_ATTR_TRACEFILE), ZN(SQL_ATTR_TRANSLATE_LIB), ZN(SQL_ATTR_TRANSLATE_OPTION), ZN(SQL_ATTR_TXN_ISOLATION),
       ZN(SQL_ATTR_CURRENT_CATALOG), ZN(SQL_ATTR_ODBC_CURSORS), ZN(SQL_ATTR_QUIET_MODE), ZN(SQL_ATTR_PACKET_SIZE),
       ZN(SQL_ATTR_CONNECTION_TIMEOUT), ZN(SQL_ATTR_CONNECTION_DEAD), ZN(SQL_ATTR_AUTO_IPD), ZN(SQL_ATTR_METADATA_ID)},
      a);
}

// Decides whether an attribute's value argument is read as a text or shown as an integer. An
// integer attribute listed here would have its value followed as an address, and a text attribute
// left out would be logged as an address that differs from run to run.
bool ConnAttrIsText(SQLINTEGER a) {
  return a == SQL_ATTR_TRACEFILE || a == SQL_ATTR_TRANSLATE_LIB || a == SQL_ATTR_CURRENT_CATALOG;
}

std::string StmtAttrName(SQLINTEGER a) {
  return NameOf({ZN(SQL_ATTR_QUERY_TIMEOUT),
                 ZN(SQL_ATTR_MAX_ROWS),
                 ZN(SQL_ATTR_NOSCAN),
                 ZN(SQL_ATTR_MAX_LENGTH),
                 ZN(SQL_ATTR_ASYNC_ENABLE),
                 ZN(SQL_ATTR_ROW_BIND_TYPE),
                 ZN(SQL_ATTR_CURSOR_TYPE),
                 ZN(SQL_ATTR_CONCURRENCY),
                 ZN(SQL_ATTR_KEYSET_SIZE),
                 ZN(SQL_ROWSET_SIZE),
                 ZN(SQL_ATTR_SIMULATE_CURSOR),
                 ZN(SQL_ATTR_RETRIEVE_DATA),
                 ZN(SQL_ATTR_USE_BOOKMARKS),
                 ZN(SQL_GET_BOOKMARK),
                 ZN(SQL_ATTR_ROW_NUMBER),
                 ZN(SQL_ATTR_ENABLE_AUTO_IPD),
                 ZN(SQL_ATTR_FETCH_BOOKMARK_PTR),
                 ZN(SQL_ATTR_PARAM_BIND_OFFSET_PTR),
                 ZN(SQL_ATTR_PARAM_BIND_TYPE),
                 ZN(SQL_ATTR_PARAM_OPERATION_PTR),
                 ZN(SQL_ATTR_PARAM_STATUS_PTR),
                 ZN(SQL_ATTR_PARAMS_PROCESSED_PTR),
                 ZN(SQL_ATTR_PARAMSET_SIZE),
                 ZN(SQL_ATTR_ROW_BIND_OFFSET_PTR),
                 ZN(SQL_ATTR_ROW_OPERATION_PTR),
                 ZN(SQL_ATTR_ROW_STATUS_PTR),
                 ZN(SQL_ATTR_ROWS_FETCHED_PTR),
                 ZN(SQL_ATTR_ROW_ARRAY_SIZE),
                 ZN(SQL_ATTR_APP_ROW_DESC),
                 ZN(SQL_ATTR_APP_PARAM_DESC),
                 ZN(SQL_ATTR_IMP_ROW_DESC),
                 ZN(SQL_ATTR_IMP_PARAM_DESC),
                 ZN(SQL_ATTR_CURSOR_SCROLLABLE),
                 ZN(SQL_ATTR_CURSOR_SENSITIVITY),
                 ZN(SQL_ATTR_METADATA_ID)},
                a);
}

// These attributes hold addresses or descriptor handles, whose values change from run to run. They
// are logged as "<pointer>" or "null", so that log lines can be compared with fixed texts.
bool StmtAttrIsPointer(SQLINTEGER a) {
  switch (a) {
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
    case SQL_ATTR_PARAM_OPERATION_PTR:
    case SQL_ATTR_PARAM_STATUS_PTR:
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
    case SQL_ATTR_ROW_OPERATION_PTR:
    case SQL_ATTR_ROW_STATUS_PTR:
    case SQL_ATTR_ROWS_FETCHED_PTR:
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC: return true;
    default: return false;
  }
}

// For integer attributes ODBC passes the number itself in the pointer argument, so it is converted
// and not followed.
std::string IntegerValue(SQLPOINTER v) { return Number(static_cast<long>(reinterpret_cast<SQLLEN>(v))); }

std::string PointerValue(SQLPOINTER v) { return v == nullptr ? "null" : "<pointer>"; }

std::string InfoName(SQLUSMALLINT t) {
  return NameOf({ZN(SQL_MAX_DRIVER_CONNECTIONS),
                 ZN(SQL_MAX_CONCURRENT_ACTIVITIES),
                 ZN(SQL_DATA_SOURCE_NAME),
                 ZN(SQL_DRIVER_NAME),
                 ZN(SQL_DRIVER_VER),
                 ZN(SQL_FETCH_DIRECTION),
                 ZN(SQL_ODBC_VER),
                 ZN(SQL_ROW_UPDATES),
                 ZN(SQL_SERVER_NAME),
                 ZN(SQL_SEARCH_PATTERN_ESCAPE),
                 ZN(SQL_DATABASE_NAME),
                 ZN(SQL_DBMS_NAME),
                 ZN(SQL_DBMS_VER),
                 ZN(SQL_ACCESSIBLE_TABLES),
                 ZN(SQL_ACCESSIBLE_PROCEDURES),
                 ZN(SQL_PROCEDURES),
                 ZN(SQL_CONCAT_NULL_BEHAVIOR),
                 ZN(SQL_CURSOR_COMMIT_BEHAVIOR),
                 ZN(SQL_CURSOR_ROLLBACK_BEHAVIOR),
                 ZN(SQL_DATA_SOURCE_READ_ONLY),
                 ZN(SQL_DEFAULT_TXN_ISOLATION),
                 ZN(SQL_IDENTIFIER_CASE),
                 ZN(SQL_IDENTIFIER_QUOTE_CHAR),
                 ZN(SQL_MAX_COLUMN_NAME_LEN),
                 ZN(SQL_MAX_CURSOR_NAME_LEN),
                 ZN(SQL_MAX_SCHEMA_NAME_LEN),
                 ZN(SQL_MAX_CATALOG_NAME_LEN),
                 ZN(SQL_MAX_TABLE_NAME_LEN),
                 ZN(SQL_SCROLL_CONCURRENCY),
                 ZN(SQL_TXN_CAPABLE),
                 ZN(SQL_USER_NAME),
                 ZN(SQL_TXN_ISOLATION_OPTION),
                 ZN(SQL_INTEGRITY),
                 ZN(SQL_GETDATA_EXTENSIONS),
                 ZN(SQL_SCROLL_OPTIONS),
                 ZN(SQL_POS_OPERATIONS),
                 ZN(SQL_POSITIONED_STATEMENTS),
                 ZN(SQL_BOOKMARK_PERSISTENCE),
                 ZN(SQL_STATIC_SENSITIVITY),
                 ZN(SQL_LOCK_TYPES),
                 ZN(SQL_DRIVER_ODBC_VER),
                 ZN(SQL_MULT_RESULT_SETS),
                 ZN(SQL_CATALOG_NAME_SEPARATOR),
                 ZN(SQL_SCHEMA_TERM),
                 ZN(SQL_CATALOG_TERM),
                 ZN(SQL_TABLE_TERM),
                 ZN(SQL_PROCEDURE_TERM),
                 ZN(SQL_DYNAMIC_CURSOR_ATTRIBUTES1),
                 ZN(SQL_DYNAMIC_CURSOR_ATTRIBUTES2),
                 ZN(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1),
                 ZN(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2),
                 ZN(SQL_KEYSET_CURSOR_ATTRIBUTES1),
                 ZN(SQL_KEYSET_CURSOR_ATTRIBUTES2),
                 ZN(SQL_STATIC_CURSOR_ATTRIBUTES1),
                 ZN(SQL_STATIC_CURSOR_ATTRIBUTES2),
                 ZN(SQL_ODBC_INTERFACE_CONFORMANCE),
                 ZN(SQL_SQL_CONFORMANCE),
                 ZN(SQL_ACTIVE_ENVIRONMENTS),
                 ZN(SQL_MAX_IDENTIFIER_LEN),
                 ZN(SQL_CATALOG_NAME)},
                t);
}

// Information types answered with a text. A type missing here would have the first bytes of its
// text logged as a number, so a new text type has to be added to this list as well as to InfoName.
bool InfoIsText(SQLUSMALLINT t) {
  switch (t) {
    case SQL_DATA_SOURCE_NAME:
    case SQL_DRIVER_NAME:
    case SQL_DRIVER_VER:
    case SQL_ODBC_VER:
    case SQL_ROW_UPDATES:
    case SQL_SERVER_NAME:
    case SQL_SEARCH_PATTERN_ESCAPE:
    case SQL_DATABASE_NAME:
    case SQL_DBMS_NAME:
    case SQL_DBMS_VER:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_PROCEDURES:
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_IDENTIFIER_QUOTE_CHAR:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_OUTER_JOINS:
    case SQL_SCHEMA_TERM:
    case SQL_PROCEDURE_TERM:
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_TABLE_TERM:
    case SQL_USER_NAME:
    case SQL_INTEGRITY:
    case SQL_DRIVER_ODBC_VER:
    case SQL_COLUMN_ALIAS:
    case SQL_KEYWORDS:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_SPECIAL_CHARACTERS:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_XOPEN_CLI_YEAR:
    case SQL_DESCRIBE_PARAMETER:
    case SQL_CATALOG_NAME:
    case SQL_COLLATION_SEQ: return true;
    default: return false;
  }
}

// Information types answered with a 16-bit number. Their upper two bytes are not written by the
// driver, so reading them as 32 bits would mix in whatever the caller's buffer held before.
bool InfoIsSmall(SQLUSMALLINT t) {
  switch (t) {
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_ODBC_API_CONFORMANCE:
    case SQL_ODBC_SQL_CONFORMANCE:
    case SQL_CONCAT_NULL_BEHAVIOR:
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
    case SQL_IDENTIFIER_CASE:
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_TXN_CAPABLE:
    case SQL_CORRELATION_NAME:
    case SQL_NON_NULLABLE_COLUMNS:
    case SQL_FILE_USAGE:
    case SQL_NULL_COLLATION:
    case SQL_GROUP_BY:
    case SQL_QUOTED_IDENTIFIER_CASE:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_TABLES_IN_SELECT:
    case SQL_MAX_USER_NAME_LEN:
    case SQL_CATALOG_LOCATION:
    case SQL_ACTIVE_ENVIRONMENTS:
    case SQL_MAX_IDENTIFIER_LEN: return true;
    default: return false;
  }
}

std::string InfoValueText(SQLUSMALLINT type, const void* value, SQLSMALLINT bufferLength) {
  if (value == nullptr) return "";
  if (InfoIsText(type)) return Written(value, bufferLength);
  // A buffer length of 2 also marks a 16-bit answer, which covers types absent from the list when
  // the caller states the size. Everything else is read as 32 bits. The copy by memcpy avoids any
  // demand on the buffer's alignment.
  if (InfoIsSmall(type) || bufferLength == 2) {
    SQLUSMALLINT v;
    std::memcpy(&v, value, sizeof v);
    return Number(v);
  }
  SQLUINTEGER v;
  std::memcpy(&v, value, sizeof v);
  return Number(static_cast<long>(v));
}

std::string DiagFieldName(SQLSMALLINT f) {
  return NameOf(
      {ZN(SQL_DIAG_RETURNCODE), ZN(SQL_DIAG_NUMBER), ZN(SQL_DIAG_ROW_COUNT), ZN(SQL_DIAG_SQLSTATE), ZN(SQL_DIAG_NATIVE),
       ZN(SQL_DIAG_MESSAGE_TEXT), ZN(SQL_DIAG_DYNAMIC_FUNCTION), ZN(SQL_DIAG_CLASS_ORIGIN),
       ZN(SQL_DIAG_SUBCLASS_ORIGIN), ZN(SQL_DIAG_CONNECTION_NAME), ZN(SQL_DIAG_SERVER_NAME),
       ZN(SQL_DIAG_CURSOR_ROW_COUNT), ZN(SQL_DIAG_ROW_NUMBER), ZN(SQL_DIAG_COLUMN_NUMBER)},
      f);
}

std::string CTypeName(SQLSMALLINT t) {
  // The date and time types appear both with their ODBC 2 codes and with their ODBC 3 codes
  // (SQL_C_DATE and SQL_C_TYPE_DATE, for example), so the log shows which of the two the program
  // asked for.
  return NameOf(
      {ZN(SQL_C_CHAR),      ZN(SQL_C_LONG),      ZN(SQL_C_SHORT),          ZN(SQL_C_FLOAT),    ZN(SQL_C_DOUBLE),
       ZN(SQL_C_NUMERIC),   ZN(SQL_C_DEFAULT),   ZN(SQL_C_DATE),           ZN(SQL_C_TIME),     ZN(SQL_C_TIMESTAMP),
       ZN(SQL_C_TYPE_DATE), ZN(SQL_C_TYPE_TIME), ZN(SQL_C_TYPE_TIMESTAMP), ZN(SQL_C_BINARY),   ZN(SQL_C_BIT),
       ZN(SQL_C_SBIGINT),   ZN(SQL_C_UBIGINT),   ZN(SQL_C_TINYINT),        ZN(SQL_C_SLONG),    ZN(SQL_C_SSHORT),
       ZN(SQL_C_STINYINT),  ZN(SQL_C_ULONG),     ZN(SQL_C_USHORT),         ZN(SQL_C_UTINYINT), ZN(SQL_C_WCHAR),
       ZN(SQL_C_GUID)},
      t);
}

std::string SqlTypeName(SQLSMALLINT t) {
  return NameOf({ZN(SQL_UNKNOWN_TYPE),   ZN(SQL_CHAR),        ZN(SQL_NUMERIC), ZN(SQL_DECIMAL),   ZN(SQL_INTEGER),
                 ZN(SQL_SMALLINT),       ZN(SQL_FLOAT),       ZN(SQL_REAL),    ZN(SQL_DOUBLE),    ZN(SQL_DATETIME),
                 ZN(SQL_TIME),           ZN(SQL_TIMESTAMP),   ZN(SQL_VARCHAR), ZN(SQL_TYPE_DATE), ZN(SQL_TYPE_TIME),
                 ZN(SQL_TYPE_TIMESTAMP), ZN(SQL_LONGVARCHAR), ZN(SQL_BINARY),  ZN(SQL_VARBINARY), ZN(SQL_LONGVARBINARY),
                 ZN(SQL_BIGINT),         ZN(SQL_TINYINT),     ZN(SQL_BIT),     ZN(SQL_WCHAR),     ZN(SQL_WVARCHAR),
                 ZN(SQL_WLONGVARCHAR),   ZN(SQL_GUID)},
                t);
}

std::string ColFieldName(SQLUSMALLINT f) {
  // Length, precision and scale have different codes in ODBC 2 (SQL_COLUMN_...) and ODBC 3
  // (SQL_DESC_...). Both are listed, and a test can tell which one was asked for.
  return NameOf({ZN(SQL_COLUMN_COUNT),
                 ZN(SQL_COLUMN_NAME),
                 ZN(SQL_DESC_CONCISE_TYPE),
                 ZN(SQL_COLUMN_LENGTH),
                 ZN(SQL_COLUMN_PRECISION),
                 ZN(SQL_COLUMN_SCALE),
                 ZN(SQL_DESC_DISPLAY_SIZE),
                 ZN(SQL_COLUMN_NULLABLE),
                 ZN(SQL_DESC_UNSIGNED),
                 ZN(SQL_DESC_FIXED_PREC_SCALE),
                 ZN(SQL_DESC_UPDATABLE),
                 ZN(SQL_DESC_AUTO_UNIQUE_VALUE),
                 ZN(SQL_DESC_CASE_SENSITIVE),
                 ZN(SQL_DESC_SEARCHABLE),
                 ZN(SQL_DESC_TYPE_NAME),
                 ZN(SQL_DESC_TABLE_NAME),
                 ZN(SQL_DESC_SCHEMA_NAME),
                 ZN(SQL_DESC_CATALOG_NAME),
                 ZN(SQL_DESC_LABEL),
                 ZN(SQL_DESC_BASE_COLUMN_NAME),
                 ZN(SQL_DESC_BASE_TABLE_NAME),
                 ZN(SQL_DESC_LITERAL_PREFIX),
                 ZN(SQL_DESC_LITERAL_SUFFIX),
                 ZN(SQL_DESC_LOCAL_TYPE_NAME),
                 ZN(SQL_DESC_NUM_PREC_RADIX),
                 ZN(SQL_DESC_COUNT),
                 ZN(SQL_DESC_TYPE),
                 ZN(SQL_DESC_LENGTH),
                 ZN(SQL_DESC_PRECISION),
                 ZN(SQL_DESC_SCALE),
                 ZN(SQL_DESC_NULLABLE),
                 ZN(SQL_DESC_NAME),
                 ZN(SQL_DESC_UNNAMED),
                 ZN(SQL_DESC_OCTET_LENGTH)},
                f);
}

// SQLColAttribute returns texts and numbers through different arguments; this list decides which
// of the two is read for the log.
bool ColFieldIsText(SQLUSMALLINT f) {
  switch (f) {
    case SQL_COLUMN_NAME:
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_NAME: return true;
    default: return false;
  }
}

std::string OrientationName(SQLSMALLINT o) {
  return NameOf(
      {ZN(SQL_FETCH_NEXT), ZN(SQL_FETCH_FIRST), ZN(SQL_FETCH_LAST), ZN(SQL_FETCH_PRIOR), ZN(SQL_FETCH_ABSOLUTE),
       ZN(SQL_FETCH_RELATIVE), ZN(SQL_FETCH_BOOKMARK), ZN(SQL_FETCH_FIRST_USER), ZN(SQL_FETCH_FIRST_SYSTEM)},
      o);
}

// ---------------------------------------------------------------------------
// One intercepted call

// Marks a call to the driver manager under way on this thread.
class Nested {
 public:
  // The depth goes up for as long as the object lives and comes down on every way out of the
  // block. If it stayed raised, Recording() would be false for the rest of the thread and its
  // later calls would be missing from the log.
  Nested() { ++tDepth; }
  ~Nested() { --tDepth; }
  Nested(const Nested&) = delete;
  Nested& operator=(const Nested&) = delete;
};

// The life of one recorded call: its arguments are described, the rules
// decide whether the driver manager is asked, and the outcome is logged.
class Step {
 public:
  // `subject` is the handle the call reports its diagnostics on.
  Step(const char* name, SQLHANDLE subject, bool readsDiagnostics = false)
      : FLock(S().mutex), FSubject(subject), FReadsDiagnostics(readsDiagnostics) {
    // The lock was taken by the initialisers above, so the arguments that follow can be described
    // with H(), which reads and changes the table of names. It stays held until Begin or Answered
    // releases it.
    FCall.name = name;
  }

  // Arguments are logged in the order of these calls. They have to be added before Begin, because
  // the conditions of the rules look at them there.
  Step& Arg(std::string text) {
    FCall.args.push_back(std::move(text));
    return *this;
  }
  void Result(std::string text) { FCall.result = std::move(text); }

  // Applies the rules; true when the driver manager is to be called. The
  // lock is released for the call.
  bool Begin() {
    State& s = S();
    // As in ODBC, a new call on a handle discards the diagnostics of the call before it. The two
    // functions that read diagnostics are excepted; otherwise asking for the first record would
    // remove the second.
    if (!FReadsDiagnostics) s.diagnostics.erase(FSubject);
    for (auto it = s.rules.begin(); it != s.rules.end();) {
      OdbcInjection& r = it->injection;
      // The condition sees the name and arguments of the call but not its outcome, which does not
      // exist yet. It runs inside this loop with the lock held, so it must not add or clear rules:
      // that would invalidate the iterator.
      if (r.function != FCall.name || (r.when && !r.when(FCall))) {
        ++it;
        continue;
      }
      // Each matching rule counts the call, even when an earlier rule already decides it. The
      // position in the list settles which rule applies: the one injected first.
      ++it->seen;
      // With nth 0 a rule applies to every matching call and stays in force. With nth 3 the first
      // two matching calls just raise `seen` to 1 and 2, and the third one gets the rule.
      if (!FRule && (r.nth == 0 || it->seen == r.nth)) {
        // A copy is kept, since the rule may be erased right below and other threads may change
        // the list once the lock is released.
        FRule = r;
        if (r.nth != 0) {
          // A rule for one particular call is used up here. erase returns the next rule, so the
          // loop goes on without stepping forward again.
          it = s.rules.erase(it);
          continue;
        }
      }
      ++it;
    }
    bool real = true;
    if (FRule) {
      // With RealCall::Auto the wanted code decides: for a success code the driver manager is
      // still called, so the caller's buffers are filled, and for any other code, SQL_NO_DATA
      // included, it is not. Make and Skip settle the matter whatever the code.
      const bool success = FRule->rc == SQL_SUCCESS || FRule->rc == SQL_SUCCESS_WITH_INFO;
      real = FRule->real == RealCall::Make || (FRule->real == RealCall::Auto && success);
    }
    // "Injected" means that the driver manager was not called. A rule that lets the call through
    // and changes just its code does not set this mark.
    FCall.injected = !real;
    // Released so that a slow or blocking driver call does not hold up the recorded calls of other
    // threads.
    FLock.unlock();
    return real;
  }

  // Logs the call and returns its code: the rule's when one applied.
  SQLRETURN Finish(SQLRETURN rc) {
    // Callers come here with or without the lock: Forward has released it, while ForwardAndSettle
    // and SQLAllocHandle have taken it again.
    if (!FLock.owns_lock()) FLock.lock();
    if (FRule) {
      // The rule's code replaces the one from the driver manager even when the real call was made,
      // so this is also the code that the caller sees.
      rc = FRule->rc;
      // A rule that fails a call without giving diagnostics still posts an empty list. The caller
      // then gets SQL_NO_DATA for record 1, and not some record of the driver manager that has
      // nothing to do with this failure.
      if (rc != SQL_SUCCESS || !FRule->diagnostics.empty())
        S().diagnostics[FSubject] = PostedDiagnostics{rc, FRule->diagnostics};
    }
    FCall.rc = rc;
    // Calls are logged when they finish. With several threads the log is therefore in the order of
    // completion, not of start. The call is moved out, so Finish ends the use of this Step.
    S().log.push_back(std::move(FCall));
    return rc;
  }

  // Asks the driver manager through `call` unless a rule answers in its
  // place; after a real call `describe(rc)` records what it handed back.
  // Logs the call and returns its code.
  template <class Call, class Describe>
  SQLRETURN Forward(const Call& call, const Describe& describe) {
    // Remains the value passed to Finish when the real call is skipped; the rule that caused the
    // skip then puts its own code in its place.
    SQLRETURN rc = SQL_SUCCESS;
    if (Begin()) {
      Nested n;
      rc = call();
      // `describe` gets the driver manager's own code, before a rule replaces it. It runs without
      // the lock, so it may read the caller's buffers and set the result but must not touch the
      // shared state.
      describe(rc);
    }
    return Finish(rc);
  }
  template <class Call>
  SQLRETURN Forward(const Call& call) {
    return Forward(call, [](SQLRETURN) {});
  }

  // As Forward; when the driver manager was called and answered SQL_SUCCESS,
  // `settle()` then updates the recorder's state, under its lock, before the
  // call is logged.
  template <class Call, class Settle>
  SQLRETURN ForwardAndSettle(const Call& call, const Settle& settle) {
    SQLRETURN rc = SQL_SUCCESS;
    const bool made = Begin();
    if (made) {
      Nested n;
      rc = call();
    }
    // The lock is taken before `settle`, which changes the shared tables, and is kept until the
    // call is logged.
    FLock.lock();
    // Nothing is settled after a skipped or failed call: a handle that was not really freed has to
    // keep its name.
    if (made && rc == SQL_SUCCESS) settle();
    return Finish(rc);
  }

  // Skips the driver manager without a rule (answers given by the recorder).
  void Answered() {
    // Takes the place of Begin: the rules are neither applied nor counted for such a call, and
    // diagnostics posted on the handle stay.
    FCall.injected = true;
    FLock.unlock();
  }

  // For SQLAllocHandle, which has to take the lock again itself before it names the new handle.
  std::unique_lock<std::recursive_mutex>& Lock() { return FLock; }

 private:
  // Declared first and therefore initialised first, so the lock is held before any other member is
  // set up. If a Step is left early, its destructor releases whatever is still locked.
  std::unique_lock<std::recursive_mutex> FLock;
  SQLHANDLE FSubject;
  bool FReadsDiagnostics;
  OdbcCall FCall;
  // The rule that applies to this call, if any. Begin sets it and Finish carries it out.
  std::optional<OdbcInjection> FRule;
};

// Copies `text` into a buffer of `size` bytes as the driver manager would:
// cut to fit with a terminator; returns whether it was cut.
bool CopyOut(const std::string& text, SQLCHAR* buffer, long size) {
  // With nowhere to write, any text but an empty one counts as cut, so the callers report
  // SQL_SUCCESS_WITH_INFO.
  if (buffer == nullptr || size <= 0) return !text.empty();
  // One byte is kept for the terminator: "HY000" in a buffer of 4 becomes "HY0" and a zero byte,
  // and the function returns true.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n < text.size();
}

// The driver manager's functions, resolved once (thread-safe statics).
#define ZR_REAL(fn) static decltype(&::fn) const real = Resolve<decltype(&::fn)>(#fn)

// Checks before main that the driver manager offers every function defined
// here, so that a missing one stops the program at once with its name.
[[maybe_unused]] const bool kResolvedEarly = [] {
  // This list repeats the names of the functions defined further down. A function that is added
  // there needs its name here as well, or a missing symbol would show up only at its first call.
  for (const char* name :
       {"SQLAllocHandle",      "SQLFreeHandle",    "SQLSetEnvAttr",    "SQLGetEnvAttr",     "SQLSetConnectAttr",
        "SQLGetConnectAttr",   "SQLConnect",       "SQLDriverConnect", "SQLDisconnect",     "SQLGetInfo",
        "SQLGetFunctions",     "SQLEndTran",       "SQLGetDiagField",  "SQLGetDiagRec",     "SQLSetStmtAttr",
        "SQLGetStmtAttr",      "SQLSetCursorName", "SQLGetCursorName", "SQLPrepare",        "SQLExecute",
        "SQLExecDirect",       "SQLCloseCursor",   "SQLCancel",        "SQLRowCount",       "SQLFreeStmt",
        "SQLNumResultCols",    "SQLNumParams",     "SQLDescribeCol",   "SQLDescribeParam",  "SQLColAttribute",
        "SQLBindCol",          "SQLFetchScroll",   "SQLFetch",         "SQLGetData",        "SQLSetPos",
        "SQLBulkOperations",   "SQLParamData",     "SQLPutData",       "SQLBindParameter",  "SQLMoreResults",
        "SQLDataSources",      "SQLDrivers",       "SQLTables",        "SQLColumns",        "SQLProcedures",
        "SQLProcedureColumns", "SQLPrimaryKeys",   "SQLStatistics",    "SQLSpecialColumns", "SQLGetTypeInfo"})
    FindReal(name);
  return true;
}();

// A statement call with only the statement as argument.
template <class Fn>
SQLRETURN PlainStatementCall(const char* name, Fn real, SQLHSTMT h) {
  // Used for calls whose return code is the whole answer. Outside a recording the real function is
  // called directly, with no lock taken and nothing built.
  if (!Recording()) return real(h);
  Step s(name, h);
  s.Arg(H(SQL_HANDLE_STMT, h));
  return s.Forward([&] { return real(h); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The recorder's interface

std::string OdbcCall::Text() const {
  // Gives lines such as SQLFetch(stmt1) = SQL_NO_DATA, or SQLNumResultCols(stmt1) -> 3 =
  // SQL_SUCCESS when the call handed something back. Tests may compare these texts, so a change of
  // the format changes what they see.
  std::string t = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) t += ", ";
    t += args[i];
  }
  t += ")";
  if (!result.empty()) t += " -> " + result;
  t += " = " + RcName(rc);
  if (injected) t += " [injected]";
  return t;
}

// Begins with an empty state, names and counters included, so handle numbers start at 1 in each
// recording. A handle allocated earlier gets its name when a recorded call first uses it.
void OdbcRecorder::Start() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.log.clear();
  s.rules.clear();
  s.infos.clear();
  s.diagnostics.clear();
  s.names.clear();
  s.counters.clear();
  // Armed last, when the state of the previous recording is gone. The release store pairs with the
  // acquire load in Recording().
  gArmed.store(true, std::memory_order_release);
}

void OdbcRecorder::Stop() {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // New calls go straight to the driver manager from here on. The log and the names are kept, so a
  // test can stop first and look at the calls afterwards; Start is what clears them.
  gArmed.store(false, std::memory_order_release);
  s.rules.clear();
  s.infos.clear();
  s.diagnostics.clear();
}

bool OdbcRecorder::Armed() { return gArmed.load(std::memory_order_acquire); }

void OdbcRecorder::Clear() {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Empties the log alone. Rules, fixed answers, handle names and counters live on, so a test can
  // drop the calls of its preparation and still use the names given there.
  S().log.clear();
}

std::vector<OdbcCall> OdbcRecorder::Calls() {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // A copy, made under the lock, so the caller can go through it while other threads go on
  // recording.
  return S().log;
}

std::vector<OdbcCall> OdbcRecorder::Calls(const std::string& name) {
  std::vector<OdbcCall> out;
  // Calls() returns a copy that lives as long as the loop, so moving elements out of it leaves the
  // log untouched.
  for (auto& c : Calls())
    if (c.name == name) out.push_back(std::move(c));
  return out;
}

std::vector<std::string> OdbcRecorder::Lines() {
  std::vector<std::string> out;
  // Works on one copy of the log, and the texts are built after the lock has been released.
  for (const auto& c : Calls()) out.push_back(c.Text());
  return out;
}

std::vector<std::string> OdbcRecorder::Names() {
  std::vector<std::string> out;
  for (const auto& c : Calls()) out.push_back(c.name);
  return out;
}

void OdbcRecorder::Inject(OdbcInjection rule) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Added at the end, so rules injected earlier take precedence. The count starts at 0: calls made
  // before this point do not count towards nth.
  S().rules.push_back(Rule{std::move(rule), 0});
}

// Shorthand for a rule without a condition. RealCall::Skip keeps the driver manager out even when
// `rc` is a success code, which RealCall::Auto would let through.
void OdbcRecorder::Fail(const std::string& function, int nth, SQLRETURN rc, std::vector<OdbcDiagnostic> diagnostics) {
  OdbcInjection r;
  r.function = function;
  r.nth = nth;
  r.rc = rc;
  r.diagnostics = std::move(diagnostics);
  r.real = RealCall::Skip;
  Inject(std::move(r));
}

void OdbcRecorder::SetInfo(SQLUSMALLINT infoType, SQLUINTEGER value) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Width 4 writes a 32-bit number. Types that ODBC answers with 16 bits need SetInfoSmall, as
  // four bytes would run over the caller's two-byte variable. A later answer for the same type
  // replaces this one.
  S().infos[infoType] = InfoAnswer{4, value, ""};
}

void OdbcRecorder::SetInfoSmall(SQLUSMALLINT infoType, SQLUSMALLINT value) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  S().infos[infoType] = InfoAnswer{2, value, ""};
}

void OdbcRecorder::SetInfoText(SQLUSMALLINT infoType, std::string value) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Width 0 marks a text, for which the numeric value is ignored.
  S().infos[infoType] = InfoAnswer{0, 0, std::move(value)};
}

std::string OdbcRecorder::HandleName(SQLHANDLE handle) {
  std::lock_guard<std::recursive_mutex> lock(S().mutex);
  // Unlike H(), this only looks the name up. A handle that has appeared in no recorded call, or
  // that was freed, gives an empty text, and asking does not use up a number.
  auto it = S().names.find(handle);
  return it == S().names.end() ? "" : it->second;
}

}  // namespace zephrin::test

// ---------------------------------------------------------------------------
// The interposed functions. Their declarations come from <sql.h> and
// <sqlext.h>, which give them C linkage.

using namespace zephrin::test;

SQLRETURN SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle) {
  ZR_REAL(SQLAllocHandle);
  if (!Recording()) return real(HandleType, InputHandle, OutputHandle);
  // The parent is named by its own type: statements and descriptors come from a connection,
  // connections from an environment. An environment has no parent, and its null input handle is
  // logged as "null".
  const SQLSMALLINT parentType = HandleType == SQL_HANDLE_DBC   ? SQL_HANDLE_ENV
                                 : HandleType == SQL_HANDLE_ENV ? SQL_HANDLE_ENV
                                                                : SQL_HANDLE_DBC;
  Step s("SQLAllocHandle", InputHandle);
  s.Arg(HandleTypeName(HandleType)).Arg(H(parentType, InputHandle));
  // Starts as an error so that after a skipped call the test below does not take the output for a
  // new handle. Finish then puts in the rule's code.
  SQLRETURN rc = SQL_ERROR;
  if (s.Begin()) {
    Nested n;
    rc = real(HandleType, InputHandle, OutputHandle);
  } else if (OutputHandle != nullptr) {
    *OutputHandle = SQL_NULL_HANDLE;
  }
  // Begin released the lock; the table of names is changed below, so it is taken again and kept
  // until Finish has logged the call.
  s.Lock().lock();
  if (OutputHandle != nullptr && SQL_SUCCEEDED(rc) && *OutputHandle != SQL_NULL_HANDLE) {
    S().names.erase(*OutputHandle);  // a reused address is a new handle
    // The new handle is named at once, so numbers follow the order of allocation and not of first
    // use.
    s.Result(H(HandleType, *OutputHandle));
  }
  return s.Finish(rc);
}

SQLRETURN SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  ZR_REAL(SQLFreeHandle);
  const auto call = [&] { return real(HandleType, Handle); };
  if (!Recording()) return call();
  Step s("SQLFreeHandle", Handle);
  s.Arg(HandleTypeName(HandleType)).Arg(H(HandleType, Handle));
  // The name was put into the arguments before the call, so the log line still shows it although
  // the entry is removed here. An address that the driver manager hands out again then starts with
  // a new name and without old diagnostics.
  return s.ForwardAndSettle(call, [&] {
    S().names.erase(Handle);
    S().diagnostics.erase(Handle);
  });
}

SQLRETURN SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  ZR_REAL(SQLSetEnvAttr);
  const auto call = [&] { return real(EnvironmentHandle, Attribute, Value, StringLength); };
  if (!Recording()) return call();
  Step s("SQLSetEnvAttr", EnvironmentHandle);
  // The value is shown as a number, so setting the version attribute to 3 is logged as
  // SQL_ATTR_ODBC_VERSION, 3.
  s.Arg(H(SQL_HANDLE_ENV, EnvironmentHandle)).Arg(EnvAttrName(Attribute)).Arg(IntegerValue(Value));
  return s.Forward(call);
}

SQLRETURN SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
                        SQLINTEGER* StringLength) {
  ZR_REAL(SQLGetEnvAttr);
  const auto call = [&] { return real(EnvironmentHandle, Attribute, Value, BufferLength, StringLength); };
  if (!Recording()) return call();
  Step s("SQLGetEnvAttr", EnvironmentHandle);
  s.Arg(H(SQL_HANDLE_ENV, EnvironmentHandle)).Arg(EnvAttrName(Attribute));
  return s.Forward(call, [&](SQLRETURN rc) {
    // The output is read only after a success code, because a failed call may have left it unset.
    if (SQL_SUCCEEDED(rc) && Value != nullptr) {
      SQLUINTEGER v;
      std::memcpy(&v, Value, sizeof v);
      s.Result(std::to_string(v));
    }
  });
}

SQLRETURN SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  ZR_REAL(SQLSetConnectAttr);
  const auto call = [&] { return real(ConnectionHandle, Attribute, Value, StringLength); };
  if (!Recording()) return call();
  Step s("SQLSetConnectAttr", ConnectionHandle);
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle)).Arg(ConnAttrName(Attribute));
  // The same argument is a text pointer for some attributes and a plain number for the others;
  // ConnAttrIsText picks the reading.
  s.Arg(ConnAttrIsText(Attribute) ? Quote(static_cast<SQLCHAR*>(Value), StringLength) : IntegerValue(Value));
  return s.Forward(call);
}

SQLRETURN SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
                            SQLINTEGER* StringLength) {
  ZR_REAL(SQLGetConnectAttr);
  const auto call = [&] { return real(ConnectionHandle, Attribute, Value, BufferLength, StringLength); };
  if (!Recording()) return call();
  Step s("SQLGetConnectAttr", ConnectionHandle);
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle)).Arg(ConnAttrName(Attribute));
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc) && Value != nullptr) {
      // A text is taken from the whole buffer up to its zero byte, as the length argument is
      // optional and may be null.
      if (ConnAttrIsText(Attribute)) {
        s.Result(Written(Value, BufferLength));
      } else {
        SQLUINTEGER v;
        std::memcpy(&v, Value, sizeof v);
        s.Result(std::to_string(v));
      }
    }
  });
}

SQLRETURN SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR* UserName,
                     SQLSMALLINT NameLength2, SQLCHAR* Authentication, SQLSMALLINT NameLength3) {
  ZR_REAL(SQLConnect);
  const auto call = [&] {
    return real(ConnectionHandle, ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3);
  };
  if (!Recording()) return call();
  Step s("SQLConnect", ConnectionHandle);
  // The password is replaced by *** so that it does not reach logs or test output. A null pointer
  // is still shown as "null", which lets a test see whether a password was passed at all.
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle))
      .Arg(Quote(ServerName, NameLength1))
      .Arg(Quote(UserName, NameLength2))
      .Arg(Authentication == nullptr ? "null" : "***");
  return s.Forward(call);
}

SQLRETURN SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                           SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                           SQLUSMALLINT fDriverCompletion) {
  ZR_REAL(SQLDriverConnect);
  const auto call = [&] {
    return real(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion);
  };
  if (!Recording()) return call();
  Step s("SQLDriverConnect", hdbc);
  std::string in;
  if (szConnStrIn != nullptr) {
    // A local copy is made for masking; the driver manager gets the caller's string unchanged.
    // Lengths that are neither SQL_NTS nor positive give an empty text.
    const char* p = reinterpret_cast<const char*>(szConnStrIn);
    in = cbConnStrIn == SQL_NTS ? std::string(p)
         : cbConnStrIn > 0      ? std::string(p, static_cast<std::size_t>(cbConnStrIn))
                                : std::string();
  }
  s.Arg(H(SQL_HANDLE_DBC, hdbc))
      .Arg(szConnStrIn == nullptr ? "null" : "\"" + MaskConnectionString(in) + "\"")
      .Arg(NameOf(
          {ZN(SQL_DRIVER_NOPROMPT), ZN(SQL_DRIVER_COMPLETE), ZN(SQL_DRIVER_PROMPT), ZN(SQL_DRIVER_COMPLETE_REQUIRED)},
          fDriverCompletion));
  // The completed string that comes back is not logged: it can repeat the password, and just the
  // input goes through MaskConnectionString.
  return s.Forward(call);
}

SQLRETURN SQLDisconnect(SQLHDBC ConnectionHandle) {
  ZR_REAL(SQLDisconnect);
  const auto call = [&] { return real(ConnectionHandle); };
  if (!Recording()) return call();
  Step s("SQLDisconnect", ConnectionHandle);
  // Disconnecting leaves the handle allocated, so its name stays and a later connect on it appears
  // under the same one.
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle));
  return s.Forward(call);
}

SQLRETURN SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength,
                     SQLSMALLINT* StringLength) {
  ZR_REAL(SQLGetInfo);
  const auto call = [&] { return real(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength); };
  if (!Recording()) return call();
  Step s("SQLGetInfo", ConnectionHandle);
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle)).Arg(InfoName(InfoType));
  std::optional<InfoAnswer> answer;
  // The lookup happens while the Step still holds the lock. The answer is copied because Answered
  // releases the lock before it is used.
  if (auto it = S().infos.find(InfoType); it != S().infos.end()) answer = it->second;
  if (answer) {
    SQLRETURN rc = SQL_SUCCESS;
    // The recorder answers in place of the driver.
    s.Answered();
    if (answer->width == 0) {
      if (CopyOut(answer->text, static_cast<SQLCHAR*>(InfoValue), BufferLength)) rc = SQL_SUCCESS_WITH_INFO;
      // The full length is reported even when the text was cut, as ODBC does: "MyDriver" in a
      // buffer of 5 gives "MyDr", length 8 and SQL_SUCCESS_WITH_INFO, and the caller can come back
      // with a larger buffer.
      if (StringLength) *StringLength = static_cast<SQLSMALLINT>(answer->text.size());
      s.Result("\"" + answer->text + "\"");
    } else {
      if (InfoValue != nullptr) {
        // Exactly as many bytes are written as the answer is wide, so a caller that passes a
        // 16-bit variable does not have its neighbour overwritten.
        if (answer->width == 2) {
          const SQLUSMALLINT v = static_cast<SQLUSMALLINT>(answer->value);
          std::memcpy(InfoValue, &v, sizeof v);
        } else {
          std::memcpy(InfoValue, &answer->value, sizeof answer->value);
        }
      }
      if (StringLength) *StringLength = static_cast<SQLSMALLINT>(answer->width);
      s.Result(std::to_string(answer->value));
    }
    // No rule was chosen for this call, so Finish returns `rc` as it is: a fixed answer takes
    // precedence over an injected failure of SQLGetInfo.
    return s.Finish(rc);
  }
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc)) s.Result(InfoValueText(InfoType, InfoValue, BufferLength));
  });
}

SQLRETURN SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT* Supported) {
  ZR_REAL(SQLGetFunctions);
  const auto call = [&] { return real(ConnectionHandle, FunctionId, Supported); };
  if (!Recording()) return call();
  Step s("SQLGetFunctions", ConnectionHandle);
  // Function ids are logged as numbers; there is no table of names for them.
  s.Arg(H(SQL_HANDLE_DBC, ConnectionHandle)).Arg(std::to_string(FunctionId));
  return s.Forward(call, [&](SQLRETURN rc) {
    // The all-functions forms fill arrays; only single answers are shown.
    if (SQL_SUCCEEDED(rc) && Supported != nullptr && FunctionId != SQL_API_ALL_FUNCTIONS &&
        FunctionId != SQL_API_ODBC3_ALL_FUNCTIONS)
      s.Result(std::to_string(*Supported));
  });
}

SQLRETURN SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
  ZR_REAL(SQLEndTran);
  const auto call = [&] { return real(HandleType, Handle, CompletionType); };
  if (!Recording()) return call();
  Step s("SQLEndTran", Handle);
  // The handle may be an environment or a connection. It is named by the given type, so the log
  // shows whether one connection or a whole environment was committed.
  s.Arg(HandleTypeName(HandleType))
      .Arg(H(HandleType, Handle))
      .Arg(NameOf({ZN(SQL_COMMIT), ZN(SQL_ROLLBACK)}, CompletionType));
  return s.Forward(call);
}

SQLRETURN SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLSMALLINT DiagIdentifier,
                          SQLPOINTER DiagInfo, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  ZR_REAL(SQLGetDiagField);
  const auto call = [&] {
    return real(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength);
  };
  if (!Recording()) return call();
  Step s("SQLGetDiagField", Handle, /*readsDiagnostics=*/true);
  s.Arg(HandleTypeName(HandleType))
      .Arg(H(HandleType, Handle))
      .Arg(std::to_string(RecNumber))
      .Arg(DiagFieldName(DiagIdentifier));
  std::optional<PostedDiagnostics> posted;
  // Diagnostics left by a rule take the place of the driver manager's, which knows nothing of a
  // failure it did not produce. They are copied because the lock is released before they are read.
  if (auto it = S().diagnostics.find(Handle); it != S().diagnostics.end()) posted = it->second;
  if (!posted) {
    return s.Forward(call, [&](SQLRETURN rc) {
      if (SQL_SUCCEEDED(rc) && DiagInfo != nullptr) {
        // The field decides how the untyped output is read: as a text, as a 32-bit number or, for
        // the remaining fields, not at all, so that no guess about their width reaches the log.
        if (DiagIdentifier == SQL_DIAG_SQLSTATE || DiagIdentifier == SQL_DIAG_MESSAGE_TEXT ||
            DiagIdentifier == SQL_DIAG_CLASS_ORIGIN || DiagIdentifier == SQL_DIAG_SUBCLASS_ORIGIN ||
            DiagIdentifier == SQL_DIAG_SERVER_NAME || DiagIdentifier == SQL_DIAG_CONNECTION_NAME ||
            DiagIdentifier == SQL_DIAG_DYNAMIC_FUNCTION) {
          s.Result(Written(DiagInfo, BufferLength));
        } else if (DiagIdentifier == SQL_DIAG_NUMBER || DiagIdentifier == SQL_DIAG_NATIVE) {
          SQLINTEGER v;
          std::memcpy(&v, DiagInfo, sizeof v);
          s.Result(std::to_string(v));
        }
      }
    });
  }

  // Answers from the records a rule left on this handle.
  s.Answered();
  SQLRETURN rc = SQL_SUCCESS;
  // SQL_DIAG_NUMBER is a 32-bit field, so the count has that type before it is copied out byte by
  // byte.
  const auto count = static_cast<SQLINTEGER>(posted->records.size());
  // Shared by the text fields below: copies what fits, reports the full length and turns the code
  // into SQL_SUCCESS_WITH_INFO when the text was cut. The log gets the whole text.
  auto text = [&](const std::string& value) {
    if (CopyOut(value, static_cast<SQLCHAR*>(DiagInfo), BufferLength)) rc = SQL_SUCCESS_WITH_INFO;
    if (StringLength) *StringLength = static_cast<SQLSMALLINT>(value.size());
    s.Result("\"" + value + "\"");
  };
  // Record 0 is the header, which describes the call as a whole. The recorder can answer for its
  // record count and return code; other header fields give SQL_ERROR.
  if (RecNumber == 0) {
    if (DiagIdentifier == SQL_DIAG_NUMBER) {
      if (DiagInfo) std::memcpy(DiagInfo, &count, sizeof count);
      s.Result(std::to_string(count));
    } else if (DiagIdentifier == SQL_DIAG_RETURNCODE) {
      if (DiagInfo) std::memcpy(DiagInfo, &posted->rc, sizeof posted->rc);
      s.Result(RcName(posted->rc));
    } else {
      rc = SQL_ERROR;
    }
  } else if (RecNumber < 0) {
    rc = SQL_ERROR;
  } else if (RecNumber > count) {
    // SQL_NO_DATA tells a caller that goes through the records that it has passed the last one.
    // With two records posted, numbers 1 and 2 succeed and 3 ends the loop.
    rc = SQL_NO_DATA;
  } else {
    // Records are numbered from 1, elements from 0. The tests above have already ruled out
    // everything outside 1 to count.
    const OdbcDiagnostic& d = posted->records[static_cast<std::size_t>(RecNumber - 1)];
    switch (DiagIdentifier) {
      // An SQLSTATE has five characters, so a longer one given to a rule is cut.
      case SQL_DIAG_SQLSTATE: text(d.sqlState.substr(0, 5)); break;
      case SQL_DIAG_MESSAGE_TEXT: text(d.message); break;
      case SQL_DIAG_CLASS_ORIGIN:
      case SQL_DIAG_SUBCLASS_ORIGIN: text("ISO 9075"); break;
      case SQL_DIAG_SERVER_NAME:
      // Posted records carry no server or connection name; an empty text with a success code says
      // so without failing the caller.
      case SQL_DIAG_CONNECTION_NAME: text(""); break;
      case SQL_DIAG_NATIVE:
        if (DiagInfo) std::memcpy(DiagInfo, &d.nativeError, sizeof d.nativeError);
        s.Result(std::to_string(d.nativeError));
        break;
      default: rc = SQL_ERROR; break;
    }
  }
  return s.Finish(rc);
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber, SQLCHAR* Sqlstate,
                        SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength,
                        SQLSMALLINT* TextLength) {
  ZR_REAL(SQLGetDiagRec);
  const auto call = [&] {
    return real(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength, TextLength);
  };
  if (!Recording()) return call();
  Step s("SQLGetDiagRec", Handle, /*readsDiagnostics=*/true);
  s.Arg(HandleTypeName(HandleType)).Arg(H(HandleType, Handle)).Arg(std::to_string(RecNumber));
  std::optional<PostedDiagnostics> posted;
  // The same lookup as in SQLGetDiagField, so both ways of reading diagnostics give the same
  // records for a handle.
  if (auto it = S().diagnostics.find(Handle); it != S().diagnostics.end()) posted = it->second;
  if (!posted) {
    return s.Forward(call, [&](SQLRETURN rc) {
      // Logs the state and the message, for example 42S02 "no such table". An output that the
      // caller did not ask for is shown as "?" or as an empty pair of quotes.
      if (SQL_SUCCEEDED(rc))
        s.Result((Sqlstate ? std::string(reinterpret_cast<char*>(Sqlstate), 5) : "?") + " " +
                 (MessageText ? Written(MessageText, BufferLength) : "\"\""));
    });
  }

  s.Answered();
  SQLRETURN rc = SQL_SUCCESS;
  const auto count = static_cast<SQLSMALLINT>(posted->records.size());
  // Here there is no header record, so numbers below 1 are errors, as is a negative buffer length.
  // Numbers past the end give SQL_NO_DATA instead.
  if (RecNumber < 1 || BufferLength < 0) {
    rc = SQL_ERROR;
  } else if (RecNumber > count) {
    rc = SQL_NO_DATA;
  } else {
    const OdbcDiagnostic& d = posted->records[static_cast<std::size_t>(RecNumber - 1)];
    if (Sqlstate) {
      std::string state = d.sqlState.substr(0, 5);
      // Filled up with blanks to five characters, because exactly five are copied: "HY" becomes
      // "HY" and three blanks. With the terminator the caller's buffer needs six bytes.
      state.resize(5, ' ');
      std::memcpy(Sqlstate, state.data(), 5);
      Sqlstate[5] = 0;
    }
    if (NativeError) *NativeError = d.nativeError;
    // A cut message does not fail the call: the caller sees SQL_SUCCESS_WITH_INFO and the full
    // length in TextLength.
    if (CopyOut(d.message, MessageText, BufferLength)) rc = SQL_SUCCESS_WITH_INFO;
    if (TextLength) *TextLength = static_cast<SQLSMALLINT>(d.message.size());
    s.Result(d.sqlState.substr(0, 5) + " \"" + d.message + "\"");
  }
  return s.Finish(rc);
}

SQLRETURN SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
  ZR_REAL(SQLSetStmtAttr);
  const auto call = [&] { return real(StatementHandle, Attribute, Value, StringLength); };
  if (!Recording()) return call();
  Step s("SQLSetStmtAttr", StatementHandle);
  // Integer attributes show their value, so setting a row array size of 10 can be checked in the
  // log. Pointer attributes show only whether an address was set or removed.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(StmtAttrName(Attribute))
      .Arg(StmtAttrIsPointer(Attribute) ? PointerValue(Value) : IntegerValue(Value));
  return s.Forward(call);
}

SQLRETURN SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength,
                         SQLINTEGER* StringLength) {
  ZR_REAL(SQLGetStmtAttr);
  const auto call = [&] { return real(StatementHandle, Attribute, Value, BufferLength, StringLength); };
  if (!Recording()) return call();
  Step s("SQLGetStmtAttr", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(StmtAttrName(Attribute));
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc) && Value != nullptr) {
      if (StmtAttrIsPointer(Attribute)) {
        s.Result("<pointer>");
      } else {
        // Integer attributes are at least 32 bits wide.
        SQLUINTEGER v;
        // Four bytes are read whatever the attribute's real width, which on a little-endian
        // machine gives the right number for wider attributes as long as the value fits in 32
        // bits.
        std::memcpy(&v, Value, sizeof v);
        s.Result(std::to_string(v));
      }
    }
  });
}

SQLRETURN SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength) {
  ZR_REAL(SQLSetCursorName);
  const auto call = [&] { return real(StatementHandle, CursorName, NameLength); };
  if (!Recording()) return call();
  Step s("SQLSetCursorName", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(Quote(CursorName, NameLength));
  return s.Forward(call);
}

SQLRETURN SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength,
                           SQLSMALLINT* NameLength) {
  ZR_REAL(SQLGetCursorName);
  const auto call = [&] { return real(StatementHandle, CursorName, BufferLength, NameLength); };
  if (!Recording()) return call();
  Step s("SQLGetCursorName", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle));
  return s.Forward(call, [&](SQLRETURN rc) {
    // The name is read from the buffer after the call, so a name that the driver cut appears in
    // the log as the caller got it.
    if (SQL_SUCCEEDED(rc)) s.Result(Written(CursorName, BufferLength));
  });
}

SQLRETURN SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  ZR_REAL(SQLPrepare);
  const auto call = [&] { return real(StatementHandle, StatementText, TextLength); };
  if (!Recording()) return call();
  Step s("SQLPrepare", StatementHandle);
  // The statement text is logged in full, so tests can compare the SQL that was sent, parameter
  // markers included.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(Quote(StatementText, TextLength));
  return s.Forward(call);
}

SQLRETURN SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
  ZR_REAL(SQLExecDirect);
  const auto call = [&] { return real(StatementHandle, StatementText, TextLength); };
  if (!Recording()) return call();
  Step s("SQLExecDirect", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(Quote(StatementText, TextLength));
  return s.Forward(call);
}

SQLRETURN SQLExecute(SQLHSTMT StatementHandle) {
  ZR_REAL(SQLExecute);
  return PlainStatementCall("SQLExecute", real, StatementHandle);
}

SQLRETURN SQLCloseCursor(SQLHSTMT StatementHandle) {
  ZR_REAL(SQLCloseCursor);
  return PlainStatementCall("SQLCloseCursor", real, StatementHandle);
}

SQLRETURN SQLCancel(SQLHSTMT StatementHandle) {
  ZR_REAL(SQLCancel);
  return PlainStatementCall("SQLCancel", real, StatementHandle);
}

SQLRETURN SQLFetch(SQLHSTMT StatementHandle) {
  ZR_REAL(SQLFetch);
  // The log shows that a row was fetched and with which code. Values that land in bound columns
  // are not recorded.
  return PlainStatementCall("SQLFetch", real, StatementHandle);
}

SQLRETURN SQLMoreResults(SQLHSTMT StatementHandle) {
  ZR_REAL(SQLMoreResults);
  return PlainStatementCall("SQLMoreResults", real, StatementHandle);
}

SQLRETURN SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
  ZR_REAL(SQLRowCount);
  const auto call = [&] { return real(StatementHandle, RowCount); };
  if (!Recording()) return call();
  Step s("SQLRowCount", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle));
  return s.Forward(call, [&](SQLRETURN rc) {
    // The count is logged as the driver gave it; -1, which ODBC uses for "not available", stays
    // -1.
    if (SQL_SUCCEEDED(rc) && RowCount) s.Result(std::to_string(*RowCount));
  });
}

SQLRETURN SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
  ZR_REAL(SQLFreeStmt);
  const auto call = [&] { return real(StatementHandle, Option); };
  if (!Recording()) return call();
  Step s("SQLFreeStmt", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(NameOf({ZN(SQL_CLOSE), ZN(SQL_DROP), ZN(SQL_UNBIND), ZN(SQL_RESET_PARAMS)}, Option));
  return s.ForwardAndSettle(call, [&] {
    // SQL_DROP frees the statement itself, so its name goes as with SQLFreeHandle. The other
    // options keep the handle in use, and it has to keep its name.
    if (Option == SQL_DROP) S().names.erase(StatementHandle);
  });
}

SQLRETURN SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
  ZR_REAL(SQLNumResultCols);
  const auto call = [&] { return real(StatementHandle, ColumnCount); };
  if (!Recording()) return call();
  Step s("SQLNumResultCols", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle));
  return s.Forward(call, [&](SQLRETURN rc) {
    // 0 is logged too: it tells that the statement gives no result set.
    if (SQL_SUCCEEDED(rc) && ColumnCount) s.Result(std::to_string(*ColumnCount));
  });
}

SQLRETURN SQLNumParams(SQLHSTMT StatementHandle, SQLSMALLINT* ParameterCount) {
  ZR_REAL(SQLNumParams);
  const auto call = [&] { return real(StatementHandle, ParameterCount); };
  if (!Recording()) return call();
  Step s("SQLNumParams", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle));
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc) && ParameterCount) s.Result(std::to_string(*ParameterCount));
  });
}

SQLRETURN SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                         SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType, SQLULEN* ColumnSize,
                         SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  ZR_REAL(SQLDescribeCol);
  const auto call = [&] {
    return real(StatementHandle, ColumnNumber, ColumnName, BufferLength, NameLength, DataType, ColumnSize,
                DecimalDigits, Nullable);
  };
  if (!Recording()) return call();
  Step s("SQLDescribeCol", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(std::to_string(ColumnNumber));
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc)) {
      // Puts name, type, size, decimal digits and nullability on one line, for example "id"
      // SQL_INTEGER 10 0 0. Outputs for which the caller passed null are shown as "?", so each
      // value keeps its place.
      std::string r = ColumnName ? Written(ColumnName, BufferLength) : "\"\"";
      r += " " + (DataType ? SqlTypeName(*DataType) : "?");
      r += " " + (ColumnSize ? std::to_string(*ColumnSize) : "?");
      r += " " + (DecimalDigits ? std::to_string(*DecimalDigits) : "?");
      r += " " + (Nullable ? std::to_string(*Nullable) : "?");
      s.Result(r);
    }
  });
}

SQLRETURN SQLDescribeParam(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT* DataType,
                           SQLULEN* ParameterSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
  ZR_REAL(SQLDescribeParam);
  const auto call = [&] {
    return real(StatementHandle, ParameterNumber, DataType, ParameterSize, DecimalDigits, Nullable);
  };
  if (!Recording()) return call();
  Step s("SQLDescribeParam", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(std::to_string(ParameterNumber));
  return s.Forward(call, [&](SQLRETURN rc) {
    // Of the outputs just the type is logged; size, digits and nullability still reach the caller.
    if (SQL_SUCCEEDED(rc) && DataType) s.Result(SqlTypeName(*DataType));
  });
}

SQLRETURN SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLUSMALLINT FieldIdentifier,
                          SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                          SQLLEN* NumericAttribute) {
  ZR_REAL(SQLColAttribute);
  const auto call = [&] {
    return real(StatementHandle, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength, StringLength,
                NumericAttribute);
  };
  if (!Recording()) return call();
  Step s("SQLColAttribute", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(std::to_string(ColumnNumber)).Arg(ColFieldName(FieldIdentifier));
  return s.Forward(call, [&](SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc)) {
      // The output that belongs to the kind of field is read, and only if the caller supplied it.
      // The other one may not have been written by the driver.
      if (ColFieldIsText(FieldIdentifier) && CharacterAttribute != nullptr)
        s.Result(Written(CharacterAttribute, BufferLength));
      else if (!ColFieldIsText(FieldIdentifier) && NumericAttribute != nullptr)
        s.Result(std::to_string(*NumericAttribute));
    }
  });
}

SQLRETURN SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                     SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  ZR_REAL(SQLBindCol);
  const auto call = [&] {
    return real(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
  };
  if (!Recording()) return call();
  Step s("SQLBindCol", StatementHandle);
  // A null target removes a binding in ODBC, and the type then says nothing, so "unbind" takes its
  // place. The address itself is left out, as it changes from run to run.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(std::to_string(ColumnNumber))
      .Arg(TargetValue == nullptr ? "unbind" : CTypeName(TargetType))
      .Arg(std::to_string(BufferLength));
  return s.Forward(call);
}

SQLRETURN SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset) {
  ZR_REAL(SQLFetchScroll);
  const auto call = [&] { return real(StatementHandle, FetchOrientation, FetchOffset); };
  if (!Recording()) return call();
  Step s("SQLFetchScroll", StatementHandle);
  // The offset is logged for every orientation, also for those such as SQL_FETCH_NEXT where ODBC
  // ignores it.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(OrientationName(FetchOrientation)).Arg(std::to_string(FetchOffset));
  return s.Forward(call);
}

SQLRETURN SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                     SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
  ZR_REAL(SQLGetData);
  const auto call = [&] {
    return real(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
  };
  if (!Recording()) return call();
  Step s("SQLGetData", StatementHandle);
  // The buffer length is part of the line, so a test can see the size of the pieces in which a
  // long value is read.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(std::to_string(ColumnNumber))
      .Arg(CTypeName(TargetType))
      .Arg(std::to_string(BufferLength));
  return s.Forward(call, [&](SQLRETURN rc) {
    // Logs the indicator and not the data: SQL_NULL_DATA for a null, SQL_NO_TOTAL when the driver
    // does not know the rest, otherwise a length. SQL_NO_DATA is no success code, so the call that
    // ends a series of pieces has no result.
    if (SQL_SUCCEEDED(rc) && StrLen_or_Ind) s.Result(LengthText(*StrLen_or_Ind));
  });
}

SQLRETURN SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  ZR_REAL(SQLSetPos);
  const auto call = [&] { return real(hstmt, irow, fOption, fLock); };
  if (!Recording()) return call();
  Step s("SQLSetPos", hstmt);
  // The row number comes first; in ODBC row 0 means that the operation applies to the whole
  // rowset.
  s.Arg(H(SQL_HANDLE_STMT, hstmt))
      .Arg(std::to_string(irow))
      .Arg(NameOf({ZN(SQL_POSITION), ZN(SQL_REFRESH), ZN(SQL_UPDATE), ZN(SQL_DELETE), ZN(SQL_ADD)}, fOption))
      .Arg(NameOf({ZN(SQL_LOCK_NO_CHANGE), ZN(SQL_LOCK_EXCLUSIVE), ZN(SQL_LOCK_UNLOCK)}, fLock));
  return s.Forward(call);
}

SQLRETURN SQLBulkOperations(SQLHSTMT StatementHandle, SQLSMALLINT Operation) {
  ZR_REAL(SQLBulkOperations);
  const auto call = [&] { return real(StatementHandle, Operation); };
  if (!Recording()) return call();
  Step s("SQLBulkOperations", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(NameOf({ZN(SQL_ADD), ZN(SQL_UPDATE_BY_BOOKMARK), ZN(SQL_DELETE_BY_BOOKMARK), ZN(SQL_FETCH_BY_BOOKMARK)},
                  Operation));
  return s.Forward(call);
}

SQLRETURN SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER* Value) {
  ZR_REAL(SQLParamData);
  const auto call = [&] { return real(StatementHandle, Value); };
  if (!Recording()) return call();
  Step s("SQLParamData", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle));
  // The value handed back is the pointer bound for the parameter that wants data. It is not
  // logged, so the line shows just the code, such as SQL_NEED_DATA.
  return s.Forward(call);
}

SQLRETURN SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind) {
  ZR_REAL(SQLPutData);
  const auto call = [&] { return real(StatementHandle, Data, StrLen_or_Ind); };
  if (!Recording()) return call();
  Step s("SQLPutData", StatementHandle);
  // Only the length goes into the log, so sending a long value in pieces leaves short lines; a
  // null is shown as SQL_NULL_DATA.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(LengthText(StrLen_or_Ind));
  return s.Forward(call);
}

SQLRETURN SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                           SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                           SQLLEN cbValueMax, SQLLEN* pcbValue) {
  ZR_REAL(SQLBindParameter);
  const auto call = [&] {
    return real(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
  };
  if (!Recording()) return call();
  Step s("SQLBindParameter", hstmt);
  // The value is not logged: ODBC reads the bound buffer when the statement is executed, so at
  // this point it need not hold anything yet.
  s.Arg(H(SQL_HANDLE_STMT, hstmt))
      .Arg(std::to_string(ipar))
      .Arg(NameOf({ZN(SQL_PARAM_TYPE_UNKNOWN), ZN(SQL_PARAM_INPUT), ZN(SQL_PARAM_INPUT_OUTPUT), ZN(SQL_RESULT_COL),
                   ZN(SQL_PARAM_OUTPUT), ZN(SQL_RETURN_VALUE)},
                  fParamType))
      .Arg(CTypeName(fCType))
      .Arg(SqlTypeName(fSqlType))
      .Arg(std::to_string(cbColDef))
      .Arg(std::to_string(ibScale))
      .Arg(std::to_string(cbValueMax));
  return s.Forward(call);
}

namespace {

// SQLDataSources and SQLDrivers: same shape.
template <class Fn>
SQLRETURN ListingCall(const char* name, Fn real, SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name1, SQLSMALLINT max1,
                      SQLSMALLINT* len1, SQLCHAR* name2, SQLSMALLINT max2, SQLSMALLINT* len2) {
  // One forwarding lambda serves the direct call and the recorded one, so the argument list stands
  // in a single place.
  const auto call = [&] { return real(env, direction, name1, max1, len1, name2, max2, len2); };
  if (!Recording()) return call();
  Step s(name, env);
  s.Arg(H(SQL_HANDLE_ENV, env)).Arg(OrientationName(static_cast<SQLSMALLINT>(direction)));
  return s.Forward(call, [&](SQLRETURN rc) {
    // Only the first text, the name of the source or driver, is logged; the second one goes to the
    // caller alone.
    if (SQL_SUCCEEDED(rc)) s.Result(Written(name1, max1));
  });
}

// The catalog functions that take (text, length) pairs and then perhaps two
// further options.
template <class Call>
SQLRETURN CatalogCall(const char* name, SQLHSTMT h, std::initializer_list<std::pair<SQLCHAR*, SQLSMALLINT>> texts,
                      std::initializer_list<std::string> options, Call call) {
  // The functions differ in their parameters, so each passes its real call as a lambda and gives
  // the texts and options separately for the log. `call` must use the caller's original arguments,
  // not the quoted ones.
  if (!Recording()) return call();
  Step s(name, h);
  s.Arg(H(SQL_HANDLE_STMT, h));
  // A null pointer is logged as "null" and an empty text as a pair of quotes. The difference
  // matters to catalog functions: null leaves a criterion out, an empty text is a criterion.
  for (const auto& [text, length] : texts) s.Arg(Quote(text, length));
  for (const auto& o : options) s.Arg(o);
  return s.Forward(call);
}

}  // namespace

SQLRETURN SQLDataSources(SQLHENV EnvironmentHandle, SQLUSMALLINT Direction, SQLCHAR* ServerName,
                         SQLSMALLINT BufferLength1, SQLSMALLINT* NameLength1, SQLCHAR* Description,
                         SQLSMALLINT BufferLength2, SQLSMALLINT* NameLength2) {
  ZR_REAL(SQLDataSources);
  return ListingCall("SQLDataSources", real, EnvironmentHandle, Direction, ServerName, BufferLength1, NameLength1,
                     Description, BufferLength2, NameLength2);
}

SQLRETURN SQLDrivers(SQLHENV henv, SQLUSMALLINT fDirection, SQLCHAR* szDriverDesc, SQLSMALLINT cbDriverDescMax,
                     SQLSMALLINT* pcbDriverDesc, SQLCHAR* szDriverAttributes, SQLSMALLINT cbDrvrAttrMax,
                     SQLSMALLINT* pcbDrvrAttr) {
  ZR_REAL(SQLDrivers);
  return ListingCall("SQLDrivers", real, henv, fDirection, szDriverDesc, cbDriverDescMax, pcbDriverDesc,
                     szDriverAttributes, cbDrvrAttrMax, pcbDrvrAttr);
}

SQLRETURN SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                    SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* TableType,
                    SQLSMALLINT NameLength4) {
  ZR_REAL(SQLTables);
  // The four texts are logged in the order of the function's parameters, and each must be paired
  // with its own length: a swapped length would cut or overrun the logged text while the real call
  // still worked.
  return CatalogCall(
      "SQLTables", StatementHandle,
      {{CatalogName, NameLength1}, {SchemaName, NameLength2}, {TableName, NameLength3}, {TableType, NameLength4}}, {},
      [&] {
        return real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3,
                    TableType, NameLength4);
      });
}

SQLRETURN SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                     SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
                     SQLSMALLINT NameLength4) {
  ZR_REAL(SQLColumns);
  return CatalogCall(
      "SQLColumns", StatementHandle,
      {{CatalogName, NameLength1}, {SchemaName, NameLength2}, {TableName, NameLength3}, {ColumnName, NameLength4}}, {},
      [&] {
        return real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3,
                    ColumnName, NameLength4);
      });
}

SQLRETURN SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                        SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName) {
  ZR_REAL(SQLProcedures);
  // The options are empty here, so the log line ends with the last text.
  return CatalogCall(
      "SQLProcedures", hstmt, {{szCatalogName, cbCatalogName}, {szSchemaName, cbSchemaName}, {szProcName, cbProcName}},
      {},
      [&] { return real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName); });
}

SQLRETURN SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                              SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName,
                              SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
  ZR_REAL(SQLProcedureColumns);
  return CatalogCall("SQLProcedureColumns", hstmt,
                     {{szCatalogName, cbCatalogName},
                      {szSchemaName, cbSchemaName},
                      {szProcName, cbProcName},
                      {szColumnName, cbColumnName}},
                     {}, [&] {
                       return real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                                   cbProcName, szColumnName, cbColumnName);
                     });
}

SQLRETURN SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                         SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
  ZR_REAL(SQLPrimaryKeys);
  // ODBC takes these names as they are and not as search patterns, but they are logged in the same
  // way.
  return CatalogCall(
      "SQLPrimaryKeys", hstmt,
      {{szCatalogName, cbCatalogName}, {szSchemaName, cbSchemaName}, {szTableName, cbTableName}}, {},
      [&] { return real(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName); });
}

SQLRETURN SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                        SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Unique,
                        SQLUSMALLINT Reserved) {
  ZR_REAL(SQLStatistics);
  // The two options are turned into names before the call is made. This happens on every call,
  // even outside a recording, because they are plain arguments of CatalogCall.
  return CatalogCall(
      "SQLStatistics", StatementHandle,
      {{CatalogName, NameLength1}, {SchemaName, NameLength2}, {TableName, NameLength3}},
      {NameOf({ZN(SQL_INDEX_UNIQUE), ZN(SQL_INDEX_ALL)}, Unique), NameOf({ZN(SQL_QUICK), ZN(SQL_ENSURE)}, Reserved)},
      [&] {
        return real(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Unique,
                    Reserved);
      });
}

SQLRETURN SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType, SQLCHAR* CatalogName,
                            SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLUSMALLINT Scope, SQLUSMALLINT Nullable) {
  ZR_REAL(SQLSpecialColumns);
  // Written out instead of using CatalogCall, because the identifier type stands before the texts
  // and CatalogCall puts options behind them.
  const auto call = [&] {
    return real(StatementHandle, IdentifierType, CatalogName, NameLength1, SchemaName, NameLength2, TableName,
                NameLength3, Scope, Nullable);
  };
  if (!Recording()) return call();
  Step s("SQLSpecialColumns", StatementHandle);
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle))
      .Arg(NameOf({ZN(SQL_BEST_ROWID), ZN(SQL_ROWVER)}, IdentifierType))
      .Arg(Quote(CatalogName, NameLength1))
      .Arg(Quote(SchemaName, NameLength2))
      .Arg(Quote(TableName, NameLength3))
      .Arg(std::to_string(Scope))
      .Arg(std::to_string(Nullable));
  return s.Forward(call);
}

SQLRETURN SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  ZR_REAL(SQLGetTypeInfo);
  const auto call = [&] { return real(StatementHandle, DataType); };
  if (!Recording()) return call();
  Step s("SQLGetTypeInfo", StatementHandle);
  // SQL_ALL_TYPES has the same value as SQL_UNKNOWN_TYPE, namely 0, and SqlTypeName would give the
  // latter name. In this call 0 asks for every type, so it is tested first.
  s.Arg(H(SQL_HANDLE_STMT, StatementHandle)).Arg(DataType == SQL_ALL_TYPES ? "SQL_ALL_TYPES" : SqlTypeName(DataType));
  return s.Forward(call);
}
