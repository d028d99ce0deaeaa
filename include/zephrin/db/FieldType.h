// The dataset framework's field data types, in their fixed ordinal order.
#pragma once

#include <cstdint>

namespace zephrin {

/// Data type of a field, a field definition or a parameter. The ordinals are
/// fixed (0 to 22): tables indexed by field type and stored parameter values
/// depend on them.
enum TFieldType : std::uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
};

/// Number of field types.
inline constexpr int FieldTypeCount = 23;

}  // namespace zephrin
