// TDataSetModel: any dataset as a Qt table model, for QTableView and the
// other item views.
#pragma once

#include <QAbstractTableModel>
#include <QVariant>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zephrin {
class TDataSet;
class TDataSource;
class TField;
}  // namespace zephrin

namespace zephrin::qt {

class TModelLink;

/// A table model over a dataset, connected through a data link of its own.
///
/// *Columns* are the dataset's visible fields; the header shows each one's
/// display label. *Rows* are the records by record number (row 0 is the
/// first record). Values come in their natural Qt types: text as `QString`,
/// integers as `int`, floating-point numbers as `double`, exact decimals
/// (BCD) as their exact text, booleans as `bool`, dates as `QDate`, times
/// as `QTime`, timestamps as `QDateTime`, binary values as `QByteArray`; a
/// null value is an empty `QVariant`.
///
/// *Reading.* The model does not read the whole dataset. The data link asks
/// the dataset to hold `PageSize` records; a row the view asks for is read
/// from those records when it is among them, otherwise the dataset is moved
/// there (on the library's ODBC datasets by a bookmark of the record number,
/// which fetches only the block of rows around it) and the records it then
/// holds are copied into a small cache of the model. Moving there changes
/// the dataset's current record. The row count is the dataset's
/// `RecordCount`. A forward-only dataset cannot go back: its rows are read
/// page by page as the view scrolls (`canFetchMore`, `fetchMore`) and kept.
///
/// *Editing.* Setting a cell of a record runs `Edit`, sets the field and
/// `Post`s. When the data source refuses (or the value does not convert),
/// the edit is cancelled, the error is shown as an error message dialog
/// through the installed presenter and the cell shows the record as the
/// dataset holds it. `insertRows` of one row at the end runs `Append`; the
/// new row's cells set its fields, and `submit` (which the views call when
/// an edit is confirmed with Enter) or editing another row posts it;
/// `revert` cancels it. `removeRows` deletes the records.
///
/// *Following the dataset.* The model follows the dataset's data events: a
/// refresh, a filter or order change, a post or delete made elsewhere, an
/// open, a close or a change of the fields update the view.
class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDataSetModel(QObject* Parent = nullptr);
  explicit TDataSetModel(TDataSet* DataSet, QObject* Parent = nullptr);
  ~TDataSetModel() override;

  /// The dataset shown (not owned), or null. The model lets go of it when
  /// it is destroyed.
  TDataSet* DataSet() const;
  void SetDataSet(TDataSet* Value);
  /// The model's own data source, for other data links to share.
  TDataSource* DataSource() const { return FSource.get(); }

  /// Records the model asks the dataset to hold at once (default 100, at
  /// least 1); the model's cache holds a few times as many.
  int PageSize() const { return FPageSize; }
  void SetPageSize(int Value);
  /// The field shown in `Column`, or null.
  TField* Field(int Column) const;
  /// Times the model moved the dataset to reach rows it did not hold.
  int PageLoads() const { return FPageLoads; }

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  bool insertRows(int Row, int Count, const QModelIndex& Parent = QModelIndex()) override;
  bool removeRows(int Row, int Count, const QModelIndex& Parent = QModelIndex()) override;
  bool canFetchMore(const QModelIndex& Parent) const override;
  void fetchMore(const QModelIndex& Parent) override;

 public slots:
  /// Posts the row added by `insertRows`; false when the data source
  /// refused it (the row stays, to be corrected or reverted).
  bool submit() override;
  /// Cancels the row added by `insertRows`.
  void revert() override;

 private:
  friend class TModelLink;
  using TRow = std::vector<QVariant>;

  // Notifications of the data link.
  void LinkActiveChanged();
  void LinkDataSetChanged();
  void LinkRecordChanged(TField* Field);

  /// Starts over from the dataset: fields, row count, no cached rows.
  void Reset();
  bool ForwardOnly() const;
  bool IsForwardOnly() const;
  int CountRows() const;
  /// The record number of the dataset's current record, or -1.
  int CurrentRow() const;
  /// First record number of the records the data link sees, or -1.
  int WindowFirst() const;
  /// Makes record `Row` the current one.
  void GoToRow(int Row) const;
  /// Copies the records the data link sees into the cache.
  void LoadWindow() const;
  /// The cached row, read first when it is not cached; null when it cannot
  /// be read now.
  const TRow* Row(int Row) const;
  TRow ReadRecord() const;
  void Evict(int Near) const;
  /// Posts the pending new row; false (reported) when refused.
  bool PostPending();
  void Report(const std::string& Message) const;
  void ReloadRow(int Row);

  std::unique_ptr<TDataSource> FSource;
  std::unique_ptr<TModelLink> FLink;
  std::vector<TField*> FColumns;
  int FPageSize = 100;
  int FRowCount = 0;
  int FInsertRow = -1;      // the row added by insertRows while it is pending, else -1
  bool FCanModify = false;
  bool FForward = false;                // the dataset only moves forward
  mutable bool FForwardEnd = false;     // ... and was read to its end
  mutable std::map<int, TRow> FRows;  // cached rows by record number
  mutable int FBusy = 0;              // the model itself is working the dataset
  mutable bool FNeedReset = false;    // the dataset changed its layout meanwhile
  mutable bool FReadFailed = false;   // reading failed: no more tries until a reset
  mutable int FTrackedRow = -1;       // record number, for datasets that cannot tell it
  mutable int FPageLoads = 0;
};

}  // namespace zephrin::qt
