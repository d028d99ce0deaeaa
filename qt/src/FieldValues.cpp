// Field values as Qt values and back.
#include "FieldValues.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <string>

#include "QtText.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/DateTime.h"

namespace zephrin::qt {

namespace {

// The model never shows the bytes of these types: a cell of such a field reads "(BLOB)", and only
// the edit role gets the bytes.
bool IsBinary(TFieldType Type) {
  switch (Type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return true;
    default: return false;
  }
}

// Tells whether an empty string is a value of its own for the type. For the other types, such as
// numbers and dates, emptied text can only mean null.
bool HoldsText(TFieldType Type) {
  return Type == ftString || Type == ftMemo || Type == ftFmtMemo || Type == ftUnknown || IsBinary(Type);
}

QDate ToQDate(TDateTime Value) {
  int Year = 0, Month = 0, Day = 0;
  DecodeDate(Value, Year, Month, Day);
  return QDate(Year, Month, Day);
}

QTime ToQTime(TDateTime Value) {
  int Hour = 0, Min = 0, Sec = 0, MSec = 0;
  DecodeTime(Value, Hour, Min, Sec, MSec);
  return QTime(Hour, Min, Sec, MSec);
}

TDateTime FromQDate(QDate Date) { return EncodeDate(Date.year(), Date.month(), Date.day()); }
TDateTime FromQTime(QTime Time) { return EncodeTime(Time.hour(), Time.minute(), Time.second(), Time.msec()); }

}  // namespace

// The field's type picks the Qt type. An exception from a conversion passes through to the model,
// which then leaves that one cell empty.
QVariant FieldValue(const TField& Field) {
  // Null is settled before any conversion, so a null integer gives an empty cell and not a number.
  if (Field.IsNull()) return {};
  const TFieldType Type = Field.DataType();
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return Field.AsInteger();
    case ftBoolean: return Field.AsBoolean();
    case ftFloat:
    case ftCurrency: return Field.AsFloat();
    case ftDate: return ToQDate(Field.AsDateTime());
    case ftTime: return ToQTime(Field.AsDateTime());
    case ftDateTime: {
      const TDateTime Value = Field.AsDateTime();
      return QDateTime(ToQDate(Value), ToQTime(Value));
    }
    default: break;
  }
  const std::string Text = Field.AsString();
  // The size is passed along because binary data may hold zero bytes, which would otherwise end
  // the array early.
  if (IsBinary(Type)) return QByteArray(Text.data(), static_cast<qsizetype>(Text.size()));
  // Exact decimals keep every digit as text, as Qt's own SQL models do.
  return FromUtf8(Text);
}

QVariant FieldDisplayValue(const TField& Field) {
  if (IsBinary(Field.DataType()) && !Field.IsNull()) return QStringLiteral("(BLOB)");
  return FieldValue(Field);
}

// The type of the Qt value, not of the field, picks the setter. The record must already be in edit
// or insert state: the model runs Edit or Append first and reports whatever is thrown here.
void SetFieldValue(TField& Field, const QVariant& Value) {
  const TFieldType Type = Field.DataType();
  if (!Value.isValid() || Value.isNull()) {
    Field.Clear();
    return;
  }
  switch (Value.typeId()) {
    case QMetaType::QString: {
      const QString Text = Value.toString();
      // Emptying a cell of an ftInteger field makes it null, while in an ftString field it stores
      // an empty string.
      if (Text.isEmpty() && !HoldsText(Type))
        Field.Clear();
      else
        Field.SetAsString(ToUtf8(Text));
      return;
    }
    case QMetaType::QByteArray: {
      const QByteArray Bytes = Value.toByteArray();
      Field.SetAsString(std::string(Bytes.constData(), static_cast<std::size_t>(Bytes.size())));
      return;
    }
    case QMetaType::Bool: Field.SetAsBoolean(Value.toBool()); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: Field.SetAsInteger(Value.toInt()); return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      if (Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftAutoInc) {
        const double Number = Value.toDouble();
        // A whole number in int range goes in as an integer: 42.0 is set as 42, while 2.5 or
        // 3000000000 goes on to SetAsFloat. The range is tested before the cast, which is
        // undefined for a double that does not fit; NaN fails the first comparison.
        if (std::trunc(Number) == Number && Number >= -2147483648.0 && Number <= 2147483647.0) {
          Field.SetAsInteger(static_cast<int>(Number));
          return;
        }
      }
      Field.SetAsFloat(Value.toDouble());
      return;
    case QMetaType::QDate: Field.SetAsDateTime(FromQDate(Value.toDate())); return;
    case QMetaType::QTime: Field.SetAsDateTime(FromQTime(Value.toTime())); return;
    case QMetaType::QDateTime: {
      const QDateTime Stamp = Value.toDateTime();
      Field.SetAsDateTime(CombineDateTime(FromQDate(Stamp.date()), FromQTime(Stamp.time())));
      return;
    }
    default: Field.SetAsString(ToUtf8(Value.toString())); return;
  }
}

// Decides the right alignment of cells and headers. BCD fields count as numeric although
// FieldValue returns them as text.
bool IsNumericField(const TField& Field) {
  switch (Field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return true;
    default: return false;
  }
}

}  // namespace zephrin::qt
