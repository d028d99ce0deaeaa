// Conversion between the packed decimal record of BCD fields and currency.
#pragma once

#include "zephrin/db/Bcd.h"

namespace zephrin {

/// Reads the packed decimal `BCD` into `Curr` (1/10000 units), rounding to
/// the nearest unit with ties to even. The digits are accumulated in
/// extended floating point, so values of more than 19 significant digits
/// are rounded to the 64-bit mantissa first.
///
/// Returns false, leaving `Curr` unwritten, when the record has precision 0
/// (no value) or a precision above 64. Returns false with `Curr` set to the
/// most negative 64-bit value when the value does not fit in a currency.
/// The caller's floating-point settings (rounding mode, precision, exception
/// masks and flags) are the same after the call as before it.
bool ODBCFMTBCDToCurr(const TBcd& BCD, Currency& Curr);

/// Writes `Curr` into `BCD` with `Precision` digits, `Decimals` of them
/// after the point. Fewer than four decimals round the currency to nearest,
/// ties to even, before the sign is taken (so -0.5 with no decimals is a
/// positive 0); more than four append zero digits.
///
/// Returns false when the value needs more digits than `Precision` allows;
/// the precision and sign/places bytes are then written, the digits not.
/// Returns false without writing anything for a precision outside 0 to 64
/// or decimals outside 0 to 63 (what the places bits can hold). Only the
/// (Precision + 1) / 2 digit bytes in use are written.
bool ODBCCurrToFMTBCD(Currency Curr, TBcd& BCD, int Precision, int Decimals);

}  // namespace zephrin
