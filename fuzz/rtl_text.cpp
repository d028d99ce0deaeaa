// Fuzz target: the runtime layer's readers of text that comes from outside
// (drivers, users, stored forms): numbers, currency, dates and times, string
// list texts, comma texts, format strings and variant conversions.
//
// The first byte picks the format settings, the rest is the text. A reader
// may refuse a text only with the library's own conversion errors; whatever
// it reads must survive a round trip through its own text form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Strings.h"
#include "zephrin/rtl/Variant.h"

using namespace zephrin;

namespace {

TFormatSettings PickSettings(std::uint8_t Choice) {
  TFormatSettings S;
  if (Choice & 1) {
    S.DecimalSeparator = ',';
    S.ThousandSeparator = '.';
  }
  switch ((Choice >> 1) & 3) {
    case 1: S.ShortDateFormat = "dd/mm/yyyy", S.DateSeparator = '.'; break;
    case 2: S.ShortDateFormat = "m/d/yy", S.DateSeparator = '/'; break;
    case 3: S.ShortDateFormat = "c", S.LongTimeFormat = "tt"; break;  // formats naming formats
    default: break;
  }
  if (Choice & 8) S.TimeSeparator = '.';
  return S;
}

void Check(bool Ok) {
  if (!Ok) std::abort();
}

void Numbers(const std::string& T, const TFormatSettings& S) {
  double V = 0;
  if (TryStrToFloat(T, V, S) && std::isfinite(V)) {
    Check(DriverTextToFloat(FloatToDriverText(V)) == V);
    double Back = StrToFloat(FloatToStr(V, S), S);
    Check(Back == V || std::fabs(Back - V) <= std::fabs(V) * 1e-14);
    (void)FloatToStrF(V, ffFixed, 15, 4, S);
    (void)FloatToStrF(V, ffNumber, 18, 18, S);
    (void)FloatToStrF(V, ffExponent, 17, 4, S);
  }
  if (TryDriverTextToFloat(T, V) && std::isfinite(V)) (void)FloatToDriverFixed(V, 18);
  Currency C = 0;
  if (TryStrToCurr(T, C, S)) Check(StrToCurr(CurrToStr(C, S), S) == C);
  std::int64_t I = 0;
  if (TryStrToInt64(T, I)) Check(StrToInt64(IntToStr(I)) == I);
}

void Dates(const std::string& T, const TFormatSettings& S) {
  TDateTime D = 0;
  const TFormatSettings& Driver = DriverFormatSettings();
  bool Parsed = TryStrToDateTime(T, D, S) || TryStrToDate(T, D, S) || TryStrToTime(T, D, S);
  if (!Parsed) return;
  TTimeStamp TS = DateTimeToTimeStamp(D);
  std::string Text = FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", D, Driver);
  TDateTime Back = StrToDateTime(Text, Driver);
  TTimeStamp BackTS = DateTimeToTimeStamp(Back);
  Check(BackTS.Date == TS.Date && BackTS.Time == TS.Time);
  Check(TimeStampToMSecs(MSecsToTimeStamp(TimeStampToMSecs(TS))) == TimeStampToMSecs(TS));
  (void)DateTimeToStr(D, S);
  (void)FormatDateTime("c dddddd tt am/pm a/p ampm mmmm ddd", D, S);
}

void Lists(const std::string& T) {
  TStringList A, B;
  A.SetText(T);
  B.SetText(A.Text());
  Check(A.Equals(B));
  A.SetCommaText(T);
  B.SetCommaText(A.CommaText());
  Check(A.Equals(B));
  std::size_t Pos = 0;
  int Names = 0;
  while (Pos < T.size() && Names++ < 100000) (void)ExtractFieldName(T, Pos);
  Check(Pos >= T.size());
  (void)A.Values(T);
}

void Formats(const std::string& T) {
  try {
    (void)Format(T, {"text", 12, 1.5, std::int64_t{-7}});
  } catch (const EConvertError&) {
  }
}

void Variants(const std::string& T) {
  Variant V(T);
  try {
    (void)V.AsInteger();
  } catch (const EVariantError&) {
  }
  try {
    (void)V.AsDouble();
  } catch (const EVariantError&) {
  }
  try {
    (void)V.AsCurrency();
  } catch (const EVariantError&) {
  }
  try {
    (void)V.AsBoolean();
  } catch (const EVariantError&) {
  }
  try {
    (void)V.AsDateTime();
  } catch (const EVariantError&) {
  }
  (void)VarCompareValue(V, Variant(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  TFormatSettings S = PickSettings(Data[0]);
  std::string T(reinterpret_cast<const char*>(Data + 1), Size - 1);
  // Nothing may escape: the readers answer yes or no, and what they accept
  // must format and read back without an error.
  Numbers(T, S);
  Dates(T, S);
  Lists(T);
  Formats(T);
  SetFormatSettings(S);
  Variants(T);
  return 0;
}
