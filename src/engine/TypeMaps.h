// Private to the engine sources: how an SQL data type is classified for a
// column descriptor (field class, sub-class, bound C type). Shared by the
// description of a prepared statement's result (Describe.cpp) and of a
// stored procedure's catalog entry (Catalog.cpp), so that both classify a
// type alike.
#pragma once

#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin::type_maps {

// The C type codes that the SQLite driver reports for 64-bit integers in
// place of SQL_BIGINT.
inline constexpr SQLSMALLINT SqlCSBigInt = -25;  // SQL_C_SBIGINT
inline constexpr SQLSMALLINT SqlCUBigInt = -27;  // SQL_C_UBIGINT

inline bool IsBigInt(SQLSMALLINT Type) { return Type == SQL_BIGINT || Type == SqlCSBigInt || Type == SqlCUBigInt; }

inline bool IsUnicodeChar(SQLSMALLINT Type) {
  return Type == SQL_WCHAR || Type == SQL_WVARCHAR || Type == SQL_WLONGVARCHAR;
}

inline bool IsCharacter(SQLSMALLINT Type) { return Type == SQL_CHAR || Type == SQL_VARCHAR || Type == SQL_LONGVARCHAR; }

// The character type a Unicode type is read as (bound as SQL_C_CHAR).
inline SQLSMALLINT CharCounterpart(SQLSMALLINT Type) {
  switch (Type) {
    case SQL_WCHAR: return SQL_CHAR;
    case SQL_WVARCHAR: return SQL_VARCHAR;
    case SQL_WLONGVARCHAR: return SQL_LONGVARCHAR;
    default: return Type;
  }
}

// Buffer-type map: the C type a column of SQL type `Type` is bound as.
inline SQLSMALLINT BufferTypeOf(SQLSMALLINT Type) {
  switch (Type) {
    case SQL_CHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return SQL_C_CHAR;
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT:
    case SQL_TINYINT: return SQL_C_SHORT;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    default: return SQL_C_DEFAULT;
  }
}

// Field-class map: the field class of SQL type `Type`; long types also get
// their sub-class.
inline TFieldClass FieldClassOf(SQLSMALLINT Type, TFieldSubClass& SubClass) {
  SubClass = 0;
  switch (Type) {
    case SQL_CHAR:
    case SQL_VARCHAR: return fcZSTRING;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return fcFLOAT;
    case SQL_INTEGER: return fcINT32;
    case SQL_SMALLINT:
    case SQL_TINYINT: return fcINT16;
    case SQL_BIT: return fcBOOL;
    case SQL_TYPE_DATE:
    case SQL_DATE: return fcDATE;
    case SQL_TYPE_TIME:
    case SQL_TIME: return fcTIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return fcTIMESTAMP;
    case SQL_BINARY: return fcBYTES;
    case SQL_VARBINARY: return fcVARBYTES;
    case SQL_LONGVARCHAR: SubClass = fscMEMO; return fcBLOB;
    case SQL_LONGVARBINARY: SubClass = fscBINARY; return fcBLOB;
    default: return fcUNKNOWN;
  }
}

}  // namespace zephrin::type_maps
