// The dataset framework's field data types, in their fixed ordinal order.
#pragma once

#include <cstdint>

namespace zephrin {

/// Data type of a field, a field definition or a parameter. The ordinals are
/// fixed: tables indexed by field type and stored parameter values depend on
/// them. `ftFMTBcd` (exact decimals) came after the first 23 types and has the
/// next ordinal; stored parameter forms know only the first 23.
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
  ftFMTBcd,
};

/// Number of field types.
inline constexpr int FieldTypeCount = 24;

}  // namespace zephrin
