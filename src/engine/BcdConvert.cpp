// Conversion between the packed decimal record of BCD fields and currency.
// Reading accumulates the digits in extended floating point under nearest
// rounding and puts the caller's floating-point settings back afterwards;
// writing rounds and splits the digits in exact integer arithmetic.
#include "zephrin/engine/BcdConvert.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace zephrin {
namespace {

// Digits a record can hold: 32 bytes, two digits each.
constexpr int MaxDigits = 64;
constexpr std::uint8_t SignBit = 0x80;
constexpr std::uint8_t PlacesMask = 0x3F;

// Holds the caller's floating-point environment for the lifetime of the
// object and runs the conversion with nearest rounding, extended precision
// and every exception masked; the destructor puts the caller's environment
// back, so flags raised by the conversion do not leak out and flags the
// caller had pending are kept.
class ExtendedNearestFpu {
 public:
  ExtendedNearestFpu() {
    std::feholdexcept(&FSaved);  // saves, clears the flags, masks all traps
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(cw);
#endif
  }
  ~ExtendedNearestFpu() { std::fesetenv(&FSaved); }
  ExtendedNearestFpu(const ExtendedNearestFpu&) = delete;
  ExtendedNearestFpu& operator=(const ExtendedNearestFpu&) = delete;

 private:
  std::fenv_t FSaved;
};

// 10 to the power `n` in extended precision (exact up to 10^27).
long double PowerOfTen(int n) {
  long double p = 1.0L;
  for (int i = 0; i < n; ++i) p *= 10.0L;
  return p;
}

}  // namespace

bool ODBCFMTBCDToCurr(const TBcd& BCD, Currency& Curr) {
  const int precision = BCD.Precision;
  if (precision == 0 || precision > MaxDigits) return false;

  std::uint8_t digits[MaxDigits] = {};
  const int used = (precision + 1) / 2;
  for (int k = 0; k < used; ++k) {
    digits[2 * k] = static_cast<std::uint8_t>(BCD.Fraction[k] >> 4);
    digits[2 * k + 1] = static_cast<std::uint8_t>(BCD.Fraction[k] & 0x0F);
  }

  int first = 0;
  while (first < precision && digits[first] == 0) ++first;
  if (first == precision) {
    Curr = 0;
    return true;
  }

  const bool negative = (BCD.SignSpecialPlaces & SignBit) != 0;
  const int places = BCD.SignSpecialPlaces & PlacesMask;

  bool valid;
  std::int64_t result = 0;
  {
    ExtendedNearestFpu fpu;
    // The volatile start and result keep the arithmetic between the
    // switch of the floating-point settings and their restoring.
    volatile long double start = 0.0L;
    long double v = start;
    for (int i = first; i < precision; ++i) v = v * 10.0L + digits[i];
    if (negative) v = -v;
    if (places <= 4)
      v *= PowerOfTen(4 - places);
    else
      v /= PowerOfTen(places - 4);
    const long double rounded = std::nearbyintl(v);
    // -2^63 <= rounded < 2^63, both bounds exact in extended precision.
    constexpr long double lowest = -9223372036854775808.0L;
    valid = rounded >= lowest && rounded < -lowest;
    if (valid) result = static_cast<std::int64_t>(rounded);
    volatile std::int64_t sink = result;
    result = sink;
  }
  Curr = valid ? result : INT64_MIN;
  return valid;
}

bool ODBCCurrToFMTBCD(Currency Curr, TBcd& BCD, int Precision, int Decimals) {
  if (Precision < 0 || Precision > MaxDigits || Decimals < 0 || Decimals > PlacesMask) return false;

  BCD.Precision = static_cast<std::uint8_t>(Precision);
  BCD.SignSpecialPlaces = static_cast<std::uint8_t>(Decimals);

  std::int64_t q = Curr;
  int n = Precision;
  if (Decimals < 4) {
    // Round to nearest, ties to even, in exact integer arithmetic; the
    // sign is taken afterwards, so -0.5 becomes a positive 0.
    static constexpr std::int64_t divisors[] = {10000, 1000, 100, 10};
    const std::int64_t d = divisors[Decimals];
    std::int64_t quot = q / d;
    const std::int64_t rem = q % d;  // same sign as q
    const std::int64_t twice = rem < 0 ? -2 * rem : 2 * rem;
    if (twice > d || (twice == d && (quot % 2) != 0)) quot += (q < 0) ? -1 : 1;
    q = quot;
  } else if (Decimals > 4) {
    const int zeros = Decimals - 4 < Precision ? Decimals - 4 : Precision;
    n -= zeros;
  }

  // Magnitude in unsigned arithmetic: the most negative currency has no
  // signed counterpart.
  std::uint64_t u = static_cast<std::uint64_t>(q);
  if (q < 0) {
    u = 0 - u;
    BCD.SignSpecialPlaces = static_cast<std::uint8_t>(BCD.SignSpecialPlaces | SignBit);
  }

  std::uint8_t digits[MaxDigits] = {};
  for (int pos = n - 1; pos >= 0; --pos) {
    digits[pos] = static_cast<std::uint8_t>(u % 10);
    u /= 10;
  }
  if (u != 0) return false;

  const int used = (Precision + 1) / 2;
  for (int k = 0; k < used; ++k) BCD.Fraction[k] = static_cast<std::uint8_t>((digits[2 * k] << 4) | digits[2 * k + 1]);
  return true;
}

}  // namespace zephrin
