// Field values as Qt values and back.
#pragma once

#include <QVariant>

namespace zephrin {
class TField;
}

namespace zephrin::qt {

/// The value of `Field` in its natural Qt type; an empty variant for null.
QVariant FieldValue(const TField& Field);
/// What a view shows for `Field`: its value, except for binary values,
/// which show as "(BLOB)".
QVariant FieldDisplayValue(const TField& Field);
/// Sets `Field` from a Qt value: an empty variant clears it (null), as does
/// empty text for a field that holds no text; text is taken by the field's
/// own conversion, so its errors are the field's.
void SetFieldValue(TField& Field, const QVariant& Value);
/// Whether `Field` holds a number (shown right-aligned).
bool IsNumericField(const TField& Field);

}  // namespace zephrin::qt
