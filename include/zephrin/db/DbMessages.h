// Messages of the dataset framework. They are raised as `EDatabaseError`
// through `DatabaseError` / `DatabaseErrorFmt`, prefixed with the name of the
// dataset concerned ("Table1: Field 'X' not found").
//
// They live in their own namespace: some texts are also in the library's
// message table under the same names, and both may be included together.
#pragma once

namespace zephrin::DbMessages {

inline constexpr char SDataSetOpen[] = "Cannot perform this operation on an open dataset";
inline constexpr char SDataSetClosed[] = "Cannot perform this operation on a closed dataset";
inline constexpr char SDataSetEmpty[] = "Cannot perform this operation on an empty dataset";
inline constexpr char SDataSetReadOnly[] = "Cannot modify a read-only dataset";
inline constexpr char SNotEditing[] = "Dataset not in edit or insert mode";
inline constexpr char SRecordNotFound[] = "Record not found";
inline constexpr char SFieldNotFound[] = "Field '%s' not found";
inline constexpr char SDuplicateFieldName[] = "Duplicate field name '%s'";
inline constexpr char SFieldIndexError[] = "Field index out of range";
inline constexpr char SFieldReadOnly[] = "Field '%s' cannot be modified";
inline constexpr char SFieldRequired[] = "Field '%s' must have a value";
inline constexpr char SDataSetMissing[] = "Field '%s' has no dataset";
inline constexpr char SFieldAccessError[] = "Cannot access field '%s' as type %s";
inline constexpr char SFieldTypeMismatch[] = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr char SFieldRangeError[] = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr char SFieldValueError[] = "Invalid value for field '%s'";
inline constexpr char SInvalidIntegerValue[] = "'%s' is not a valid integer value for field '%s'";
inline constexpr char SInvalidFloatValue[] = "'%s' is not a valid floating point value for field '%s'";
inline constexpr char SInvalidBoolValue[] = "'%s' is not a valid boolean value";
inline constexpr char SInvalidFieldSize[] = "Invalid field size";
inline constexpr char SUnknownFieldType[] = "Field '%s' is of an unknown type";
inline constexpr char SNotBlobField[] = "Field '%s' is not a blob field";
inline constexpr char SCircularDataLink[] = "Circular datalinks are not allowed";
inline constexpr char SNoBlobStream[] = "Field '%s' has no blob stream";

}  // namespace zephrin::DbMessages
