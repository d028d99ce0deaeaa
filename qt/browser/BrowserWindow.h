// The browser's main window: a data source to connect to, its tables in one
// tab and a query with parameters in the other.
#pragma once

#include <QMainWindow>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace zephrin {
class TODBCDatabase;
}

namespace zephrin::browser {

class TQueryPage;
class TTablePage;

class TBrowserWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit TBrowserWindow(QWidget* Parent = nullptr);
  ~TBrowserWindow() override;

  /// Connects to the data source `Name`: the login dialog asks for the user
  /// name and password. False (the error shown) when the connection fails
  /// or the dialog is cancelled.
  bool Connect(const QString& Name);
  /// Fills the data source list from the driver manager's configuration.
  void ListDataSources();

  TODBCDatabase* Database() const { return FDatabase.get(); }
  TTablePage* Tables() const { return FTables; }
  TQueryPage* Query() const { return FQuery; }
  QComboBox* DataSources() const { return FSources; }

 private:
  void Disconnect();

  std::unique_ptr<TODBCDatabase> FDatabase;
  QComboBox* FSources;
  QPushButton* FConnect;
  QTabWidget* FTabs;
  TTablePage* FTables;
  TQueryPage* FQuery;
  QLabel* FStatus;
};

}  // namespace zephrin::browser
