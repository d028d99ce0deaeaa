// Navigation over the buffer ring: both directions, both ends, empty
// datasets, bookmarks, counts, the cost of a move, and opening and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <numeric>

#include "DbTestSupport.h"
#include "zephrin/db/StringField.h"

// Counts heap allocations while `GCountAllocations` is set, to show that the
// browse path allocates nothing.
namespace {
// Both counters are constant-initialised, so they are usable even when a static initialiser
// elsewhere calls operator new before main. They are atomic because any thread may allocate. The
// flag starts false, so allocations outside a measured stretch pass through uncounted.
std::atomic<bool> GCountAllocations{false};
std::atomic<long> GAllocations{0};
}  // namespace

// The replaced allocation functions below pair malloc with free, which g++
// cannot see through when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
  // Relaxed order is enough: the flag decides whether to count and publishes no other data.
  // Counting comes before malloc, so a failed request counts too.
  if (GCountAllocations.load(std::memory_order_relaxed)) GAllocations.fetch_add(1);
  // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
  // asks for one.
  if (void* P = std::malloc(Size == 0 ? 1 : Size)) return P;
  // This form of operator new must not return null; callers use the result without checking it.
  throw std::bad_alloc();
}
// Forwarding means an array allocation is counted once, by the scalar form.
void* operator new[](std::size_t Size) { return operator new(Size); }
// Every block comes from malloc above, so free is the matching release in all four forms; free
// accepts null.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
// The sized forms ignore the size, since free needs the pointer alone.
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

namespace zephrin::test {
namespace {

// Ten rows through three buffers force the ring to shift in both directions. IDs run from 1 to 10
// in row order, so the collected IDs show any row that is skipped, repeated or out of order.
TEST(DataSetNavigation, WalksBothWaysAcrossMoreRowsThanTheRingHolds) {
  auto People = MakePeople(10);
  // The ring size is set before Open, and the opened dataset then reports three buffers.
  TRing Ring(*People, 3);
  People->Open();
  EXPECT_EQ(People->BufferCount(), 3);
  EXPECT_TRUE(People->Bof());
  EXPECT_FALSE(People->Eof());

  std::vector<int> Forward;
  // Eof does not turn true on arriving at row 10 but on the Next that finds no row after it. The
  // body therefore still runs for the last row and collects ten IDs.
  while (!People->Eof()) {
    Forward.push_back(People->FieldByName("ID")->AsInteger());
    EXPECT_LE(People->BufferedRecordCount(), 3);
    People->Next();
  }
  std::vector<int> Expected(10);
  std::iota(Expected.begin(), Expected.end(), 1);
  EXPECT_EQ(Forward, Expected);
  // Past the end the last record stays current.
  EXPECT_TRUE(People->Eof());
  EXPECT_FALSE(People->Bof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 10);

  std::vector<int> Backward;
  // The walk starts where the forward one stopped, with Eof set and row 10 current, so 10 is the
  // first ID collected. Prior then goes to 9, not to 10 again, and the last Prior fails on row 1
  // and sets Bof.
  while (!People->Bof()) {
    Backward.push_back(People->FieldByName("ID")->AsInteger());
    People->Prior();
  }
  EXPECT_EQ(Backward, std::vector<int>(Expected.rbegin(), Expected.rend()));
  EXPECT_TRUE(People->Bof());
  EXPECT_FALSE(People->Eof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
}

// MoveBy returns the signed distance really travelled, which can be shorter than the one asked
// for. An end flag is set when the move runs into that end.
TEST(DataSetNavigation, FirstLastAndMoveByStopAtTheEnds) {
  auto People = MakePeople(7);
  TRing Ring(*People, 3);
  People->Open();

  People->Last();
  EXPECT_TRUE(People->Eof());
  EXPECT_FALSE(People->Bof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 7);
  // Stepping back from the last row clears Eof at once: 7 becomes 6.
  People->Prior();
  EXPECT_FALSE(People->Eof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 6);

  People->First();
  EXPECT_TRUE(People->Bof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
  // From row 1, four steps lead to row 5, and all four are reported.
  EXPECT_EQ(People->MoveBy(4), 4);
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 5);
  // Only rows 6 and 7 lie ahead of row 5, so 100 requested steps yield 2 and set Eof.
  EXPECT_EQ(People->MoveBy(100), 2);
  EXPECT_TRUE(People->Eof());
  // From row 7 there are six rows to go back over, so the result is -6 and row 1 is current with
  // Bof set.
  EXPECT_EQ(People->MoveBy(-100), -6);
  EXPECT_TRUE(People->Bof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
  // At an end, moving further that way does nothing.
  EXPECT_EQ(People->MoveBy(-1), 0);
}

// With one row each move fails to find a neighbour and sets the flag of its own end, while the
// record stays current and readable.
TEST(DataSetNavigation, SingleRowHasBothEndsAtOnce) {
  auto People = MakePeople(1);
  People->Open();
  EXPECT_TRUE(People->Bof());
  People->Next();
  EXPECT_TRUE(People->Eof());
  People->Prior();
  EXPECT_TRUE(People->Bof());
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 1);
}

// Without rows there is no active record. The moves must leave both flags set, and reading a field
// must give null instead of raising or touching a buffer.
TEST(DataSetNavigation, EmptyDataSetIsAtBothEndsAndReadsNoData) {
  auto People = MakePeople(0);
  People->Open();
  EXPECT_TRUE(People->Bof());
  EXPECT_TRUE(People->Eof());
  EXPECT_TRUE(People->IsEmpty());
  // The four moves share one signature, so they can be called in turn through a member pointer.
  for (auto Move : {&TDataSet::Next, &TDataSet::Prior, &TDataSet::First, &TDataSet::Last}) {
    (People.get()->*Move)();
    EXPECT_TRUE(People->Bof());
    EXPECT_TRUE(People->Eof());
  }
  // Emptying the log here keeps the calls made by Open and the moves out of the check at the end,
  // which covers the reads alone.
  People->Calls.clear();
  TField* Name = People->FieldByName("NAME");
  EXPECT_TRUE(Name->IsNull());
  // A null field still converts: as a string it is empty, while Value() keeps the null.
  EXPECT_EQ(Name->AsString(), "");
  EXPECT_TRUE(Name->Value().IsNull());
  EXPECT_TRUE(People->GetBookmark().empty());
  // An empty list shows that null fields and the empty bookmark were answered without a call into
  // the record-buffer interface.
  EXPECT_EQ(People->MajorCalls(), std::vector<std::string>{});
}

TEST(DataSetNavigation, BookmarkReturnsToTheSameRowAfterScrollingAway) {
  auto People = MakePeople(12);
  TRing Ring(*People, 3);
  People->Open();
  // Three steps from row 1 make row 4 current, the row the bookmark then names.
  People->MoveBy(3);
  TBookmark Four = People->GetBookmark();
  ASSERT_EQ(Four.size(), 8u);
  // A ring of three that holds row 12 cannot also hold row 4, so the jump back has to fetch the
  // row again and cannot just select a slot.
  People->Last();
  People->GotoBookmark(Four);
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 4);
  // The ring is centred on the bookmarked record.
  EXPECT_EQ(People->ActiveRecord(), 1);
  EXPECT_EQ(People->BufferedRecordCount(), 3);
  // Slot 1 holds row 4, so slot 0 holds row 3 and this step stays inside the ring.
  People->Prior();
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);

  // Same row, fetched again: the unused bookmark bytes differ, the key does not.
  People->Next();
  // Equality of the raw bytes says nothing about the row. Code that needs to know whether two
  // bookmarks name the same record has to use CompareBookmarks.
  TBookmark AgainFour = People->Bookmark();
  EXPECT_NE(Four, AgainFour);
  EXPECT_EQ(People->CompareBookmarks(Four, AgainFour), 0);
  People->First();
  TBookmark One = People->Bookmark();
  // The sign gives the row order: row 1 before row 4 is negative, and swapping the arguments turns
  // it positive.
  EXPECT_LT(People->CompareBookmarks(One, Four), 0);
  EXPECT_GT(People->CompareBookmarks(Four, One), 0);
  // An empty bookmark sorts before a real one, and two empty ones are equal, so comparing them
  // needs no check beforehand.
  EXPECT_LT(People->CompareBookmarks({}, One), 0);
  EXPECT_EQ(People->CompareBookmarks({}, {}), 0);
  EXPECT_TRUE(People->BookmarkValid(Four));
  // Neither an empty bookmark nor one of three bytes is accepted; a real one here has eight.
  EXPECT_FALSE(People->BookmarkValid({}));
  EXPECT_FALSE(People->BookmarkValid("abc"));

  // SetBookmark moves the dataset just as GotoBookmark does; the current row was 1 before it.
  People->SetBookmark(Four);
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 4);
  // The caller's variable is emptied, so the freed bookmark cannot be used again by mistake.
  People->FreeBookmark(Four);
  EXPECT_TRUE(Four.empty());
}

TEST(DataSetNavigation, BookmarkOfADeletedRowNamesTheDataSet) {
  auto People = MakePeople(3);
  People->Open();
  People->Next();
  // The bookmark is taken while row 2 exists. Delete then removes the row but leaves this copy
  // naming it, and going there raises an error that begins with the dataset's name.
  TBookmark Two = People->Bookmark();
  People->Delete();
  EXPECT_EQ(DatabaseErrorOf([&] { People->GotoBookmark(Two); }), "People: Record not found");
}

// Open leaves rows 1 to 3 in the ring. The log is cleared before each stretch, so each list shows
// the cost of just the moves above it.
TEST(DataSetNavigation, NextCostsOneFetchAtTheRingEndAndNothingInside) {
  auto People = MakePeople(10);
  TRing Ring(*People, 3);
  People->Open();
  // Within the ring: no call into the record-buffer interface.
  People->Calls.clear();
  // Rows 2 and 3 are already buffered, so these two moves change the active slot and fetch
  // nothing.
  People->Next();
  People->Next();
  EXPECT_EQ(People->CallList(), std::vector<std::string>{});
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
  // At the ring's end: one fetch into the spare buffer, the ring rotates.
  People->Calls.clear();
  // Row 4 is not buffered. One fetch brings it in and row 1 drops out, leaving 2, 3 and 4; the
  // next move leaves 3, 4 and 5.
  People->Next();
  EXPECT_EQ(People->CallList(), std::vector<std::string>{"GetRecord:next"});
  People->Calls.clear();
  People->Next();
  EXPECT_EQ(People->CallList(), std::vector<std::string>{"GetRecord:next"});
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 5);
  // After the cursor was moved elsewhere, the next fetch repositions it first.
  People->Calls.clear();
  // From row 5, the first two steps reach rows 4 and 3 inside the ring. The third needs row 2,
  // which pushes row 5 out and leaves 2, 3 and 4.
  People->Prior();
  People->Prior();
  People->Prior();  // fetches 2 before the ring: cursor now on 2
  People->Calls.clear();
  // Rows 3 and 4 are buffered, and only row 5 needs a fetch. A plain "next" from row 2 would
  // return row 3, so the cursor is first put on row 4, the ring's last record, through its
  // bookmark.
  People->MoveBy(3);  // 2 -> 5: the ring ends at 4, the cursor is on 2
  EXPECT_EQ(People->MajorCalls(),
            (std::vector<std::string>{"InternalSetToRecord", "InternalGotoBookmark", "GetRecord:next"}));
}

// With 500 rows and four buffers nearly every step fetches and rotates the ring, so the measured
// stretch covers the fetch path and not just moves between buffered rows.
TEST(DataSetNavigation, BrowsingAndReadingFieldsAllocateNothing) {
  auto People = MakePeople(500);
  TRing Ring(*People, 4);
  People->Open();
  // The fields are looked up before counting starts, so the loop measures reading and not the
  // search by name. The cast is unchecked and relies on NAME being a string field.
  auto* Name = static_cast<TStringField*>(People->FieldByName("NAME"));
  TField* Id = People->FieldByName("ID");
  std::string Text;
  // The capacity is reserved up front, because a string that had to grow inside the loop would be
  // counted as an allocation of the browse path.
  Text.reserve(64);
  long Sum = 0;
  People->Calls.clear();
  // The counter is reset before the flag goes up, so nothing counted earlier remains in it.
  GAllocations = 0;
  GCountAllocations = true;
  while (!People->Eof()) {
    Sum += Id->AsInteger();
    Name->GetValue(Text);
    Sum += static_cast<long>(Text.size()) + (Name->IsNull() ? 1 : 0);
    People->Next();
  }
  while (!People->Bof()) People->Prior();
  // Counting stops before the checks, since the test framework may allocate while it evaluates and
  // reports them.
  GCountAllocations = false;
  EXPECT_EQ(GAllocations.load(), 0);
  // A positive sum shows that the loop really read rows; a loop that never ran would also allocate
  // nothing.
  EXPECT_GT(Sum, 0);
}

TEST(DataSetNavigation, RecordCountAndRecNoComeFromTheDataSet) {
  auto People = MakePeople(4);
  People->Open();
  People->Next();
  EXPECT_EQ(People->RecordCount(), 4);
  // RecNo counts from 1: one step from the first row gives 2.
  EXPECT_EQ(People->RecNo(), 2);
  EXPECT_TRUE(People->IsSequenced());
  // The count is available while the dataset is open; afterwards asking for it raises an error.
  People->Close();
  EXPECT_EQ(DatabaseErrorOf([&] { People->RecordCount(); }),
            "People: Cannot perform this operation on a closed dataset");
}

TEST(DataSetNavigation, ForwardOnlyDataSetReachesItsEndAndCannotGoBack) {
  auto People = MakePeople(5);
  People->SetUniDirectional(true);
  People->Open();
  // Forward moves work as usual: two steps from row 1 reach row 3.
  EXPECT_EQ(People->MoveBy(2), 2);
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
  // First raises before the ring is touched: the record stays.
  EXPECT_EQ(DatabaseErrorOf([&] { People->First(); }), "People: Cannot scroll back");
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 3);
  People->Calls.clear();
  // Last is handed over to InternalLast as a single call, with no GetRecord in the log, and Eof is
  // set afterwards.
  People->Last();
  EXPECT_TRUE(People->Eof());
  EXPECT_EQ(People->MajorCalls(), std::vector<std::string>{"InternalLast"});
}

// --- Opening and closing ------------------------------------------------------------

TEST(DataSetOpenClose, OpenAndCloseRunTheCursorSequenceAndEvents) {
  auto People = MakePeople(2);
  std::vector<std::string> Events;
  // The handler holds Events by reference, so all handlers append to one list in firing order.
  // Name is copied, because the parameter is gone once Log returns.
  auto Log = [&](const char* Name) { return [&Events, Name](TDataSet*) { Events.push_back(Name); }; };
  People->SetBeforeOpen(Log("BeforeOpen"));
  People->SetAfterOpen(Log("AfterOpen"));
  People->SetBeforeClose(Log("BeforeClose"));
  People->SetAfterClose(Log("AfterClose"));
  People->SetAfterScroll(Log("AfterScroll"));
  People->Open();
  EXPECT_TRUE(People->GetActive());
  EXPECT_EQ(People->State(), dsBrowse);
  // No fields were defined beforehand, so Open creates one for each of the two columns, and Close
  // removes them again.
  EXPECT_TRUE(People->DefaultFields());
  EXPECT_EQ(People->FieldCount(), 2);
  People->Close();
  EXPECT_EQ(People->State(), dsInactive);
  EXPECT_EQ(People->FieldCount(), 0);  // default fields go with the close
  // The first record becomes current after the dataset is open, so AfterScroll follows AfterOpen;
  // closing fires no scroll event.
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeClose", "AfterClose"}));
  // Two buffers are allocated but one row is fetched. On the way down the cursor closes first,
  // then the buffers are freed, and InternalClose comes last.
  EXPECT_EQ(People->MajorCalls(),
            (std::vector<std::string>{"OpenCursor", "InternalOpen", "InternalInitFieldDefs", "AllocRecordBuffer",
                                      "AllocRecordBuffer", "GetRecord:next", "CloseCursor", "FreeRecordBuffer",
                                      "FreeRecordBuffer", "InternalClose"}));
}

TEST(DataSetOpenClose, FailedOpenIsCleanedUpByCloseCursor) {
  auto People = MakePeople(2);
  // The column is added before Open, so the failure strikes after the cursor is open, while fields
  // are being created.
  People->AddColumn("NESTED", ftCursor);  // a type without a field class
  EXPECT_EQ(DatabaseErrorOf([&] { People->Open(); }), "People: Field 'NESTED' is of an unknown type");
  EXPECT_FALSE(People->GetActive());
  EXPECT_EQ(People->FieldCount(), 0);  // no half-made default fields stay behind
  std::vector<std::string> Calls = People->MajorCalls();
  ASSERT_FALSE(Calls.empty());
  // CloseCursor as the last call shows that the failed open released its cursor before the error
  // reached the caller.
  EXPECT_EQ(Calls.back(), "CloseCursor");
  // Once the cause is gone the dataset opens with default fields again.
  People->RemoveLastColumn();
  People->Open();
  EXPECT_TRUE(People->DefaultFields());
  EXPECT_EQ(People->FieldCount(), 2);
}

// Update opens a cursor for information only, reads the definitions and closes it. No record
// buffer is allocated, and the dataset stays inactive.
TEST(DataSetOpenClose, FieldDefsOfAClosedDataSetComeFromAnInformationCursor) {
  auto People = MakePeople(2);
  People->FieldDefs().Update();
  EXPECT_FALSE(People->GetActive());
  ASSERT_EQ(People->FieldDefs().Count(), 2);
  EXPECT_EQ(People->FieldDefs()[1]->Name(), "NAME");
  EXPECT_EQ(People->FieldDefs()[1]->Size(), 10);
  // The index counts from 0 and FieldNo from 1, so the definition at index 1 is field 2.
  EXPECT_EQ(People->FieldDefs()[1]->FieldNo(), 2);
  EXPECT_EQ(People->MajorCalls(),
            (std::vector<std::string>{"OpenCursor:info", "InternalInitFieldDefs", "CloseCursor"}));
}

TEST(DataSetOpenClose, ActiveReadFromAStreamWaitsForLoaded) {
  auto People = MakePeople(2);
  People->SetStateFlag(csLoading, true);
  People->SetStateFlag(csReading, true);
  // While csReading is set, the request to open is remembered and not carried out. Loaded carries
  // it out once reading is over.
  People->SetActive(true);
  EXPECT_FALSE(People->GetActive());
  People->SetStateFlag(csReading, false);
  People->Loaded();
  EXPECT_TRUE(People->GetActive());
}

TEST(DataSetOpenClose, FailedOpenInLoadedRaisesAtRunTimeAndIsReportedAtDesignTime) {
  // Each pass builds a new dataset, so the state flags and the call log of one mode cannot leak
  // into the other.
  for (bool Designing : {false, true}) {
    auto People = MakePeople(1);
    People->AddColumn("NESTED", ftCursor);
    People->SetStateFlag(csReading, true);
    // The unusable column raises nothing yet, because the open is deferred; the error appears in
    // Loaded.
    People->SetActive(true);
    People->SetStateFlag(csReading, false);
    if (Designing) People->SetStateFlag(csDesigning, true);
    if (Designing) {
      EXPECT_NO_THROW(People->Loaded());
      auto Calls = People->MajorCalls();
      // At design time the exception goes to InternalHandleException and does not leave Loaded. In
      // both modes the dataset ends up closed.
      EXPECT_NE(std::find(Calls.begin(), Calls.end(), "InternalHandleException"), Calls.end());
    } else {
      EXPECT_THROW(People->Loaded(), EDatabaseError);
    }
    EXPECT_FALSE(People->GetActive());
  }
}

TEST(DataSetOpenClose, RefreshClosesAndReopensWithTheEvents) {
  auto People = MakePeople(6);
  TRing Ring(*People, 3);
  People->Open();
  // The handlers are attached after the first Open, so the list holds the events of Refresh alone.
  std::vector<std::string> Events;
  auto Log = [&](const char* Name) { return [&Events, Name](TDataSet*) { Events.push_back(Name); }; };
  People->SetBeforeOpen(Log("BeforeOpen"));
  People->SetAfterOpen(Log("AfterOpen"));
  People->SetBeforeClose(Log("BeforeClose"));
  People->SetAfterClose(Log("AfterClose"));
  // Byte 6 is the first character of NAME in this record layout, so the name becomes "Q1". The
  // buffered copy is unaffected until Refresh fetches the row again.
  People->Rows[0].Data[6] = std::byte{'Q'};  // NAME of row 1 changes under the dataset
  People->Refresh();
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
  EXPECT_TRUE(People->GetActive());
  EXPECT_EQ(People->FieldByName("NAME")->AsString(), "Q1");
  EXPECT_EQ(People->ActiveRecord(), 0);
  People->Next();
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
}

TEST(DataSetOpenClose, OpenWithoutRecordCursorIsActiveAndEmpty) {
  auto People = MakePeople(3);
  // The flag has to be set before Open. The cursor then opens without records, and the dataset
  // counts as active with no rows, fields or field definitions.
  People->OpenWithoutRecords = true;
  TRing Ring(*People, 3);
  People->Open();
  EXPECT_TRUE(People->GetActive());
  EXPECT_TRUE(People->IsEmpty());
  EXPECT_TRUE(People->Bof() && People->Eof());
  People->Next();
  People->Prior();
  EXPECT_TRUE(People->FieldDefs().Count() == 0 && People->FieldCount() == 0);
  // GetActive is true here, yet Insert is refused with the message for a closed dataset, so being
  // active is not enough for editing.
  EXPECT_EQ(DatabaseErrorOf([&] { People->Insert(); }), "People: Cannot perform this operation on a closed dataset");
  People->Close();
  // The log holds just the cursor's opening and closing: no InternalOpen, no buffers, no fetch,
  // even though two moves were made.
  EXPECT_EQ(People->MajorCalls(), (std::vector<std::string>{"OpenCursor", "CloseCursor"}));
}

TEST(DataSetOpenClose, CheckActiveAndCheckInactiveNameTheDataSet) {
  auto People = MakePeople(1);
  EXPECT_EQ(DatabaseErrorOf([&] { People->CheckActive(); }),
            "People: Cannot perform this operation on a closed dataset");
  People->Open();
  EXPECT_EQ(DatabaseErrorOf([&] { People->CheckInactive(); }),
            "People: Cannot perform this operation on an open dataset");
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// A dataset class that implements none of the record-buffer interface.
class TBareDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
};

// Open and the field definition update both reach an unimplemented method and raise. The failure
// must leave the dataset inactive, and Close on a dataset that is not open must not raise.
TEST(DataSetOpenClose, BareDataSetRaisesTheAbstractErrorAndStaysClosed) {
  TBareDataSet DataSet(nullptr);
  EXPECT_THROW(DataSet.Open(), EAbstractError);
  EXPECT_FALSE(DataSet.GetActive());
  EXPECT_THROW(DataSet.FieldDefs().Update(), EAbstractError);
  DataSet.Close();
}

}  // namespace
}  // namespace zephrin::test
