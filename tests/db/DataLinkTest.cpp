// Data sources and data links: scrolls, record and field changes, layout
// changes, state changes, the buffer window, and lifetimes.
#include <gtest/gtest.h>

#include "DbTestSupport.h"

namespace zephrin::test {
namespace {

using Strings = std::vector<std::string>;

// Joins a dataset, a data source and a recording link in one chain. What happens in the dataset
// reaches the source, which calls the two handlers and passes the event on to the link, where it
// is logged as text. The tests open the dataset after this wiring, so the log starts with the
// opening. The handlers hold a pointer to this object, which therefore must stay where it was
// built. Members are destroyed in reverse order: the link, then the source, then the dataset.
struct TLinked {
  std::unique_ptr<TMemoryDataSet> People;
  TDataSource Source{nullptr};
  TRecordingLink Link;
  Strings StateChanges;
  std::vector<std::string> DataChanges;

  explicit TLinked(int Rows, int Buffers = 1) : People(MakePeople(Rows)) {
    Source.SetName("PeopleSource");
    Source.SetDataSet(People.get());
    Source.SetOnStateChange([this](TObject*) { StateChanges.push_back(std::to_string(Source.State())); });
    // A null field means that the record as a whole changed, noted as "*".
    Source.SetOnDataChange(
        [this](TObject*, TField* Field) { DataChanges.push_back(Field == nullptr ? "*" : Field->FieldName()); });
    Link.SetBufferCount(Buffers);
    Link.SetDataSource(&Source);
  }
  // Hands over the link's log and leaves it empty, so each check sees just the events since the
  // last call. StateChanges and DataChanges are not emptied and keep growing.
  Strings Take() {
    Strings Result;
    Result.swap(Link.Events);
    return Result;
  }
};

TEST(DataLinks, LinksHearScrollsWithTheirDistance) {
  TLinked L(6);
  L.People->Open();
  EXPECT_EQ(L.Take(), (Strings{"active"}));
  // Every move first asks the links to finish with the current record.
  L.People->Next();
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "scrolled:1"}));
  L.People->MoveBy(3);
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "scrolled:3"}));
  L.People->Prior();
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "scrolled:-1"}));
  // A jump to either end is told as a general change, without a distance.
  L.People->Last();
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "changed"}));
  L.People->Next();  // already at the end: nothing moves, no scroll is told
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse"}));
  L.People->First();
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "changed"}));
  // The log covers the whole test: three scrolls and two jumps give five entries, and the last
  // Next at the end adds none.
  EXPECT_EQ(L.DataChanges, (Strings{"*", "*", "*", "*", "*"}));
}

TEST(DataLinks, WindowOfSeveralRecordsFollowsTheActiveRecord) {
  TLinked L(6, 3);
  L.People->Open();
  EXPECT_EQ(L.People->BufferCount(), 3);
  EXPECT_EQ(L.Link.RecordCount(), 3);
  std::vector<int> Active;
  Strings Events;
  // The first Take drops older events, such as the opening. "checkbrowse" comes with every move
  // and is left out, so one scroll event remains for each step.
  auto Step = [&](int Distance) {
    L.Take();
    L.People->MoveBy(Distance);
    Active.push_back(L.Link.ActiveRecord());
    for (const std::string& E : L.Take())
      if (E != "checkbrowse") Events.push_back(E);
  };
  Active.push_back(L.Link.ActiveRecord());
  // The distance told is how far the window moved, not the record. From record 3 at index 2, a
  // step forward shifts the window to records 2 to 4: the index stays 2 and the event is
  // "scrolled:1". A step inside the window changes the index and tells 0.
  for (int D : {1, 1, 1, 1, -1, -1, -1}) Step(D);
  // Records 1..5 forward, then back to 2: the window scrolls only at its edges.
  EXPECT_EQ(Active, (std::vector<int>{0, 1, 2, 2, 2, 1, 0, 0}));
  EXPECT_EQ(Events, (Strings{"scrolled:0", "scrolled:0", "scrolled:1", "scrolled:1", "scrolled:0", "scrolled:0",
                             "scrolled:-1"}));
  EXPECT_EQ(L.People->FieldByName("ID")->AsInteger(), 2);
  // Making another record of the window active.
  L.Link.SetActiveRecord(2);
  EXPECT_EQ(L.People->FieldByName("ID")->AsInteger(), 4);
}

TEST(DataLinks, TheRingIsAsLargeAsTheMostDemandingLink) {
  TLinked L(10, 2);
  L.People->Open();
  EXPECT_EQ(L.People->BufferCount(), 2);
  TRecordingLink Grid;
  Grid.SetBufferCount(5);
  // The dataset is already open, so attaching a link that wants 5 records must enlarge the ring
  // and fill it at once.
  Grid.SetDataSource(&L.Source);
  EXPECT_EQ(L.People->BufferCount(), 5);
  EXPECT_EQ(L.People->BufferedRecordCount(), 5);
  EXPECT_EQ(Grid.RecordCount(), 5);
  L.People->MoveBy(7);
  EXPECT_EQ(L.People->FieldByName("ID")->AsInteger(), 8);
  // With the larger link gone, the demand falls back to the 2 records of the first link.
  Grid.SetDataSource(nullptr);
  EXPECT_EQ(L.People->BufferCount(), 2);
  // The active record survives the shrinking ring.
  EXPECT_EQ(L.People->FieldByName("ID")->AsInteger(), 8);
  L.People->Next();
  EXPECT_EQ(L.People->FieldByName("ID")->AsInteger(), 9);
  // A full walk shows that resizing neither lost nor repeated a record.
  EXPECT_EQ(WalkForward(*L.People), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(DataLinks, ChangeOfOneFieldNamesTheField) {
  TLinked L(2);
  L.People->Open();
  L.Take();
  L.People->Edit();
  EXPECT_EQ(L.Take(), (Strings{"checkbrowse", "editing", "record"}));
  // Entries from opening and editing would otherwise precede the one for the field.
  L.DataChanges.clear();
  L.People->FieldByName("NAME")->SetAsString("New");
  EXPECT_EQ(L.Take(), (Strings{"record:NAME"}));
  EXPECT_EQ(L.DataChanges, (Strings{"NAME"}));
  L.People->Post();
  // "updatedata" comes first, while the dataset is still editing, so that links can write values
  // they hold back.
  EXPECT_EQ(L.Take(), (Strings{"updatedata", "checkbrowse", "not-editing", "changed"}));
}

TEST(DataLinks, PendingControlValuesAreWrittenBeforePosting) {
  TLinked L(1);
  L.People->Open();
  // Plays the part of a control that keeps typed text until it is asked for it during Post.
  L.Link.OnUpdateData = [&] { L.People->FieldByName("NAME")->SetAsString("Typed"); };
  L.People->Edit();
  L.Take();
  L.People->Post();
  Strings Events = L.Take();
  // The link is not told of the change it made itself.
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "record:NAME"), 0);
  EXPECT_EQ(L.People->FieldByName("NAME")->AsString(), "Typed");
  std::string Raw = L.People->Raw(0, 1);
  // The text ends at the first null character, and whatever follows it in the field is not
  // compared.
  EXPECT_EQ(Raw.substr(0, Raw.find('\0')), "Typed");
}

TEST(DataLinks, LayoutChangesAndDisabledControls) {
  TLinked L(5);
  L.People->Open();
  L.Take();
  L.People->FieldByName("NAME")->SetDisplayLabel("Name");
  EXPECT_EQ(L.Take(), (Strings{"layout"}));

  L.People->DisableControls();
  EXPECT_TRUE(L.People->ControlsDisabled());
  L.People->Next();
  L.People->Next();
  L.People->Edit();
  L.People->Cancel();
  EXPECT_EQ(L.Take(), Strings{});
  // Two moves, an edit and its cancel collapse into a single event.
  L.People->EnableControls();
  EXPECT_EQ(L.Take(), (Strings{"changed"}));

  // Calls to DisableControls nest, and each needs its own EnableControls. Of the move and the
  // layout change made meanwhile, just "layout" is told at the end.
  L.People->DisableControls();
  L.People->DisableControls();
  L.People->Next();
  L.People->FieldByName("ID")->SetVisible(false);
  L.People->EnableControls();
  EXPECT_EQ(L.Take(), Strings{});  // still disabled once
  L.People->EnableControls();
  EXPECT_EQ(L.Take(), (Strings{"layout"}));

  // A state reached while disabled is told once controls come back.
  L.People->DisableControls();
  L.People->Edit();
  EXPECT_EQ(L.Take(), Strings{});
  L.People->EnableControls();
  EXPECT_EQ(L.Take(), (Strings{"editing", "changed"}));
  EXPECT_TRUE(L.Link.Editing());
}

TEST(DataLinks, StateChangesReachSourceAndLinks) {
  TLinked L(2);
  L.People->Open();
  L.People->Edit();
  L.People->Post();
  L.People->Close();
  EXPECT_EQ(L.StateChanges, (Strings{std::to_string(dsBrowse), std::to_string(dsEdit), std::to_string(dsBrowse),
                                     std::to_string(dsInactive)}));
  Strings Events = L.Take();
  EXPECT_EQ(Events.front(), "active");
  EXPECT_EQ(Events.back(), "inactive");
  EXPECT_FALSE(L.Link.Active());
  // Closing makes the link inactive but does not detach it from the dataset.
  EXPECT_EQ(L.Link.DataSet(), L.People.get());
}

TEST(DataLinks, MissingRequiredValueAsksForTheFocus) {
  TLinked L(1);
  L.People->Open();
  // The new record leaves NAME empty, so Post must fail, and the link is told which field needs
  // input before the exception reaches the caller.
  L.People->FieldByName("NAME")->SetRequired(true);
  L.People->Insert();
  L.Take();
  EXPECT_THROW(L.People->Post(), EDatabaseError);
  Strings Events = L.Take();
  EXPECT_NE(std::find(Events.begin(), Events.end(), "focus:NAME"), Events.end());
}

TEST(DataLinks, DisabledSourceSilencesItsLinks) {
  TLinked L(3);
  L.People->Open();
  L.Source.SetEnabled(false);
  // The source reports itself inactive although the dataset stays open and can still move.
  EXPECT_EQ(L.Source.State(), dsInactive);
  EXPECT_FALSE(L.Link.Active());
  L.Take();
  L.People->Next();
  EXPECT_EQ(L.Take(), Strings{});
  L.Source.SetEnabled(true);
  EXPECT_TRUE(L.Link.Active());
  EXPECT_EQ(L.Take(), (Strings{"active"}));
}

TEST(DataLinks, EditThroughTheSourceFollowsAutoEdit) {
  TLinked L(2);
  L.People->Open();
  L.Source.SetAutoEdit(false);
  EXPECT_FALSE(L.Link.Edit());
  EXPECT_EQ(L.People->State(), dsBrowse);
  L.Source.SetAutoEdit(true);
  EXPECT_TRUE(L.Link.Edit());
  EXPECT_EQ(L.People->State(), dsEdit);
  // Back to browsing first, otherwise the refusal below could not be told from an edit already
  // under way.
  L.People->Cancel();
  // The link's own setting refuses the edit even though the source has AutoEdit on.
  L.Link.SetReadOnly(true);
  EXPECT_FALSE(L.Link.Edit());
  EXPECT_EQ(L.People->State(), dsBrowse);
}

TEST(DataLinks, DestroyedPartnersAreForgotten) {
  auto L = std::make_unique<TLinked>(2);
  L->People->Open();
  // The reverse of the fixture's normal teardown: the source and the link must drop their pointers
  // to a dataset that dies before them.
  L->People.reset();  // the dataset goes first
  EXPECT_EQ(L->Source.DataSet(), nullptr);
  EXPECT_FALSE(L->Link.Active());

  auto People = MakePeople(2);
  auto Source = std::make_unique<TDataSource>(nullptr);
  TRecordingLink Link;
  Source->SetDataSet(People.get());
  Link.SetDataSource(Source.get());
  People->Open();
  EXPECT_TRUE(Link.Active());
  Source.reset();  // the source goes while the link still uses it
  EXPECT_EQ(Link.DataSource(), nullptr);
  People->Next();  // the dataset no longer knows the source
  EXPECT_EQ(People->FieldByName("ID")->AsInteger(), 2);
}

TEST(DataLinks, CircularLinksAreRefused) {
  auto People = MakePeople(1);
  TDataSource Source(nullptr);
  Source.SetName("Master");
  People->Master = &Source;  // People follows Source
  // People already depends on Source through Master, so showing People in Source would close a
  // loop. The refusal comes before the assignment, and Source keeps no dataset.
  EXPECT_EQ(DatabaseErrorOf([&] { Source.SetDataSet(People.get()); }), "Master: Circular datalinks are not allowed");
  EXPECT_EQ(Source.DataSet(), nullptr);
  auto Other = MakePeople(1);
  Source.SetDataSet(Other.get());
  // IsLinkedTo asks whether the dataset depends on the source, not whether the source shows it:
  // Other is shown here and still gives false.
  EXPECT_TRUE(Source.IsLinkedTo(People.get()));
  EXPECT_FALSE(Source.IsLinkedTo(Other.get()));
  // Source is destroyed before People, which must not be left with a pointer to it.
  People->Master = nullptr;
}

}  // namespace
}  // namespace zephrin::test
