// The browser's query tab: an SQL text with parameters, their values, and
// the result in a table view.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace zephrin {
class TODBCDatabase;
class TODBCQuery;
}  // namespace zephrin

namespace zephrin::qt {
class TDataSetModel;
}

namespace zephrin::browser {

class TQueryPage : public QWidget {
  Q_OBJECT

 public:
  explicit TQueryPage(QWidget* Parent = nullptr);
  ~TQueryPage() override;

  void SetDatabase(TODBCDatabase* Database);
  /// Takes the SQL text and lists its parameters (":name") for values.
  void TakeText();
  /// Runs the query with the parameter values typed: a statement that
  /// returns rows shows them, any other reports the rows it affected.
  /// False (the error shown) on failure.
  bool Run();

  QPlainTextEdit* Text() const { return FText; }
  QTableWidget* ParamTable() const { return FParams; }
  QTableView* View() const { return FView; }
  qt::TDataSetModel* Model() const { return FModel; }
  TODBCQuery* Query() const { return FQuery.get(); }

 private:
  TODBCDatabase* FDatabase = nullptr;
  std::unique_ptr<TODBCQuery> FQuery;
  qt::TDataSetModel* FModel;
  QPlainTextEdit* FText;
  QTableWidget* FParams;
  QTableView* FView;
  QPushButton* FRun;
  QLabel* FResult;
};

}  // namespace zephrin::browser
