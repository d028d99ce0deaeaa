// TODBCParam: assignment from and to other parameters and fields.
#include "zephrin/components/Param.h"

#include "zephrin/db/Field.h"

namespace zephrin {

void TODBCParam::Assign(TPersistent* Source) {
  if (auto* Param = dynamic_cast<TODBCParam*>(Source)) {
    AssignParam(Param);
    return;
  }
  if (auto* Field = dynamic_cast<TField*>(Source)) {
    AssignField(Field);
    return;
  }
  TPersistent::Assign(Source);
}

void TODBCParam::AssignTo(TPersistent* Dest) {
  if (auto* Field = dynamic_cast<TField*>(Dest)) {
    // A null parameter's value is only a placeholder: the field becomes null.
    if (FIsNull)
      Field->Clear();
    else
      Field->SetAsVariant(FData);
    return;
  }
  TPersistent::AssignTo(Dest);
}

TFieldType TODBCParam::FieldParamType(TField* Field) {
  // Memos too long for a string slot still bind as strings, by reference.
  if (Field->DataType() == ftMemo && Field->Size() > 255) return ftString;
  return Field->DataType();
}

void TODBCParam::AssignField(TField* Field) {
  if (Field == nullptr) return;
  SetDataType(FieldParamType(Field));
  if (Field->IsNull()) {
    Clear();
  } else {
    InitValue();
    FData = Field->AsVariant();
  }
  FBound = true;
  FName = Field->FieldName();
}

void TODBCParam::AssignFieldValue(TField* Field, const Variant& Value) {
  if (Field == nullptr) return;
  SetDataType(FieldParamType(Field));
  if (VarIsNull(Value)) {
    Clear();
  } else {
    InitValue();
    FData = Value;
  }
  FBound = true;
}

}  // namespace zephrin
