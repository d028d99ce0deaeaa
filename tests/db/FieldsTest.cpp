// Fields: every field class in its native buffer format, nulls, conversions
// and their errors, text, field definitions, default and persistent fields,
// and blob fields through the dataset's blob stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <typeinfo>

#include "DbTestSupport.h"
#include "zephrin/db/BinaryFields.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/BooleanField.h"
#include "zephrin/db/DateTimeFields.h"
#include "zephrin/db/FMTBcdField.h"
#include "zephrin/db/FieldClasses.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/List.h"
#include "zephrin/rtl/Stream.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin::test {
namespace {

// Copies the value's memory as it is, so T must be trivially copyable and the result has the byte
// order of the machine running the tests.
template <class T>
std::string Bytes(T Value) {
  std::string Result(sizeof Value, '\0');
  std::memcpy(Result.data(), &Value, sizeof Value);
  return Result;
}

// A BCD record of precision 32 whose last digits are `Digits`.
std::string Bcd(std::uint8_t SignPlaces, const std::string& Digits) {
  // Starting from a zeroed record matters because whole records are compared byte by byte,
  // including digits that are not in use.
  TBcd Value{};
  Value.Precision = 32;
  Value.SignSpecialPlaces = SignPlaces;
  // Digits is padded on the left to 32 places, so it must not be longer than that, or the unsigned
  // subtraction wraps round.
  std::string All = std::string(32 - Digits.size(), '0') + Digits;
  // Two digits share a byte, the first in the high half. "12345" is padded with 27 zeros, so its
  // last three bytes become 0x01, 0x23 and 0x45.
  for (int I = 0; I < 32; I += 2)
    Value.Fraction[I / 2] = static_cast<std::uint8_t>(((All[I] - '0') << 4) | (All[I + 1] - '0'));
  return Bytes(Value);
}

// The packed decimal record of a decimal text.
std::string ExactBcd(const char* Text) {
  TBcd Value{};
  // EXPECT is used because ASSERT needs a function that returns void. A text that does not parse
  // is reported by name and the test goes on.
  EXPECT_TRUE(TryStrToBcd(Text, Value)) << Text;
  return Bytes(Value);
}

// A dataset named Values with one column V and one row holding `Raw` (null
// when Raw is empty).
std::unique_ptr<TMemoryDataSet> OneValue(TFieldType Type, int Size, const std::string& Raw) {
  auto DataSet = std::make_unique<TMemoryDataSet>();
  DataSet->SetName("Values");
  DataSet->AddColumn("V", Type, Size);
  int Row = DataSet->AddEmptyRow();
  // No length is passed along, so Raw has to hold as many bytes as the column's native format
  // takes. With an empty Raw the column stays as AddEmptyRow made it.
  if (!Raw.empty()) DataSet->SetRaw(Row, 0, Raw.data());
  return DataSet;
}

// One round trip for a field class: RawIn is read through Text and Check, then Write changes the
// field, and the stored bytes must equal RawOut. Check may be null, but Write is called without a
// test and must be set.
struct TNativeCase {
  const char* Name;
  TFieldType Type;
  int Size;
  std::string RawIn;
  std::string Text;  // AsString of RawIn ("" when not checked)
  std::function<void(TField*)> Check;
  std::function<void(TField*)> Write;
  std::string RawOut;
};

std::vector<TNativeCase> NativeCases() {
  // The value is milliseconds: the day number times the milliseconds in a day, plus the time of
  // day. 13:05:09 is 46800 + 300 + 9 = 47109 seconds, or 47109000 ms.
  const double Leap = 730179.0 * MSecsPerDay + 47109000.0;  // 2000-02-29 13:05:09
  // The writes are chosen to show conversions as well. "hello world" is cut to the five characters
  // the column holds, " 42 " loses its blanks, and 8.4 is stored as 8. Day 693594 stands for
  // 1899-12-30, so a date column drops the eight hours and a time column drops the day. A varbytes
  // value starts with a two-byte length, and "abcdef" is cut to 4 bytes.
  return {
      {"string", ftString, 5, std::string("abc\0\0\0", 6), "abc", nullptr,
       [](TField* F) { F->SetAsString("hello world"); }, std::string("hello\0", 6)},
      {"smallint", ftSmallint, 0, Bytes<std::int16_t>(-2), "-2", [](TField* F) { EXPECT_EQ(F->AsInteger(), -2); },
       [](TField* F) { F->SetAsInteger(300); }, Bytes<std::int16_t>(300)},
      {"word", ftWord, 0, Bytes<std::uint16_t>(65535), "65535", nullptr, [](TField* F) { F->SetAsInteger(40000); },
       Bytes<std::uint16_t>(40000)},
      {"integer", ftInteger, 0, Bytes<std::int32_t>(-123456), "-123456",
       [](TField* F) { EXPECT_DOUBLE_EQ(F->AsFloat(), -123456.0); }, [](TField* F) { F->SetAsString(" 42 "); },
       Bytes<std::int32_t>(42)},
      {"autoinc", ftAutoInc, 0, Bytes<std::int32_t>(7), "7", nullptr, [](TField* F) { F->SetAsFloat(8.4); },
       Bytes<std::int32_t>(8)},
      {"boolean true", ftBoolean, 0, Bytes<std::int16_t>(0x0100), "True",
       [](TField* F) { EXPECT_TRUE(F->AsBoolean()); }, [](TField* F) { F->SetAsBoolean(false); },
       Bytes<std::int16_t>(0)},
      {"boolean from text", ftBoolean, 0, Bytes<std::int16_t>(0), "False", nullptr,
       [](TField* F) { F->SetAsString("t"); }, Bytes<std::int16_t>(1)},
      {"float", ftFloat, 0, Bytes(1.5), "1.5", nullptr, [](TField* F) { F->SetAsFloat(-2.25); }, Bytes(-2.25)},
      {"currency", ftCurrency, 0, Bytes(12.5), "12.5",
       [](TField* F) {
         // Currency is an integer count of ten-thousandths, so 12.5 reads as 125000. The display
         // text has two decimals, while AsString gives the shorter "12.5".
         EXPECT_EQ(F->AsCurrency(), 125000);
         EXPECT_EQ(F->DisplayText(), "12.50");
       },
       [](TField* F) { F->SetAsCurrency(1234500); }, Bytes(123.45)},
      {"bcd", ftBCD, 2, Bcd(2, "12345"), "123.45",
       [](TField* F) {
         // Five digits with two places make 123.45, which is 1234500 ten-thousandths. In the
         // record written next, 0x82 is the sign bit 0x80 together with 2 places.
         EXPECT_EQ(F->AsCurrency(), 1234500);
         EXPECT_EQ(VarType(F->Value()), varCurrency);
       },
       [](TField* F) { F->SetAsCurrency(-1234500); }, Bcd(0x82, "12345")},
      {"exact decimal", ftFMTBcd, 4, ExactBcd("12345678901234.5678"), "12345678901234.5678",
       [](TField* F) {
         EXPECT_EQ(F->AsFloat(), 12345678901234.5678);
         // Four decimals fit currency exactly, so no digit may be lost on the way.
         EXPECT_EQ(F->AsCurrency(), 123456789012345678);
         EXPECT_EQ(VarToStr(F->Value()), "12345678901234.5678");
         // The value has a fraction and lies far beyond 32 bits, so reading it as an integer must
         // raise an error and not return a cut number.
         EXPECT_THROW(F->AsInteger(), EDatabaseError);
       },
       [](TField* F) { F->SetAsString("-0.0100"); }, ExactBcd("-0.0100")},
      {"exact decimal from a float", ftFMTBcd, 4, ExactBcd("0"), "0", nullptr, [](TField* F) { F->SetAsFloat(1.005); },
       ExactBcd("1.005")},
      {"date", ftDate, 0, Bytes<std::int32_t>(730179), "",
       [](TField* F) { EXPECT_DOUBLE_EQ(F->AsDateTime(), EncodeDate(2000, 2, 29)); },
       [](TField* F) { F->SetAsDateTime(EncodeDate(1899, 12, 30) + EncodeTime(8, 0, 0, 0)); },
       Bytes<std::int32_t>(693594)},
      {"time", ftTime, 0, Bytes<std::int32_t>(47109000), "",
       [](TField* F) { EXPECT_NEAR(F->AsDateTime(), EncodeTime(13, 5, 9, 0), 1e-9); },
       [](TField* F) { F->SetAsDateTime(EncodeDate(2001, 1, 1) + EncodeTime(6, 0, 0, 0)); },
       Bytes<std::int32_t>(21600000)},
      {"datetime", ftDateTime, 0, Bytes(Leap), "",
       [](TField* F) { EXPECT_NEAR(F->AsDateTime(), EncodeDate(2000, 2, 29) + EncodeTime(13, 5, 9, 0), 1e-8); },
       [](TField* F) { F->SetAsDateTime(EncodeDate(1899, 12, 30) + EncodeTime(0, 0, 1, 0)); },
       Bytes(693594.0 * MSecsPerDay + 1000.0)},
      {"bytes", ftBytes, 4, "\x01\x02\x03\x04", "\x01\x02\x03\x04",
       [](TField* F) {
         Variant V = F->Value();
         // ASSERT leaves the check at once if the variant is no array, since the lines below index
         // into it. Four bytes give bounds 0 to 3, and element 2 holds the third byte.
         ASSERT_TRUE(V.IsArray());
         EXPECT_EQ(V.ArrayHighBound(), 3);
         EXPECT_EQ(V[2].AsInteger(), 3);
       },
       [](TField* F) { F->SetAsString("ab"); }, std::string("ab\0\0", 4)},
      {"varbytes", ftVarBytes, 4, std::string("\x03\x00xyz\x00", 6), "xyz", nullptr,
       [](TField* F) { F->SetAsString("abcdef"); },
       std::string("\x04\x00"
                   "abcd",
                   6)},
  };
}

TEST(FieldNativeFormats, EveryFieldClassReadsAndWritesItsNativeFormat) {
  // The table runs once for each setting of WideShorts with the same RawOut, so the width in the
  // buffer must not show in the stored bytes.
  for (bool Wide : {false, true}) {
    for (const TNativeCase& Case : NativeCases()) {
      SCOPED_TRACE(std::string(Case.Name) + (Wide ? " (4-byte shorts)" : ""));
      auto DataSet = OneValue(Case.Type, Case.Size, Case.RawIn);
      // Set before Open, so that the fields are created and read with this setting from the start.
      DataSet->WideShorts = Wide;
      DataSet->Open();
      TField* Field = DataSet->FieldByName("V");
      EXPECT_EQ(Field->DataType(), Case.Type);
      EXPECT_FALSE(Field->IsNull());
      if (!Case.Text.empty()) {
        EXPECT_EQ(Field->AsString(), Case.Text);
      }
      if (Case.Check) Case.Check(Field);
      DataSet->Edit();
      Case.Write(Field);
      DataSet->Post();
      // Comparing the stored bytes, not the field, also catches a wrong write that the same field
      // would read back without complaint.
      EXPECT_EQ(DataSet->Raw(0, 0), Case.RawOut);
    }
  }
}

TEST(FieldNativeFormats, NullReadsAsNullInEveryClass) {
  for (const TNativeCase& Case : NativeCases()) {
    SCOPED_TRACE(Case.Name);
    auto DataSet = OneValue(Case.Type, Case.Size, "");
    DataSet->Open();
    TField* Field = DataSet->FieldByName("V");
    EXPECT_TRUE(Field->IsNull());
    EXPECT_EQ(Field->AsString(), "");
    EXPECT_EQ(Field->DisplayText(), "");
    EXPECT_TRUE(Field->Value().IsNull());
    // Writing null clears a value again.
    DataSet->Edit();
    // A real value is written first, so that the null that follows has something to clear and the
    // final check does not pass on a column that was null all along.
    Case.Write(Field);
    Field->SetValue(Null());
    DataSet->Post();
    EXPECT_TRUE(DataSet->IsRawNull(0, 0));
  }
}

TEST(FieldNativeFormats, DataSizesFollowTheNativeFormats) {
  // For size 10, a string adds a terminator (11) and varbytes a two-byte length (12), while plain
  // bytes add nothing. A memo reports 0 because its value goes through the blob stream.
  const std::pair<TFieldType, int> Sizes[] = {{ftString, 11},   {ftSmallint, 2}, {ftInteger, 4},  {ftWord, 2},
                                              {ftBoolean, 2},   {ftFloat, 8},    {ftCurrency, 8}, {ftBCD, 34},
                                              {ftDate, 4},      {ftTime, 4},     {ftDateTime, 8}, {ftBytes, 10},
                                              {ftVarBytes, 12}, {ftAutoInc, 4},  {ftMemo, 0}};
  for (auto [Type, Expected] : Sizes) {
    SCOPED_TRACE(FieldTypeName(Type));
    // The field is created without an owner, so the unique_ptr is what deletes it.
    std::unique_ptr<TField> Field(CreateFieldOfType(Type, nullptr));
    ASSERT_NE(Field, nullptr);
    if (Type == ftString || Type == ftBytes || Type == ftVarBytes) Field->SetSize(10);
    EXPECT_EQ(Field->DataSize(), Expected);
  }
  // Types without a field class give a null pointer and raise no error, so callers have to test
  // the result.
  EXPECT_EQ(CreateFieldOfType(ftUnknown, nullptr), nullptr);
  EXPECT_EQ(CreateFieldOfType(ftCursor, nullptr), nullptr);
}

TEST(FieldConversions, BadValuesRaiseErrorsNamingTheField) {
  struct TCase {
    TFieldType Type;
    std::function<void(TField*)> Write;
    std::string Message;
  };
  // Each case starts from a null field, so a failed write that stored something would be seen
  // afterwards. The full message is compared, including the range limits: the smallint and word
  // cases report the limits of their 16-bit types.
  const TCase Cases[] = {
      {ftInteger, [](TField* F) { F->SetAsString("abc"); }, "'abc' is not a valid integer value for field 'V'"},
      {ftSmallint, [](TField* F) { F->SetAsInteger(40000); },
       "40000 is not a valid value for field 'V'. The allowed range is -32768 to 32767"},
      {ftWord, [](TField* F) { F->SetAsInteger(-1); },
       "-1 is not a valid value for field 'V'. The allowed range is 0 to 65535"},
      {ftFloat, [](TField* F) { F->SetAsString("1x5"); }, "'1x5' is not a valid floating point value for field 'V'"},
      {ftBoolean, [](TField* F) { F->SetAsString("maybe"); }, "'maybe' is not a valid boolean value"},
      {ftBoolean, [](TField* F) { F->SetAsDateTime(1.0); }, "Cannot access field 'V' as type DateTime"},
      {ftDate, [](TField* F) { F->SetAsBoolean(true); }, "Cannot access field 'V' as type Boolean"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Message);
    auto DataSet = OneValue(Case.Type, 0, "");
    DataSet->Open();
    DataSet->Edit();
    EXPECT_EQ(DatabaseErrorOf([&] { Case.Write(DataSet->FieldByName("V")); }), Case.Message);
    EXPECT_TRUE(DataSet->FieldByName("V")->IsNull());  // nothing was stored
  }
}

TEST(FieldConversions, IntegerRangeAndBcdPrecisionAreEnforced) {
  auto DataSet = OneValue(ftInteger, 0, Bytes<std::int32_t>(5));
  DataSet->Open();
  auto* Field = static_cast<TIntegerField*>(DataSet->FieldByName("V"));
  Field->SetMinValue(1);
  Field->SetMaxValue(10);
  DataSet->Edit();
  // The limits belong to the range: 10 is accepted and 11 is refused.
  Field->SetAsInteger(10);
  EXPECT_EQ(DatabaseErrorOf([&] { Field->SetAsInteger(11); }),
            "11 is not a valid value for field 'V'. The allowed range is 1 to 10");

  auto Decimal = OneValue(ftBCD, 2, "");
  Decimal->Open();
  auto* Bcd = static_cast<TBCDField*>(Decimal->FieldByName("V"));
  // Precision counts all digits, not just the decimals. 12.34 has four and fits; 123.45 has five
  // and is refused, leaving 12.34 in the field.
  Bcd->SetPrecision(4);
  Decimal->Edit();
  Bcd->SetAsString("12.34");
  EXPECT_EQ(Bcd->AsCurrency(), 123400);
  EXPECT_EQ(DatabaseErrorOf([&] { Bcd->SetAsCurrency(1234500); }), "Invalid value for field 'V'");
  EXPECT_EQ(Bcd->AsCurrency(), 123400);
}

TEST(FieldText, TextDisplayTextAndTheirEvents) {
  auto DataSet = OneValue(ftFloat, 0, Bytes(2.5));
  DataSet->Open();
  auto* Field = static_cast<TFloatField*>(DataSet->FieldByName("V"));
  EXPECT_EQ(Field->Text(), "2.5");
  Field->SetDisplayFormat("%.3f");
  EXPECT_EQ(Field->DisplayText(), "2.500");
  // The display format must not reach Text, which is the form used for editing.
  EXPECT_EQ(Field->Text(), "2.5");
  // One handler serves both texts and is told by Display which of them is wanted.
  Field->SetOnGetText([](TField*, std::string& Text, bool Display) { Text = Display ? "shown" : "edited"; });
  EXPECT_EQ(Field->DisplayText(), "shown");
  EXPECT_EQ(Field->Text(), "edited");
  std::string Typed;
  Field->SetOnSetText([&](TField*, const std::string& Text) { Typed = Text; });
  DataSet->Edit();
  // With OnSetText assigned, the typed text goes to the handler and is not converted, so the field
  // still holds 2.5 although "7" was entered.
  Field->SetText("7");
  EXPECT_EQ(Typed, "7");
  EXPECT_DOUBLE_EQ(Field->AsFloat(), 2.5);
  Field->SetDisplayLabel("Value");
  EXPECT_EQ(Field->DisplayName(), "Value");
}

TEST(FieldText, StringsPassThroughTranslateInPlace) {
  auto People = MakePeople(1);
  People->Open();
  TField* Name = People->FieldByName("NAME");
  People->Calls.clear();
  EXPECT_EQ(Name->AsString(), "P1");
  People->Edit();
  Name->SetAsString("Zed");
  auto Calls = People->CallList();
  // The read of "P1" gives one plain translation and the write of "Zed" one marked oem. The third
  // count makes sure that neither used a separate target buffer.
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Translate:same"), 1);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Translate:same:oem"), 1);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "Translate:different"), 0);
  Name->SetTransliterate(false);
  People->Calls.clear();
  // The returned text is of no interest here; the call is made for what it leaves in the log.
  Name->AsString();
  Calls = People->CallList();
  // rfind with position 0 can match only at the start, so this counts every entry that begins with
  // "Translate", whatever follows.
  EXPECT_EQ(
      std::count_if(Calls.begin(), Calls.end(), [](const std::string& C) { return C.rfind("Translate", 0) == 0; }), 0);
}

TEST(FieldBasics, FieldWithoutDataSetAndAssign) {
  TIntegerField Loose(nullptr);
  Loose.SetFieldName("LOOSE");
  // With no dataset there is no name to put in front, so the message begins with the field.
  EXPECT_EQ(DatabaseErrorOf([&] { Loose.AsInteger(); }), "Field 'LOOSE' has no dataset");

  auto People = MakePeople(2);
  People->Open();
  auto Other = MakePeople(0);
  Other->SetName("Other");
  Other->Open();
  Other->Insert();
  // Assign reads from a dataset that is browsing and writes to one that is inserting; only the
  // target needs a state that allows writing.
  Other->FieldByName("NAME")->Assign(People->FieldByName("NAME"));
  Other->FieldByName("ID")->Assign(People->FieldByName("ID"));
  EXPECT_EQ(Other->FieldByName("NAME")->AsString(), "P1");
  EXPECT_EQ(Other->FieldByName("ID")->AsInteger(), 1);
  // Assigning a null pointer clears the field.
  Other->FieldByName("ID")->Assign(nullptr);
  EXPECT_TRUE(Other->FieldByName("ID")->IsNull());
}

// --- Field definitions and field lists ---------------------------------------------

TEST(FieldDefinitions, DefinitionsAreFoundIgnoringCase) {
  auto People = MakePeople(0);
  TFieldDefs& Defs = People->FieldDefs();
  Defs.Add("ID", ftInteger, 0, true);
  // The last argument gives field number 5 explicitly. ID above has none, and gets 1 from its
  // position.
  TFieldDef* Price = Defs.AddFieldDef("Price", ftBCD, 2, false, 5);
  Price->SetPrecision(12);
  EXPECT_EQ(Defs.Count(), 2);
  EXPECT_EQ(Defs[0]->FieldNo(), 1);
  EXPECT_TRUE(Defs[0]->Required());
  EXPECT_EQ(Defs.IndexOf("price"), 1);
  EXPECT_EQ(Defs.Find("PRICE"), Price);
  EXPECT_EQ(Price->Index(), 1);
  EXPECT_EQ(Defs.FindDef("AGE"), nullptr);
  // Find and FindDef differ on an unknown name: Find raises an error that names the dataset,
  // FindDef returns null.
  EXPECT_EQ(DatabaseErrorOf([&] { Defs.Find("AGE"); }), "People: Field 'AGE' not found");
  TFieldDefs Copy(nullptr);
  Copy.Assign(&Defs);
  EXPECT_EQ(Copy.Count(), 2);
  EXPECT_EQ(Copy[1]->Precision(), 12);
  // The explicit field number survives the copy, although the definition is second in the list.
  EXPECT_EQ(Copy[1]->FieldNo(), 5);
  Defs.Clear();
  EXPECT_EQ(Defs.Count(), 0);
}

TEST(FieldDefinitions, DefaultFieldsGetTheClassOfTheirType) {
  struct TCase {
    TFieldType Type;
    // type_info objects cannot be copied but exist for the whole program, so a reference is
    // enough.
    const std::type_info& Class;
  };
  const TCase Cases[] = {
      {ftString, typeid(TStringField)},   {ftSmallint, typeid(TSmallintField)}, {ftInteger, typeid(TIntegerField)},
      {ftWord, typeid(TWordField)},       {ftAutoInc, typeid(TAutoIncField)},   {ftBoolean, typeid(TBooleanField)},
      {ftFloat, typeid(TFloatField)},     {ftCurrency, typeid(TCurrencyField)}, {ftBCD, typeid(TBCDField)},
      {ftDate, typeid(TDateField)},       {ftTime, typeid(TTimeField)},         {ftDateTime, typeid(TDateTimeField)},
      {ftBytes, typeid(TBytesField)},     {ftVarBytes, typeid(TVarBytesField)}, {ftBlob, typeid(TBlobField)},
      {ftMemo, typeid(TMemoField)},       {ftGraphic, typeid(TGraphicField)},   {ftFmtMemo, typeid(TMemoField)},
      {ftParadoxOle, typeid(TBlobField)}, {ftDBaseOle, typeid(TBlobField)},     {ftTypedBinary, typeid(TBlobField)},
      {ftFMTBcd, typeid(TFMTBCDField)},
  };
  TMemoryDataSet DataSet;
  for (const TCase& Case : Cases) DataSet.AddColumn(std::string("C") + FieldTypeName(Case.Type), Case.Type, 8);
  DataSet.Open();
  // The loop below uses the field index for Cases too, so a difference in count has to stop the
  // test here.
  ASSERT_EQ(DataSet.FieldCount(), static_cast<int>(std::size(Cases)));
  int Blob = 0;
  for (int I = 0; I < DataSet.FieldCount(); ++I) {
    TField* Field = DataSet.Fields()[I];
    SCOPED_TRACE(Field->FieldName());
    // typeid on the dereferenced pointer gives the class of the actual object, not TField.
    EXPECT_EQ(typeid(*Field), Cases[I].Class);
    EXPECT_EQ(Field->DataType(), Cases[I].Type);
    EXPECT_EQ(Field->FieldNo(), I + 1);
    EXPECT_EQ(Field->Owner(), &DataSet);
    // Blob fields are numbered 0, 1, 2 ... in their Offset.
    if (Field->IsBlob()) {
      // The counter moves on for blob fields alone, so the columns lying between them leave no gap
      // in the numbering.
      EXPECT_EQ(Field->Offset(), Blob++);
    }
  }
  // The seven are blob, memo, graphic, formatted memo, the two OLE types and typed binary.
  EXPECT_EQ(DataSet.BlobFieldCount(), 7);
  EXPECT_EQ(DataSet.CalcFieldsSize(), 0);
}

TEST(FieldDefinitions, FieldListsAndLookupsIgnoreCase) {
  auto People = MakePeople(1);
  People->Open();
  EXPECT_EQ(People->FieldByName("name"), People->Fields()[1]);
  EXPECT_EQ(People->FindField("Age"), nullptr);
  std::vector<TField*> List;
  People->GetFieldList(List, "name; ID");
  // The list follows the order of the names asked for, not that of the columns, and the blank
  // after the semicolon is ignored.
  EXPECT_EQ(List, (std::vector<TField*>{People->Fields()[1], People->Fields()[0]}));
  TList Plain;
  EXPECT_EQ(DatabaseErrorOf([&] { People->GetFieldList(Plain, "ID;AGE"); }), "People: Field 'AGE' not found");
  // ID comes first and exists, yet the failure on AGE leaves the caller's list empty.
  EXPECT_EQ(Plain.Count(), 0);
  TStringList Names;
  People->GetFieldNames(Names);
  EXPECT_EQ(Names.Text(), "ID\r\nNAME\r\n");
  EXPECT_EQ(DatabaseErrorOf([&] { People->Fields()[2]; }), "People: Field index out of range");
  EXPECT_EQ(VarToStr(People->FieldValues("NAME")), "P1");
}

TEST(FieldDefinitions, PersistentFieldsAreBoundByNameAndOutliveTheDataSet) {
  TComponent Form(nullptr);
  auto* Name = new TStringField(&Form);
  Name->SetFieldName("NAME");
  Name->SetSize(10);
  auto People = MakePeople(2);
  Name->SetDataSet(People.get());
  People->Open();
  // One attached field is enough to switch off the default ones, so the ID column gets no field at
  // all.
  EXPECT_FALSE(People->DefaultFields());
  EXPECT_EQ(People->FieldCount(), 1);
  EXPECT_EQ(Name->FieldNo(), 2);  // from the definition, not the list position
  EXPECT_EQ(Name->AsString(), "P1");
  // A field cannot be detached while the dataset is open.
  EXPECT_EQ(DatabaseErrorOf([&] { Name->SetDataSet(nullptr); }),
            "People: Cannot perform this operation on an open dataset");
  People->Close();
  EXPECT_EQ(People->FieldCount(), 1);  // persistent fields stay after a close
  People.reset();
  // Form owns the field, so the dataset must not destroy it but has to clear the field's pointer
  // to itself.
  EXPECT_EQ(Name->DataSet(), nullptr);
  EXPECT_EQ(Form.ComponentCount(), 1);
}

TEST(FieldDefinitions, DestroyedFieldLeavesItsDataSet) {
  auto People = MakePeople(1);
  auto* Id = new TIntegerField(nullptr);
  Id->SetFieldName("ID");
  Id->SetDataSet(People.get());
  EXPECT_EQ(People->FieldCount(), 1);
  // The field has no owner, so the test deletes it. It must take itself off the dataset's list, or
  // the dataset would keep a dangling pointer.
  delete Id;
  EXPECT_EQ(People->FieldCount(), 0);
}

TEST(FieldDefinitions, MismatchedAndDuplicateFieldsAreRefused) {
  auto People = MakePeople(1);
  TComponent Form(nullptr);
  auto* Id = new TStringField(&Form);
  Id->SetFieldName("ID");
  Id->SetDataSet(People.get());
  // The types are compared when the dataset opens, not when the field is attached. "Expecting"
  // names the field's own type and "actual" that of the column.
  EXPECT_EQ(DatabaseErrorOf([&] { People->Open(); }),
            "People: Type mismatch for field 'ID', expecting: String actual: Integer");
  EXPECT_FALSE(People->GetActive());
  auto* Twin = new TIntegerField(&Form);
  // The different case is deliberate: "id" still collides with "ID". The refused field must end up
  // without a dataset.
  Twin->SetFieldName("id");
  EXPECT_EQ(DatabaseErrorOf([&] { Twin->SetDataSet(People.get()); }), "People: Duplicate field name 'id'");
  EXPECT_EQ(Twin->DataSet(), nullptr);
  auto* Unknown = new TIntegerField(&Form);
  Unknown->SetFieldName("AGE");
  // The mismatched field is taken off first, so that the next Open fails on the unknown name and
  // not on the type again.
  Id->SetDataSet(nullptr);
  Unknown->SetDataSet(People.get());
  EXPECT_EQ(DatabaseErrorOf([&] { People->Open(); }), "People: Field 'AGE' not found");
}

// --- Blob fields ---------------------------------------------------------------------

struct TNotes {
  std::unique_ptr<TMemoryDataSet> DataSet = std::make_unique<TMemoryDataSet>();
  TNotes() {
    DataSet->SetName("Notes");
    DataSet->AddColumn("ID", ftInteger);
    DataSet->AddColumn("BODY", ftMemo);
    DataSet->AddColumn("DATA", ftBlob);
    std::int32_t Id = 1;
    DataSet->SetRaw(DataSet->AddEmptyRow(), 0, &Id);
    // Blobs is keyed by column index: 1 is BODY and 2 is DATA. The second row gets no entry, so
    // both of its blobs are null.
    DataSet->Rows[0].Blobs[1] = "first note";
    Id = 2;
    DataSet->SetRaw(DataSet->AddEmptyRow(), 0, &Id);
    DataSet->Open();
  }
  // Looked up on each call and not kept, because closing the dataset removes its default fields
  // and a stored pointer would dangle.
  TBlobField* Body() { return static_cast<TBlobField*>(DataSet->FieldByName("BODY")); }
  TBlobField* Data() { return static_cast<TBlobField*>(DataSet->FieldByName("DATA")); }
};

TEST(BlobFields, ValuesGoThroughTheBlobStream) {
  TNotes N;
  EXPECT_EQ(N.Body()->AsString(), "first note");
  EXPECT_EQ(N.Body()->BlobSize(), 10);
  EXPECT_EQ(N.Body()->DisplayText(), "(MEMO)");
  // The display text is a fixed placeholder; the content itself is reached through Text and
  // AsString.
  EXPECT_EQ(N.Body()->Text(), "first note");
  EXPECT_TRUE(N.Data()->IsNull());
  EXPECT_EQ(N.Data()->DisplayText(), "(Blob)");
  EXPECT_TRUE(N.Data()->Value().IsNull());

  N.DataSet->Edit();
  // The length is given because the data starts with a NUL byte, which would otherwise end the
  // string before its first character.
  N.Data()->SetAsString(std::string("\x00\x01\x02", 3));
  EXPECT_TRUE(N.Data()->Modified());
  EXPECT_TRUE(N.DataSet->Modified());
  EXPECT_EQ(N.Data()->AsString(), std::string("\x00\x01\x02", 3));
  N.DataSet->Post();
  EXPECT_FALSE(N.Data()->Modified());
  // Posting moves the bytes into the row unchanged, and the field's modified flag has been reset
  // by then.
  EXPECT_EQ(N.DataSet->Rows[0].Blobs[2], std::string("\x00\x01\x02", 3));

  N.DataSet->Edit();
  N.Body()->SetAsString("discarded");
  N.DataSet->Cancel();
  EXPECT_FALSE(N.Body()->Modified());
  // Cancel must throw away the pending blob and its modified flag, so that the stored note is read
  // again.
  EXPECT_EQ(N.Body()->AsString(), "first note");

  N.DataSet->Edit();
  N.Body()->Clear();
  N.DataSet->Post();
  EXPECT_TRUE(N.Body()->IsNull());
  // A cleared blob has its entry removed from the row. An empty string left behind would still
  // count as 1.
  EXPECT_EQ(N.DataSet->Rows[0].Blobs.count(1), 0u);
}

TEST(BlobFields, StreamsAndFilesLoadAndSaveTheWholeValue) {
  TNotes N;
  TMemoryStream Out;
  N.Body()->SaveToStream(Out);
  // The memory block has no terminator, so the string is built from its address and size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<std::size_t>(Out.Size())),
            "first note");

  std::string Path = testing::TempDir() + "zephrin_blob_field_test.bin";
  {
    // The inner block closes the file before it is loaded, so that the buffered text has reached
    // the disk.
    std::ofstream File(Path, std::ios::binary);
    File << "from a file";
  }
  N.DataSet->Next();
  N.DataSet->Edit();
  N.Data()->LoadFromFile(Path);
  N.DataSet->Post();
  EXPECT_EQ(N.DataSet->Rows[1].Blobs[2], "from a file");
  std::string Copy = Path + ".out";
  N.Data()->SaveToFile(Copy);
  std::ifstream In(Copy, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being read as a function
  // declaration.
  std::string Back((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Back, "from a file");
  std::remove(Path.c_str());
  std::remove(Copy.c_str());

  TStringStream Source("streamed");
  // Starting at position 3 would give "eamed" if the load began at the current position; the field
  // must receive "streamed".
  Source.SetPosition(3);
  N.DataSet->Edit();
  N.Body()->LoadFromStream(Source);  // the whole stream, whatever its position
  EXPECT_EQ(N.Body()->AsString(), "streamed");
}

TEST(BlobFields, WritingOutsideAnEditAndWrongBlobTypesAreRefused) {
  TNotes N;
  EXPECT_EQ(DatabaseErrorOf([&] { N.Body()->SetAsString("x"); }), "Notes: Dataset not in edit or insert mode");
  N.DataSet->Close();
  // The accessor itself fails, as the default fields are gone after Close.
  EXPECT_EQ(DatabaseErrorOf([&] { N.Body(); }), "Notes: Field 'BODY' not found");
  TBlobField Loose(nullptr);
  Loose.SetFieldName("LOOSE");
  // A string type is refused, while the graphic type set next is taken over. Neither call needs a
  // dataset.
  EXPECT_EQ(DatabaseErrorOf([&] { Loose.SetBlobType(ftString); }), "Field 'LOOSE' is not a blob field");
  Loose.SetBlobType(ftGraphic);
  EXPECT_EQ(Loose.BlobType(), ftGraphic);
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// The dataset's own packed decimal conversions, which BCD fields use unless
// a dataset supplies others.
TEST(BcdConversion, RecordsToCurrencyAndBack) {
  TMemoryDataSet DataSet;
  // Passes on the conversion's result, so that each check below can test success and value
  // separately.
  auto ToCurr = [&](const std::string& Record, Currency& Value) { return DataSet.BCDToCurr(Record.data(), Value); };
  Currency Value = 0;
  EXPECT_TRUE(ToCurr(Bcd(2, "12345"), Value));
  EXPECT_EQ(Value, 1234500);
  EXPECT_TRUE(ToCurr(Bcd(0x82, "12345"), Value));
  EXPECT_EQ(Value, -1234500);
  EXPECT_TRUE(ToCurr(Bcd(6, "123456789"), Value));  // 123.456789: rounded to 4 places
  // 123.456789 lies nearer to 123.4568 than to 123.4567, which gives 1234568.
  EXPECT_EQ(Value, 1234568);
  EXPECT_TRUE(ToCurr(Bcd(5, "125"), Value));  // 0.00125: a tie goes to the even digit
  EXPECT_EQ(Value, 12);
  std::string NoPrecision = Bcd(2, "1");
  // The first byte is the precision, which Bcd has set to 32. With 0 the record is not valid.
  NoPrecision[0] = 0;
  // 77 is a marker: a failed conversion has to leave the caller's value as it was.
  Value = 77;
  EXPECT_FALSE(ToCurr(NoPrecision, Value));
  EXPECT_EQ(Value, 77);
  EXPECT_FALSE(ToCurr(Bcd(0, std::string(32, '9')), Value));  // does not fit 64 bits

  struct TCase {
    Currency Value;
    int Precision;
    int Decimals;
    bool Fits;
    std::string Digits;  // all Precision digits
    bool Negative;
  };
  // Values are ten-thousandths, so 25000 is 2.5 and becomes 2, while 35000 is 3.5 and becomes 4.
  // 990000 is 99, which needs two digits and does not fit precision 1. With six decimals, 123.45
  // is filled up to the digits 123450000.
  const TCase Cases[] = {
      {1234500, 32, 2, true, std::string(27, '0') + "12345", false},
      {25000, 5, 0, true, "00002", false},  // 2.5: ties to even
      {35000, 5, 0, true, "00004", false},  // 3.5
      {-5000, 5, 0, true, "00000", false},  // -0.5 rounds to 0, no sign
      {990000, 5, 0, true, "00099", false},
      {990000, 1, 0, false, "", false},
      {1234500, 32, 6, true, std::string(23, '0') + "123450000", false},
      {-1, 32, 4, true, std::string(31, '0') + "1", true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Value) + " p" + std::to_string(Case.Precision) + " d" +
                 std::to_string(Case.Decimals));
    TBcd Record{};
    ASSERT_EQ(DataSet.CurrToBCD(Case.Value, &Record, Case.Precision, Case.Decimals), Case.Fits);
    // A refused value has no expected digits, so the record is not looked at.
    if (!Case.Fits) continue;
    EXPECT_EQ(Record.Precision, Case.Precision);
    // The low six bits hold the number of decimals and bit 0x80 the sign, so each is masked out
    // and checked on its own.
    EXPECT_EQ(Record.SignSpecialPlaces & 0x3F, Case.Decimals);
    EXPECT_EQ((Record.SignSpecialPlaces & 0x80) != 0, Case.Negative);
    std::string Digits;
    // Even positions are in the high half of a byte and odd ones in the low half. For "00002" with
    // precision 5, the 2 at position 4 is the high half of Fraction[2], so digits are packed from
    // the left.
    for (int I = 0; I < Case.Precision; ++I)
      Digits.push_back(
          static_cast<char>('0' + ((I % 2 == 0) ? Record.Fraction[I / 2] >> 4 : Record.Fraction[I / 2] & 0x0F)));
    EXPECT_EQ(Digits, Case.Digits);
  }
}

}  // namespace
}  // namespace zephrin::test
