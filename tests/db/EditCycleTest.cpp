// The edit cycle: call order into the record-buffer interface, the read-only
// refusal, inserts and appends, deletes, the error events, calculated fields,
// old and new values, and the errors that name the dataset or field.
#include <gtest/gtest.h>

#include <algorithm>

#include "DbTestSupport.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin::test {
namespace {

// Clamping Count to the list's size keeps the end iterator within the vector, so a log that is too
// short gives a shorter result and a failed comparison instead of an invalid range. Tests use it
// to pin the first calls of an operation and leave the ones after them open.
std::vector<std::string> Prefix(const std::vector<std::string>& Calls, std::size_t Count) {
  return {Calls.begin(), Calls.begin() + static_cast<std::ptrdiff_t>(std::min(Count, Calls.size()))};
}

// Goes through Rows rather than moving the dataset, so the active record and the call log's order
// play no part. The result is in storage order, so one comparison checks which rows exist and
// where they stand.
std::vector<int> RowIds(const TMemoryDataSet& DataSet) {
  std::vector<int> Ids;
  for (int I = 0; I < static_cast<int>(DataSet.Rows.size()); ++I) Ids.push_back(DataSet.RowId(I));
  return Ids;
}

std::string RowName(const TMemoryDataSet& DataSet, int Row) {
  // Column 1 is NAME in the datasets MakePeople builds. The raw bytes may carry a terminator and
  // padding, so the text is cut at the first NUL; when there is none, find gives npos and substr
  // keeps the whole string.
  std::string Raw = DataSet.Raw(Row, 1);
  return Raw.substr(0, Raw.find('\0'));
}

TEST(DataSetEdit, EditPositionsTheCursorThenEditsAndPostRefetches) {
  auto People = MakePeople(5);
  TRing Ring(*People, 3);
  People->Open();  // ring holds 1..3, the cursor stands on 3, record 1 is active
  // Open has already logged calls of its own. Without this clear the exact comparison after Edit
  // would see them too.
  People->Calls.clear();
  People->Edit();
  EXPECT_EQ(People->State(), dsEdit);
  // The whole list is compared, not a prefix, so Edit may make no further major call. The cursor
  // is on record 3 while record 1 is active, which is why it has to be moved before InternalEdit.
  EXPECT_EQ(People->MajorCalls(),
            (std::vector<std::string>{"GetCanModify", "InternalSetToRecord", "InternalGotoBookmark", "InternalEdit"}));
  People->FieldByName("NAME")->SetAsString("Ann");
  EXPECT_TRUE(People->Modified());
  People->Calls.clear();
  People->Post();
  // Two calls are pinned: the post, then the refetch of the current record. What follows while the
  // ring is filled again is left open.
  EXPECT_EQ(Prefix(People->MajorCalls(), 2), (std::vector<std::string>{"InternalPost", "GetRecord:current"}));
  EXPECT_EQ(People->State(), dsBrowse);
  EXPECT_FALSE(People->Modified());
  // The stored row is checked first and the field after it, so both the write to the dataset and
  // the refetched buffer are covered.
  EXPECT_EQ(RowName(*People, 0), "Ann");
  EXPECT_EQ(People->FieldByName("NAME")->AsString(), "Ann");
  EXPECT_EQ(People->BufferedRecordCount(), 3);
}

TEST(DataSetEdit, CancelRefetchesWithoutPosting) {
  auto People = MakePeople(3);
  People->Open();
  People->Edit();
  People->FieldByName("NAME")->SetAsString("Changed");
  People->Calls.clear();
  People->Cancel();
  auto Calls = People->MajorCalls();
  // The refetch after InternalCancel is what brings P1 back into the buffer that held "Changed".
  EXPECT_EQ(Prefix(Calls, 2), (std::vector<std::string>{"InternalCancel", "GetRecord:current"}));
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalPost"), 0);
  EXPECT_EQ(People->FieldByName("NAME")->AsString(), "P1");
  EXPECT_EQ(RowName(*People, 0), "P1");
}

TEST(DataSetEdit, ReadOnlyRefusalReachesNoOtherOperation) {
  auto People = MakePeople(3);
  People->Open();
  People->ReadOnlyData = true;
  // Pointers to members let the four operations share one loop body. They take the type TDataSet,
  // so the call below needs the plain pointer from get(), as unique_ptr has no ->* operator.
  const std::vector<std::pair<const char*, void (TDataSet::*)()>> Operations = {{"Edit", &TDataSet::Edit},
                                                                                {"Insert", &TDataSet::Insert},
                                                                                {"Append", &TDataSet::Append},
                                                                                {"Delete", &TDataSet::Delete}};
  for (const auto& [Name, Operation] : Operations) {
    SCOPED_TRACE(Name);
    // Cleared on each pass; otherwise the second operation would find two GetCanModify entries and
    // fail the exact comparison.
    People->Calls.clear();
    EXPECT_EQ(DatabaseErrorOf([&] { (People.get()->*Operation)(); }), "People: Cannot modify a read-only dataset");
    // A single entry proves that the refusal comes before the cursor is moved or a new record is
    // initialised.
    EXPECT_EQ(People->MajorCalls(), std::vector<std::string>{"GetCanModify"});
    EXPECT_EQ(People->State(), dsBrowse);
  }
  EXPECT_FALSE(People->CanModify());
  EXPECT_EQ(People->Rows.size(), 3u);
}

TEST(DataSetEdit, FailuresNameTheDataSetOrField) {
  auto People = MakePeople(2);
  auto Empty = MakePeople(0);
  Empty->SetName("Nobody");
  // The cases share their datasets and depend on their order. People is closed for the first two,
  // is opened by the AGE case and stays open for those after it, and the read-only ID case leaves
  // it in edit state. Moving a case can change which error it meets.
  const std::vector<std::pair<std::function<void()>, std::string>> Cases = {
      {[&] { People->Post(); }, "People: Cannot perform this operation on a closed dataset"},
      {[&] { People->Edit(); }, "People: Cannot perform this operation on a closed dataset"},
      {[&] {
         People->Open();
         People->FieldByName("AGE");
       },
       "People: Field 'AGE' not found"},
      {[&] { People->FieldByName("NAME")->SetAsString("x"); }, "People: Dataset not in edit or insert mode"},
      {[&] { People->Post(); }, "People: Dataset not in edit or insert mode"},
      {[&] { People->ClearFields(); }, "People: Dataset not in edit or insert mode"},
      {[&] {
         // The dataset itself may still be modified, so Edit succeeds and the error comes from
         // writing the read-only field.
         People->FieldByName("ID")->SetReadOnly(true);
         People->Edit();
         People->FieldByName("ID")->SetAsInteger(3);
       },
       "People: Field 'ID' cannot be modified"},
      {[&] {
         Empty->Open();
         Empty->Delete();
       },
       "Nobody: Cannot perform this operation on an empty dataset"},
  };
  for (const auto& [Action, Message] : Cases) {
    SCOPED_TRACE(Message);
    EXPECT_EQ(DatabaseErrorOf(Action), Message);
  }
  // The refused write changed nothing.
  EXPECT_EQ(People->RowId(0), 1);
}

TEST(DataSetEdit, InsertGoesBeforeTheActiveRecordAndPostsThere) {
  auto People = MakePeople(5);
  TRing Ring(*People, 3);
  People->Open();
  People->Next();  // record 2
  std::vector<std::string> Events;
  // The returned handler captures Name by value because the parameter is gone by the time an event
  // fires. Events is captured by reference, so the handlers write into the one list checked below.
  auto Log = [&](const char* Name) { return [&Events, Name](TDataSet*) { Events.push_back(Name); }; };
  People->SetBeforeInsert(Log("BeforeInsert"));
  People->SetAfterInsert(Log("AfterInsert"));
  People->SetBeforeScroll(Log("BeforeScroll"));
  People->SetAfterScroll(Log("AfterScroll"));
  // This handler fills NAME but not ID, so the checks below can tell a value given by the event
  // from one that was left null.
  People->SetOnNewRecord([&](TDataSet* DataSet) {
    Events.push_back("OnNewRecord");
    DataSet->FieldByName("NAME")->SetAsString("New");
  });
  People->Calls.clear();
  People->Insert();
  // The new record is filled between the two scroll events and before AfterInsert, so an
  // AfterInsert handler already sees the values OnNewRecord has set.
  EXPECT_EQ(Events,
            (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(People->State(), dsInsert);
  EXPECT_FALSE(People->Modified());  // values set by OnNewRecord do not count
  EXPECT_TRUE(People->FieldByName("ID")->IsNull());
  EXPECT_EQ(People->FieldByName("NAME")->AsString(), "New");
  EXPECT_EQ(Prefix(People->MajorCalls(), 3),
            (std::vector<std::string>{"GetCanModify", "InitRecord", "InternalInsert"}));
  EXPECT_TRUE(People->GetBookmark().empty());  // a new record has none

  People->FieldByName("ID")->SetAsInteger(99);
  People->Calls.clear();
  People->Post();
  // The cursor goes to the record the new one was inserted before.
  EXPECT_EQ(Prefix(People->MajorCalls(), 4), (std::vector<std::string>{"InternalSetToRecord", "InternalGotoBookmark",
                                                                       "InternalPost", "GetRecord:current"}));
  // Record 2 was active when Insert was called, so 99 lands between 1 and 2.
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 99, 2, 3, 4, 5}));
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 99);
  // Moving on from 99 to 2 shows that the buffers follow the same order as the stored rows after
  // the post.
  People->Next();
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
}

TEST(DataSetEdit, CancelledInsertLeavesTheRingAsBefore) {
  auto People = MakePeople(5);
  TRing Ring(*People, 3);
  People->Open();
  People->Next();
  People->Insert();
  People->FieldByName("ID")->SetAsInteger(50);
  // Cancel has to drop the pending record with ID 50 and make record 2 active again. The step back
  // to record 1 then checks that the neighbouring buffer is still right.
  People->Cancel();
  EXPECT_EQ(People->State(), dsBrowse);
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
  People->Prior();
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
}

TEST(DataSetEdit, InsertIntoAnEmptyDataSetAndEditOfEmptyInserts) {
  auto People = MakePeople(0);
  People->Open();
  People->Edit();  // nothing to edit: a new record instead
  EXPECT_EQ(People->State(), dsInsert);
  // The pending record counts here, although no row has been stored yet.
  EXPECT_FALSE(People->IsEmpty());
  People->FieldByName("ID")->SetAsInteger(1);
  People->Post();
  EXPECT_EQ(RowIds(*People), std::vector<int>{1});
  // Once a row is stored, Bof and Eof must not both be true, since that would describe a dataset
  // with no records.
  EXPECT_FALSE(People->Bof() && People->Eof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
}

TEST(DataSetEdit, AppendGoesToTheEnd) {
  // Eight rows do not fit in a ring of three, so after Open the end of the data is not buffered
  // and Append has to fetch it.
  auto People = MakePeople(8);
  TRing Ring(*People, 3);
  People->Open();
  People->Calls.clear();
  People->Append();
  auto Calls = People->MajorCalls();
  // After InternalLast the records are read backwards, hence "GetRecord:prior". The new record is
  // initialised before the cursor moves.
  EXPECT_EQ(Prefix(Calls, 4),
            (std::vector<std::string>{"GetCanModify", "InitRecord", "InternalLast", "GetRecord:prior"}));
  // Index 2 is the last of the three ring slots, which leaves slots 0 and 1 for existing records.
  EXPECT_EQ(People->ActiveRecord(), 2);  // the last records come before the new one
  People->FieldByName("ID")->SetAsInteger(100);
  People->FieldByName("NAME")->SetAsString("Last");
  People->Post();
  // Row indexes start at 0, so index 8 is the ninth row, right behind the eight that were there.
  EXPECT_EQ(People->RowId(8), 100);
  EXPECT_EQ(RowName(*People, 8), "Last");
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 100);
  People->Prior();
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 8);
}

TEST(DataSetEdit, DeleteRemovesTheActiveRecordAfterPositioningTheCursor) {
  auto People = MakePeople(4);
  TRing Ring(*People, 3);
  People->Open();
  People->Next();  // record 2, the cursor is on 3
  std::vector<std::string> Events;
  People->SetBeforeDelete([&](TDataSet*) { Events.push_back("BeforeDelete"); });
  People->SetAfterDelete([&](TDataSet*) { Events.push_back("AfterDelete"); });
  People->Calls.clear();
  People->Delete();
  // As with Edit, the cursor must go back to the active record first. It stands on 3 here, so a
  // delete without that step would not aim at record 2.
  EXPECT_EQ(Prefix(People->MajorCalls(), 4), (std::vector<std::string>{"GetCanModify", "InternalSetToRecord",
                                                                       "InternalGotoBookmark", "InternalDelete"}));
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeDelete", "AfterDelete"}));
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 3, 4}));
  // The record that followed the deleted one becomes current.
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
  People->Last();
  // Rows 1, 3 and 4 are left at this point, so this removes 4 and steps back to 3.
  People->Delete();  // the last record: the one before it becomes current
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
  // Deleting a record being inserted cancels the insert.
  People->Insert();
  // No stored row may go in this case, so the list below still holds 1 and 3.
  People->Delete();
  EXPECT_EQ(People->State(), dsBrowse);
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 3}));
}

TEST(DataSetEdit, InsertRecordAndAppendRecordGoThroughInternalAddRecord) {
  auto People = MakePeople(3);
  People->Open();
  People->Next();
  People->Calls.clear();
  People->InsertRecord({Variant(20), Variant("Ins")});
  auto Calls = People->MajorCalls();
  // The entry is searched for in the whole log because its place among the other calls is not part
  // of what is tested.
  EXPECT_NE(std::find(Calls.begin(), Calls.end(), "InternalAddRecord:insert"), Calls.end());
  // The record is stored through InternalAddRecord instead of InternalPost, so a dataset has to
  // handle both ways in.
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalPost"), 0);
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 20, 2, 3}));
  EXPECT_EQ(People->FieldByName("NAME")->AsString(), "Ins");
  EXPECT_EQ(People->State(), dsBrowse);

  // Null() stores a null on purpose, unlike the empty Variant() used further down. Four rows exist
  // after the insert, so this one gets index 4.
  People->AppendRecord({Variant(30), Null()});
  EXPECT_EQ(People->RowId(4), 30);
  EXPECT_TRUE(People->IsRawNull(4, 1));
  // An empty variant leaves the field as the new record has it.
  People->AppendRecord({Variant(), Variant("NoId")});
  EXPECT_TRUE(People->IsRawNull(5, 0));
  EXPECT_EQ(RowName(*People, 5), "NoId");
}

TEST(DataSetEdit, AFailedInsertRecordReturnsToBrowsingWithControlsEnabled) {
  auto People = MakePeople(3);
  People->Open();
  People->Next();
  // The handler throws before the record is handed to the dataset, so InsertRecord has to undo the
  // insert it has begun.
  People->SetBeforePost([](TDataSet*) { throw EDatabaseError("refused"); });
  People->Calls.clear();
  EXPECT_EQ(DatabaseErrorOf([&] { People->InsertRecord({Variant(20), Variant("Ins")}); }), "refused");
  auto Calls = People->MajorCalls();
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalAddRecord:insert"), 0);
  EXPECT_EQ(People->State(), dsBrowse);
  // The exception must not leave the controls disabled, or attached controls would stay without
  // updates after the error.
  EXPECT_FALSE(People->ControlsDisabled());
  EXPECT_EQ(RowIds(*People), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
}

TEST(DataSetEdit, ErrorEventsFailAbortOrRetry) {
  // Failures is how many posts are to be refused, and Posts how many times InternalPost should be
  // reached. Raises and Aborts say whether an error leaves Post and whether it is an EAbort.
  struct TCase {
    TDataAction Action;
    int Failures;
    bool Raises;
    bool Aborts;
    int Posts;
  };
  // With daRetry and two failures, attempts one and two are refused and the event is asked twice;
  // the third succeeds, giving three posts and no error. With daFail and daAbort the first refusal
  // ends the operation.
  const TCase Cases[] = {
      {daFail, 1, true, false, 1},
      {daAbort, 1, true, true, 1},
      {daRetry, 2, false, false, 3},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Action));
    auto People = MakePeople(2);
    People->Open();
    int Asked = 0;
    People->SetOnPostError([&](TDataSet* DataSet, EDatabaseError& E, TDataAction& Action) {
      ++Asked;
      EXPECT_EQ(DataSet, People.get());
      EXPECT_EQ(E.Message(), "People: Post refused");
      Action = Case.Action;
    });
    People->Edit();
    People->FieldByName("NAME")->SetAsString("X");
    People->PostFailures = Case.Failures;
    People->Calls.clear();
    bool Raised = false, Aborted = false;
    // EAbort has a handler of its own that sets both flags, so a quiet abort can be told from a
    // database error that reaches the caller.
    try {
      People->Post();
    } catch (const EAbort&) {
      Raised = Aborted = true;
    } catch (const EDatabaseError&) {
      Raised = true;
    }
    EXPECT_EQ(Raised, Case.Raises);
    EXPECT_EQ(Aborted, Case.Aborts);
    auto Calls = People->MajorCalls();
    EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalPost"), Case.Posts);
    // One question is expected for each refused attempt: min(1, 1) = 1 for daFail and daAbort,
    // min(2, 3) = 2 for daRetry.
    EXPECT_EQ(Asked, Case.Failures > 0 ? std::min(Case.Failures, Case.Posts) : 0);
    // A failed post keeps the edit; a successful one ends it.
    EXPECT_EQ(People->State(), Case.Raises ? dsEdit : dsBrowse);
    EXPECT_EQ(RowName(*People, 0), Case.Raises ? "P1" : "X");
  }
}

TEST(DataSetEdit, EditAndDeleteErrorEventsAreAskedToo) {
  auto People = MakePeople(2);
  People->Open();
  int EditAsked = 0, DeleteAsked = 0;
  // Choosing daAbort here turns the failure into an EAbort. The delete handler below leaves its
  // action as it was given, so the database error itself arrives.
  People->SetOnEditError([&](TDataSet*, EDatabaseError&, TDataAction& Action) {
    ++EditAsked;
    Action = daAbort;
  });
  People->SetOnDeleteError([&](TDataSet*, EDatabaseError&, TDataAction&) { ++DeleteAsked; });
  // A vanished record makes positioning the cursor fail inside the operation.
  People->Rows.erase(People->Rows.begin());
  // The row was erased directly from Rows, past the dataset's own operations. This call comes
  // before Edit so that the cursor really is positioned again and the missing record is noticed.
  People->CursorPosChanged();
  EXPECT_THROW(People->Edit(), EAbort);
  EXPECT_EQ(EditAsked, 1);
  EXPECT_EQ(People->State(), dsBrowse);
  EXPECT_EQ(DatabaseErrorOf([&] { People->Delete(); }), "People: Record not found");
  EXPECT_EQ(DeleteAsked, 1);
}

TEST(DataSetEdit, CheckBrowseModePostsAModifiedRecordAndCancelsAnUnmodifiedOne) {
  auto People = MakePeople(3);
  People->Open();
  People->Edit();
  People->FieldByName("NAME")->SetAsString("Moved");
  People->Next();  // leaves the record: posted
  EXPECT_EQ(RowName(*People, 0), "Moved");
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
  People->Edit();
  People->Calls.clear();
  // Nothing was written since Edit, so leaving the record cancels the edit, and an unchanged row
  // is not posted.
  People->Next();
  auto Calls = People->MajorCalls();
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalPost"), 0);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalCancel"), 1);
}

TEST(DataSetEdit, RequiredFieldWithoutValueStopsThePostBeforeTheDataSet) {
  auto People = MakePeople(1);
  People->Open();
  People->FieldByName("ID")->SetRequired(true);
  People->Insert();
  People->Calls.clear();
  // ID is null in the new record, so the check fails before InternalPost is reached. The dataset
  // stays in insert state, where the value can still be supplied.
  EXPECT_EQ(DatabaseErrorOf([&] { People->Post(); }), "People: Field 'ID' must have a value");
  auto Calls = People->MajorCalls();
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "InternalPost"), 0);
  EXPECT_EQ(People->State(), dsInsert);
}

TEST(DataSetEdit, OnValidateSeesTheNewValueAndCanRefuseIt) {
  auto People = MakePeople(1);
  People->Open();
  TField* Name = People->FieldByName("NAME");
  std::vector<std::string> Seen;
  // While the handler runs, the field reads as the value about to be stored. Throwing from it
  // makes the write fail and leaves the former value in place.
  Name->SetOnValidate([&](TField* Field) {
    Seen.push_back(Field->AsString());
    if (Field->AsString() == "Bad") throw EDatabaseError("refused");
  });
  int Changes = 0;
  Name->SetOnChange([&](TField*) { ++Changes; });
  People->Edit();
  Name->SetAsString("Good");
  EXPECT_THROW(Name->SetAsString("Bad"), EDatabaseError);
  EXPECT_EQ(Seen, (std::vector<std::string>{"Good", "Bad"}));
  EXPECT_EQ(Name->AsString(), "Good");
  // The refused write raised no change event, so the count covers "Good" alone.
  EXPECT_EQ(Changes, 1);
}

TEST(DataSetEdit, OldAndNewValuesAreReadInTheirStates) {
  auto People = MakePeople(1);
  People->Open();
  TField* Name = People->FieldByName("NAME");
  People->Edit();
  Name->SetAsString("After");
  // Both values can be read during the edit: the old one from before the change, the new one as
  // last written.
  EXPECT_EQ(VarToStr(Name->OldValue()), "P1");
  EXPECT_EQ(VarToStr(Name->NewValue()), "After");
  EXPECT_TRUE(Name->CurValue().IsNull());  // the dataset offers no buffer for it
  Name->SetNewValue(Variant("Set"));
  EXPECT_EQ(Name->AsString(), "Set");
  EXPECT_EQ(People->State(), dsEdit);
}

// --- Calculated fields ------------------------------------------------------------------

// People with persistent fields ID, NAME and the calculated UPPER and LEN.
struct TCalcPeople {
  std::unique_ptr<TMemoryDataSet> DataSet = MakePeople(3);
  // Declared ahead of the fields because members are initialised in declaration order and each
  // field takes this address as its owner.
  TComponent Form{nullptr};
  TIntegerField* Id = new TIntegerField(&Form);
  TStringField* Name = new TStringField(&Form);
  TStringField* Upper = new TStringField(&Form);
  TIntegerField* Length = new TIntegerField(&Form);
  std::vector<TDataSetState> StatesSeen;
  int Calculations = 0;

  TCalcPeople() {
    Id->SetFieldName("ID");
    Name->SetFieldName("NAME");
    Name->SetSize(10);
    Upper->SetFieldName("UPPER");
    Upper->SetSize(10);
    Upper->SetFieldKind(fkCalculated);
    Length->SetFieldName("LEN");
    Length->SetFieldKind(fkCalculated);
    // Name, size and kind are set before a field is attached. The element type is spelled out
    // because a braced list of different pointer types has no common type to deduce.
    for (TField* Field : std::initializer_list<TField*>{Id, Name, Upper, Length}) Field->SetDataSet(DataSet.get());
    // The handler captures this, so the object must stay at its address for as long as the dataset
    // can calculate fields.
    DataSet->SetOnCalcFields([this](TDataSet* Set) {
      ++Calculations;
      StatesSeen.push_back(Set->State());
      std::string Text = Name->AsString();
      if (Text.empty()) return;  // UPPER and LEN stay null
      Upper->SetAsString(UpperCase(Text));
      Length->SetAsInteger(static_cast<int>(Text.size()));
    });
  }
  // Members are destroyed in reverse order, which would end Form before the dataset. The explicit
  // reset lets the dataset go first, while Form and the fields attached to it still exist.
  ~TCalcPeople() { DataSet.reset(); }
};

TEST(DataSetCalcFields, CalculatedFieldsAreWrittenAndReadInTheirOwnArea) {
  TCalcPeople P;
  P.DataSet->Open();
  EXPECT_FALSE(P.DataSet->DefaultFields());
  // Each calculated field: one has-value byte and its value.
  EXPECT_EQ(P.DataSet->CalcFieldsSize(), (1 + 11) + (1 + 4));
  EXPECT_EQ(P.Upper->Offset(), 0);
  // UPPER takes bytes 0 to 11: its has-value byte and 11 for ten characters and a terminator. LEN
  // therefore starts at 12.
  EXPECT_EQ(P.Length->Offset(), 12);
  // A calculated field has no column behind it, which -1 marks.
  EXPECT_EQ(P.Upper->FieldNo(), -1);
  EXPECT_EQ(P.Upper->AsString(), "P1");
  EXPECT_EQ(P.Length->AsInteger(), 2);
  EXPECT_FALSE(P.StatesSeen.empty());
  // all_of is true for an empty list, so the check above it is needed to prove that the event
  // fired at all.
  EXPECT_TRUE(std::all_of(P.StatesSeen.begin(), P.StatesSeen.end(), [](TDataSetState S) { return S == dsCalcFields; }));
  // Calculated values live in the buffers, not in the rows.
  EXPECT_EQ(P.DataSet->Rows[0].Data.size(), 5u + 12u);
}

TEST(DataSetCalcFields, NullNameLeavesTheCalculatedFieldsNull) {
  TCalcPeople P;
  // The null name makes the handler return early, so this record shows what UPPER and LEN hold
  // when nothing is assigned.
  P.DataSet->AddRow(4, nullptr);
  P.DataSet->Open();
  P.DataSet->Last();
  EXPECT_TRUE(P.Name->IsNull());
  EXPECT_TRUE(P.Upper->IsNull());
  EXPECT_TRUE(P.Length->Value().IsNull());
}

TEST(DataSetCalcFields, AutoCalcFieldsRecalculatesOnEveryChange) {
  for (bool Auto : {true, false}) {
    SCOPED_TRACE(Auto);
    TCalcPeople P;
    P.DataSet->SetAutoCalcFields(Auto);
    P.DataSet->Open();
    P.DataSet->Edit();
    P.Name->SetAsString("longer");
    // With automatic calculation the write to NAME updates UPPER at once. Without it UPPER keeps
    // "P1" until Post fetches the record again.
    EXPECT_EQ(P.Upper->AsString(), Auto ? "LONGER" : "P1");
    P.DataSet->Post();
    EXPECT_EQ(P.Upper->AsString(), "LONGER");  // refetched, so calculated again
  }
}

TEST(DataSetCalcFields, CalculatedFieldsCannotBeWrittenOutsideTheCalculation) {
  TCalcPeople P;
  P.DataSet->Open();
  EXPECT_EQ(DatabaseErrorOf([&] { P.Upper->SetAsString("x"); }), "People: Dataset not in edit or insert mode");
  EXPECT_FALSE(P.Upper->CanModify());
  // CanModify speaks of the field and not of the state: NAME can be modified even though the
  // dataset is only browsing here.
  EXPECT_TRUE(P.Name->CanModify());
}

}  // namespace
}  // namespace zephrin::test
