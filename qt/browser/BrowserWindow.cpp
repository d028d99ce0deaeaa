// The browser's main window.
#include "BrowserWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "QueryPage.h"
#include "TablePage.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin::browser {

// Builds the window and owns the open database, which both pages only borrow as a raw pointer. A
// connection is opened in a local object first and handed to the pages once it is open; letting go
// runs the other way, pages first and database last. Errors from the session and from opening a
// database end in a message box, so callers see a plain return.
TBrowserWindow::TBrowserWindow(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("BrowserWindow"));
  setWindowTitle(tr("Zephrin Browser"));
  resize(960, 640);

  auto* Bar = addToolBar(tr("Data source"));
  Bar->setObjectName(QStringLiteral("DataSourceBar"));
  Bar->setMovable(false);
  auto* SourceLabel = new QLabel(tr("&Data source:"), Bar);
  FSources = new QComboBox(Bar);
  FSources->setObjectName(QStringLiteral("DataSources"));
  FSources->setEditable(true);
  FSources->setMinimumContentsLength(24);
  SourceLabel->setBuddy(FSources);
  FConnect = new QPushButton(tr("&Connect"), Bar);
  FConnect->setObjectName(QStringLiteral("ConnectButton"));
  Bar->addWidget(SourceLabel);
  Bar->addWidget(FSources);
  Bar->addWidget(FConnect);
  connect(FConnect, &QPushButton::clicked, this, [this] { Connect(FSources->currentText()); });
  // lineEdit() is null unless the combo box is editable, so setEditable(true) has to come before
  // this connection.
  connect(FSources->lineEdit(), &QLineEdit::returnPressed, this, [this] { Connect(FSources->currentText()); });

  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("Tabs"));
  FTables = new TTablePage(FTabs);
  FQuery = new TQueryPage(FTabs);
  FTabs->addTab(FTables, tr("&Tables"));
  FTabs->addTab(FQuery, tr("&Query"));
  setCentralWidget(FTabs);

  FStatus = new QLabel(tr("Not connected"), this);
  FStatus->setObjectName(QStringLiteral("ConnectionStatus"));
  statusBar()->addWidget(FStatus, 1);
}

// Must run in the destructor body: FDatabase is destroyed before QWidget deletes the child pages,
// which would otherwise still hold its pointer.
TBrowserWindow::~TBrowserWindow() { Disconnect(); }

void TBrowserWindow::ListDataSources() {
  TStringList Names;
  try {
    if (!Session->GetActive()) Session->Open();
    Session->GetDSNNames(Names);
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, {mbOK});
    return;
  }
  // clear() also wipes the typed text, so it is kept and put back. The names were fetched
  // beforehand, so a failed lookup leaves the old list in place.
  const QString Current = FSources->currentText();
  FSources->clear();
  for (int I = 0; I < Names.Count(); ++I) FSources->addItem(QString::fromStdString(Names.Get(I)));
  if (!Current.isEmpty()) FSources->setCurrentText(Current);
}

bool TBrowserWindow::Connect(const QString& Name) {
  // The old connection goes first, so a failed or cancelled attempt leaves no database open.
  Disconnect();
  if (Name.trimmed().isEmpty()) return false;
  auto Database = std::make_unique<TODBCDatabase>(nullptr);
  try {
    Database->SetDataSourceName(Name.trimmed().toStdString());
    Database->SetLoginPrompt(true);
    Database->Open();
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, {mbOK});
    FStatus->setText(tr("Not connected"));
    return false;
  }
  FDatabase = std::move(Database);
  if (FSources->currentText() != Name.trimmed()) FSources->setCurrentText(Name.trimmed());
  FTables->SetDatabase(FDatabase.get());
  FQuery->SetDatabase(FDatabase.get());
  FStatus->setText(tr("Connected to %1").arg(Name.trimmed()));
  return true;
}

void TBrowserWindow::Disconnect() {
  // Both pages close their datasets on the database before reset() destroys it.
  FTables->SetDatabase(nullptr);
  FQuery->SetDatabase(nullptr);
  FDatabase.reset();
}

}  // namespace zephrin::browser
