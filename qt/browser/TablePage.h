// The browser's table tab: the tables of the database, and the chosen one
// in a table view with its filter and order.
#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

namespace zephrin {
class TODBCDatabase;
class TODBCTable;
}  // namespace zephrin

namespace zephrin::qt {
class TDataSetModel;
}

namespace zephrin::browser {

class TTablePage : public QWidget {
  Q_OBJECT

 public:
  explicit TTablePage(QWidget* Parent = nullptr);
  ~TTablePage() override;

  /// Lists the tables of `Database` (null: none) and closes the table shown.
  void SetDatabase(TODBCDatabase* Database);
  /// Opens table `Name` in the view; false (the error shown) on failure.
  bool OpenTable(const QString& Name);
  /// Applies the filter and order boxes: an SQL condition (`FilterParams`,
  /// `Filtered`) and an SQL column list (`IndexParams`, `Indexed`).
  bool ApplyFilterAndOrder();
  /// Appends a row, and deletes the selected rows.
  void InsertRow();
  void DeleteRows();

  QListWidget* TableList() const { return FTableList; }
  QLineEdit* FilterBox() const { return FFilter; }
  QLineEdit* OrderBox() const { return FOrder; }
  QTableView* View() const { return FView; }
  qt::TDataSetModel* Model() const { return FModel; }
  TODBCTable* Table() const { return FTable.get(); }

 private:
  TODBCDatabase* FDatabase = nullptr;
  std::unique_ptr<TODBCTable> FTable;
  qt::TDataSetModel* FModel;
  QListWidget* FTableList;
  QLineEdit* FFilter;
  QLineEdit* FOrder;
  QTableView* FView;
  QPushButton* FApply;
  QPushButton* FInsert;
  QPushButton* FDelete;
  QPushButton* FRefresh;
};

}  // namespace zephrin::browser
