// TDataSetModel: reading records through the data link's window, editing
// through the dataset's edit cycle, following the dataset's data events.
#include "zephrin/qt/DataSetModel.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "FieldValues.h"
#include "zephrin/components/DataSet.h"
#include "zephrin/db/DataLink.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin::qt {

/// The model's data link: it holds the model's page of records in the
/// dataset and passes the dataset's events on.
class TModelLink : public TDataLink {
 public:
  explicit TModelLink(TDataSetModel& Model) : FModel(Model) {}

 protected:
  void ActiveChanged() override { FModel.LinkActiveChanged(); }
  void LayoutChanged() override { FModel.LinkActiveChanged(); }
  void DataSetChanged() override { FModel.LinkDataSetChanged(); }
  // A scroll moves the current record; the data stays what it was.
  void DataSetScrolled(int) override {}
  void RecordChanged(TField* Field) override { FModel.LinkRecordChanged(Field); }

 private:
  TDataSetModel& FModel;
};

namespace {

// Marks the model as working the dataset for the scope: the events its own
// moves and edits cause are not taken for changes made elsewhere.
class TBusyScope {
 public:
  explicit TBusyScope(int& Busy) : FBusy(Busy) { ++FBusy; }
  ~TBusyScope() { --FBusy; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  int& FBusy;
};

std::string MessageOf(const std::exception_ptr& Failure) {
  try {
    std::rethrow_exception(Failure);
  } catch (const std::exception& E) {
    return E.what();
  } catch (...) {
    return "Unknown error";
  }
}

// The record number a bookmark of the library's ODBC datasets holds: its
// first four bytes, least significant first.
int PositionOfBookmark(const TBookmark& Bookmark) {
  if (Bookmark.size() < 4) return -1;
  std::uint32_t Value = 0;
  for (int I = 3; I >= 0; --I) Value = (Value << 8) | static_cast<unsigned char>(Bookmark[static_cast<std::size_t>(I)]);
  return static_cast<std::int32_t>(Value);
}

void SetPositionOfBookmark(TBookmark& Bookmark, int Position) {
  auto Value = static_cast<std::uint32_t>(Position);
  for (std::size_t I = 0; I < 4; ++I) {
    Bookmark[I] = static_cast<char>(Value & 0xff);
    Value >>= 8;
  }
}

}  // namespace

TDataSetModel::TDataSetModel(QObject* Parent)
    : QAbstractTableModel(Parent), FSource(std::make_unique<TDataSource>(nullptr)),
      FLink(std::make_unique<TModelLink>(*this)) {
  FLink->SetBufferCount(FPageSize);
  FLink->SetDataSource(FSource.get());
}

TDataSetModel::TDataSetModel(TDataSet* DataSet, QObject* Parent) : TDataSetModel(Parent) { SetDataSet(DataSet); }

TDataSetModel::~TDataSetModel() {
  FLink->SetDataSource(nullptr);
  FSource->SetDataSet(nullptr);
}

TDataSet* TDataSetModel::DataSet() const { return FSource->DataSet(); }

void TDataSetModel::SetDataSet(TDataSet* Value) {
  if (Value == DataSet()) return;
  FSource->SetDataSet(Value);
  Reset();
}

void TDataSetModel::SetPageSize(int Value) {
  FPageSize = std::max(Value, 1);
  FLink->SetBufferCount(FPageSize);
}

TField* TDataSetModel::Field(int Column) const {
  if (Column < 0 || Column >= static_cast<int>(FColumns.size())) return nullptr;
  return FColumns[static_cast<std::size_t>(Column)];
}

// --- Following the dataset -------------------------------------------------------------

void TDataSetModel::LinkActiveChanged() {
  if (FBusy > 0) {
    FNeedReset = true;
    return;
  }
  Reset();
}

// The dataset was opened, refreshed, filtered, ordered, posted to or deleted
// from by someone else: the rows are read again; a new count starts over.
void TDataSetModel::LinkDataSetChanged() {
  if (FBusy > 0) return;
  if (FInsertRow >= 0 && DataSet()->State() == dsInsert) return;
  if (FForward || CountRows() != FRowCount || FInsertRow >= 0) {
    Reset();
    return;
  }
  FRows.clear();
  FReadFailed = false;
  FTrackedRow = -1;
  if (FRowCount > 0 && !FColumns.empty())
    emit dataChanged(index(0, 0), index(FRowCount - 1, static_cast<int>(FColumns.size()) - 1));
}

// A field of the record being edited elsewhere changed: its row shows it.
void TDataSetModel::LinkRecordChanged(TField*) {
  if (FBusy > 0 || ForwardOnly()) return;
  const int Current = CurrentRow();
  if (Current >= 0 && Current < FRowCount) ReloadRow(Current);
}

void TDataSetModel::Reset() {
  beginResetModel();
  FColumns.clear();
  FRows.clear();
  FRowCount = 0;
  FInsertRow = -1;
  FCanModify = false;
  FNeedReset = false;
  FReadFailed = false;
  FTrackedRow = -1;
  FForward = false;
  FForwardEnd = false;
  TDataSet* Set = DataSet();
  if (Set != nullptr && Set->GetActive()) {
    for (int I = 0; I < Set->Fields().Count(); ++I)
      if (TField* F = Set->Fields().Fields(I); F->Visible()) FColumns.push_back(F);
    try {
      FCanModify = Set->CanModify();
      FForward = IsForwardOnly();
      if (FForward) {
        FTrackedRow = 0;
      } else {
        FRowCount = std::max(CountRows(), 0);
      }
    } catch (...) {
      Report(MessageOf(std::current_exception()));
    }
  }
  endResetModel();
}

bool TDataSetModel::ForwardOnly() const { return FForward; }

bool TDataSetModel::IsForwardOnly() const {
  TDataSet* Set = DataSet();
  if (Set == nullptr) return false;
  if (Set->IsUniDirectional()) return true;
  auto* Odbc = dynamic_cast<TODBCDataSet*>(Set);
  return Odbc != nullptr && (Odbc->UniDirectional() || Odbc->RecordCount() < 0);
}

int TDataSetModel::CountRows() const {
  TDataSet* Set = DataSet();
  if (Set == nullptr || !Set->GetActive()) return 0;
  return Set->RecordCount();
}

// --- Positions -------------------------------------------------------------------------

int TDataSetModel::CurrentRow() const {
  TDataSet* Set = DataSet();
  if (Set == nullptr || !Set->GetActive() || Set->IsEmpty()) return -1;
  if (dynamic_cast<TODBCDataSet*>(Set) != nullptr) {
    if (!Set->BookmarkAvailable()) return -1;
    return PositionOfBookmark(Set->GetBookmark());
  }
  if (Set->IsSequenced()) return Set->RecNo() - 1;
  return FTrackedRow;
}

int TDataSetModel::WindowFirst() const {
  const int Current = CurrentRow();
  return Current < 0 ? -1 : Current - FLink->ActiveRecord();
}

void TDataSetModel::GoToRow(int Row) const {
  TDataSet* Set = DataSet();
  const int Current = CurrentRow();
  if (Current == Row) return;
  const int First = Current < 0 ? -1 : Current - FLink->ActiveRecord();
  if (First >= 0 && Row >= First && Row < First + FLink->RecordCount()) {
    // Among the records the dataset holds: a move within its buffers.
    const int Moved = Set->MoveBy(Row - Current);
    if (FTrackedRow >= 0) FTrackedRow += Moved;
    return;
  }
  ++FPageLoads;
  if (dynamic_cast<TODBCDataSet*>(Set) != nullptr) {
    // The bookmark of the record number: the dataset fetches the block of
    // rows around it and nothing before.
    TBookmark Bookmark = Set->GetBookmark();
    if (Bookmark.size() < 4) {
      Set->First();
      Bookmark = Set->GetBookmark();
      if (Bookmark.size() < 4) return;
    }
    SetPositionOfBookmark(Bookmark, Row);
    Set->GotoBookmark(Bookmark);
    return;
  }
  if (Set->IsSequenced()) {
    Set->SetRecNo(Row + 1);
    return;
  }
  // Any other dataset is walked from the nearest known record.
  if (FTrackedRow < 0 || Row < std::abs(Row - FTrackedRow)) {
    Set->First();
    FTrackedRow = 0;
  }
  if (FRowCount - 1 - Row < std::abs(Row - FTrackedRow)) {
    Set->Last();
    FTrackedRow = FRowCount - 1;
  }
  FTrackedRow += Set->MoveBy(Row - FTrackedRow);
}

// --- Reading -------------------------------------------------------------------------------

TDataSetModel::TRow TDataSetModel::ReadRecord() const {
  TRow Values;
  Values.reserve(FColumns.size());
  for (TField* F : FColumns) {
    try {
      Values.push_back(FieldValue(*F));
    } catch (...) {
      // A value that does not convert shows as empty; the others still show.
      Values.emplace_back();
    }
  }
  return Values;
}

void TDataSetModel::LoadWindow() const {
  const int First = WindowFirst();
  if (First < 0) return;
  const int Saved = FLink->ActiveRecord();
  const int Count = FLink->RecordCount();
  // Each record of the window is read by making it the active one for the
  // moment; no event fires and the dataset's position does not change.
  for (int I = 0; I < Count; ++I) {
    FLink->SetActiveRecord(I);
    FRows[First + I] = ReadRecord();
  }
  FLink->SetActiveRecord(Saved);
}

void TDataSetModel::Evict(int Near) const {
  const auto Cap = static_cast<std::size_t>(std::max(4 * FPageSize, 400));
  if (FRows.size() <= Cap) return;
  const int Keep = std::max(2 * FPageSize, 200);
  for (auto It = FRows.begin(); It != FRows.end();)
    It = std::abs(It->first - Near) > Keep && It->first != FInsertRow ? FRows.erase(It) : std::next(It);
}

const TDataSetModel::TRow* TDataSetModel::Row(int Row) const {
  auto It = FRows.find(Row);
  if (It != FRows.end()) return &It->second;
  TDataSet* Set = DataSet();
  if (Set == nullptr || !Set->GetActive() || FReadFailed || ForwardOnly()) return nullptr;
  TBusyScope Busy(FBusy);
  try {
    // While a record is edited the dataset stays where it is: only the
    // records it holds can be read.
    if (Set->State() == dsBrowse) GoToRow(Row);
    LoadWindow();
  } catch (...) {
    // Rows are read while the view paints: the error is shown once, after
    // the painting, and no further reads are tried until the model starts
    // over.
    FReadFailed = true;
    const std::string Message = MessageOf(std::current_exception());
    QTimer::singleShot(0, const_cast<TDataSetModel*>(this), [this, Message] { Report(Message); });
    return nullptr;
  }
  Evict(Row);
  It = FRows.find(Row);
  return It != FRows.end() ? &It->second : nullptr;
}

void TDataSetModel::ReloadRow(int Row) {
  FRows.erase(Row);
  TDataSet* Set = DataSet();
  if (Set != nullptr && Set->GetActive() && CurrentRow() == Row) FRows[Row] = ReadRecord();
  if (!FColumns.empty()) emit dataChanged(index(Row, 0), index(Row, static_cast<int>(FColumns.size()) - 1));
}

void TDataSetModel::Report(const std::string& Message) const { MessageDlg(Message, mtError, {mbOK}, 0); }

// --- The model interface -------------------------------------------------------------------

int TDataSetModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FRowCount; }

int TDataSetModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.model() != this || Index.row() >= FRowCount || Field(Index.column()) == nullptr)
    return {};
  TField* F = Field(Index.column());
  if (Role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::Alignment((IsNumericField(*F) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  if (Index.row() == FInsertRow) {
    // The new row is the dataset's active record until it is posted.
    try {
      return Role == Qt::DisplayRole ? FieldDisplayValue(*F) : FieldValue(*F);
    } catch (...) {
      return {};
    }
  }
  const TRow* Values = Row(Index.row());
  if (Values == nullptr) return {};
  const QVariant& Value = (*Values)[static_cast<std::size_t>(Index.column())];
  if (Role == Qt::DisplayRole && Value.typeId() == QMetaType::QByteArray) return QStringLiteral("(BLOB)");
  return Value;
}

QVariant TDataSetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation == Qt::Horizontal) {
    TField* F = Field(Section);
    if (F == nullptr) return {};
    if (Role == Qt::DisplayRole) return QString::fromStdString(F->DisplayName());
    if (Role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::Alignment((IsNumericField(*F) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
  }
  return QAbstractTableModel::headerData(Section, Orientation, Role);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid() || Index.model() != this || Index.row() >= FRowCount || Field(Index.column()) == nullptr)
    return Qt::NoItemFlags;
  Qt::ItemFlags Flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  TField* F = Field(Index.column());
  if (FCanModify && F->FieldKind() == fkData && !F->ReadOnly()) Flags |= Qt::ItemIsEditable;
  return Flags;
}

bool TDataSetModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable)) return false;
  TDataSet* Set = DataSet();
  TField* F = Field(Index.column());
  const int Target = Index.row();
  bool Posted = false;
  {
    TBusyScope Busy(FBusy);
    if (Target == FInsertRow) {
      // A field of the new row: set now, posted with the row.
      try {
        SetFieldValue(*F, Value);
        Posted = true;
      } catch (...) {
        Report(MessageOf(std::current_exception()));
      }
    } else if (FInsertRow < 0 || PostPending()) {
      std::exception_ptr Failure;
      try {
        GoToRow(Target);
        Set->Edit();
        SetFieldValue(*F, Value);
        Set->Post();
        Posted = true;
      } catch (...) {
        Failure = std::current_exception();
        try {
          Set->Cancel();
        } catch (...) {
          // The edit is given up either way; the first error is the one shown.
        }
      }
      if (Failure) Report(MessageOf(Failure));
    }
  }
  if (FNeedReset) {
    Reset();
    return Posted;
  }
  // The row shows what the dataset holds now: the posted value, or after a
  // refusal the value the data source kept.
  ReloadRow(Target);
  return Posted;
}

bool TDataSetModel::insertRows(int Row, int Count, const QModelIndex& Parent) {
  TDataSet* Set = DataSet();
  if (Parent.isValid() || Count != 1 || Row != FRowCount || FInsertRow >= 0 || !FCanModify || ForwardOnly())
    return false;
  bool Appended = false;
  {
    TBusyScope Busy(FBusy);
    try {
      Set->Append();
      Appended = true;
    } catch (...) {
      Report(MessageOf(std::current_exception()));
    }
  }
  if (FNeedReset) {
    Reset();
    return false;
  }
  if (!Appended) return false;
  beginInsertRows(QModelIndex(), Row, Row);
  FInsertRow = Row;
  ++FRowCount;
  endInsertRows();
  return true;
}

bool TDataSetModel::PostPending() {
  if (FInsertRow < 0) return true;
  TDataSet* Set = DataSet();
  TBusyScope Busy(FBusy);
  try {
    if (Set->State() == dsInsert) Set->Post();
  } catch (...) {
    Report(MessageOf(std::current_exception()));
    return false;
  }
  const int Posted = FInsertRow;
  FInsertRow = -1;
  FRows.clear();
  if (!FColumns.empty()) emit dataChanged(index(Posted, 0), index(Posted, static_cast<int>(FColumns.size()) - 1));
  return true;
}

bool TDataSetModel::submit() {
  if (FInsertRow < 0) return true;
  const bool Posted = PostPending();
  if (FNeedReset || (Posted && CountRows() != FRowCount)) Reset();
  return Posted;
}

void TDataSetModel::revert() {
  if (FInsertRow < 0) return;
  {
    TBusyScope Busy(FBusy);
    try {
      DataSet()->Cancel();
    } catch (...) {
      Report(MessageOf(std::current_exception()));
    }
  }
  beginRemoveRows(QModelIndex(), FInsertRow, FInsertRow);
  FInsertRow = -1;
  --FRowCount;
  FRows.clear();
  endRemoveRows();
  if (FNeedReset) Reset();
}

bool TDataSetModel::removeRows(int Row, int Count, const QModelIndex& Parent) {
  if (Parent.isValid() || Row < 0 || Count < 1 || Row + Count > FRowCount || ForwardOnly()) return false;
  TDataSet* Set = DataSet();
  // From the last row back, so that the rows still to go keep their numbers.
  for (int R = Row + Count - 1; R >= Row; --R) {
    if (R == FInsertRow) {
      revert();
      continue;
    }
    bool Deleted = false;
    {
      TBusyScope Busy(FBusy);
      try {
        if (FInsertRow >= 0 && !PostPending()) return false;
        GoToRow(R);
        Set->Delete();
        Deleted = true;
      } catch (...) {
        Report(MessageOf(std::current_exception()));
      }
    }
    if (FNeedReset) {
      Reset();
      return false;
    }
    if (!Deleted) return false;
    beginRemoveRows(QModelIndex(), R, R);
    --FRowCount;
    FRows.clear();
    FTrackedRow = -1;
    endRemoveRows();
  }
  return true;
}

bool TDataSetModel::canFetchMore(const QModelIndex& Parent) const {
  TDataSet* Set = DataSet();
  return !Parent.isValid() && FForward && !FForwardEnd && !FReadFailed && Set != nullptr && Set->GetActive() &&
         !Set->IsEmpty();
}

// A forward-only dataset is read on from its current record, one page at a
// time; the rows read are kept, since the dataset cannot come back to them.
void TDataSetModel::fetchMore(const QModelIndex& Parent) {
  if (!canFetchMore(Parent)) return;
  TDataSet* Set = DataSet();
  std::vector<TRow> Read;
  {
    TBusyScope Busy(FBusy);
    try {
      while (static_cast<int>(Read.size()) < FPageSize) {
        // The current record is read unless it was read already: it was
        // when the last move found no further record.
        if (FTrackedRow == FRowCount + static_cast<int>(Read.size())) Read.push_back(ReadRecord());
        if (Set->MoveBy(1) == 0) {
          FForwardEnd = true;
          break;
        }
        ++FTrackedRow;
      }
    } catch (...) {
      FReadFailed = true;
      Report(MessageOf(std::current_exception()));
    }
  }
  if (Read.empty()) return;
  beginInsertRows(QModelIndex(), FRowCount, FRowCount + static_cast<int>(Read.size()) - 1);
  for (TRow& R : Read) FRows[FRowCount++] = std::move(R);
  endInsertRows();
}

}  // namespace zephrin::qt
