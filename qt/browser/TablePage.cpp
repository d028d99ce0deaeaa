// The browser's table tab.
#include "TablePage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/qt/DataSetModel.h"
#include "zephrin/rtl/Dialogs.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin::browser {

namespace {

// Shows one table of the current database at a time and lets the user filter, order and edit it.
// Choosing a name in the list opens a fresh table object, which the model then presents to the
// view; inserts and deletes go through the model, while filter and order are set on the table
// itself. The page owns the table but only borrows the database. Whenever the table is replaced or
// closed, the model is detached first, because it keeps referring to the table.
void ShowError(const std::exception& E) { MessageDlg(E.what(), mtError, {mbOK}); }

// Trims the text, so that it can be compared with the equally trimmed box contents in
// ApplyFilterAndOrder.
void SetLines(TStringList& Lines, const QString& Text) { Lines.SetText(Text.trimmed().toStdString()); }

}  // namespace

TTablePage::TTablePage(QWidget* Parent) : QWidget(Parent), FModel(new qt::TDataSetModel(this)) {
  setObjectName(QStringLiteral("TablePage"));
  FTableList = new QListWidget;
  FTableList->setObjectName(QStringLiteral("TableList"));
  FFilter = new QLineEdit;
  FFilter->setObjectName(QStringLiteral("FilterBox"));
  FFilter->setPlaceholderText(tr("an SQL condition, e.g. price > 10"));
  FOrder = new QLineEdit;
  FOrder->setObjectName(QStringLiteral("OrderBox"));
  FOrder->setPlaceholderText(tr("columns, e.g. name DESC"));
  FApply = new QPushButton(tr("&Apply"));
  FView = new QTableView;
  FView->setObjectName(QStringLiteral("TableView"));
  FView->setModel(FModel);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Row heights are not measured row by row: that would read every record.
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FInsert = new QPushButton(tr("&Insert"));
  FDelete = new QPushButton(tr("De&lete"));
  FRefresh = new QPushButton(tr("&Refresh"));

  auto* Boxes = new QFormLayout;
  Boxes->addRow(tr("&Filter:"), FFilter);
  Boxes->addRow(tr("&Order by:"), FOrder);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(FApply);
  Buttons->addStretch(1);
  Buttons->addWidget(FInsert);
  Buttons->addWidget(FDelete);
  Buttons->addWidget(FRefresh);
  auto* Right = new QWidget;
  auto* RightLayout = new QVBoxLayout(Right);
  RightLayout->setContentsMargins(0, 0, 0, 0);
  RightLayout->addLayout(Boxes);
  RightLayout->addLayout(Buttons);
  RightLayout->addWidget(FView, 1);
  auto* Split = new QSplitter;
  Split->addWidget(FTableList);
  Split->addWidget(Right);
  Split->setStretchFactor(1, 1);
  Split->setSizes({180, 760});
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Split);

  connect(FTableList, &QListWidget::currentTextChanged, this, [this](const QString& Name) {
    // Clearing the list also emits this signal, with an empty name, which must not be taken for a
    // table to open.
    if (!Name.isEmpty()) OpenTable(Name);
  });
  connect(FApply, &QPushButton::clicked, this, [this] { ApplyFilterAndOrder(); });
  connect(FFilter, &QLineEdit::returnPressed, this, [this] { ApplyFilterAndOrder(); });
  connect(FOrder, &QLineEdit::returnPressed, this, [this] { ApplyFilterAndOrder(); });
  connect(FInsert, &QPushButton::clicked, this, [this] { InsertRow(); });
  connect(FDelete, &QPushButton::clicked, this, [this] { DeleteRows(); });
  connect(FRefresh, &QPushButton::clicked, this, [this] {
    // Qt does not support exceptions that leave a slot, so the error is caught inside the lambda.
    try {
      if (FTable && FTable->GetActive()) FTable->Refresh();
    } catch (const std::exception& E) {
      ShowError(E);
    }
  });
}

TTablePage::~TTablePage() {
  // FModel is a child widget object that outlives this destructor body, so it has to let go of the
  // table before reset() destroys it.
  FModel->SetDataSet(nullptr);
  FTable.reset();
}

void TTablePage::SetDatabase(TODBCDatabase* Database) {
  // The open table works on the old database, so it is closed before FDatabase changes. The caller
  // may destroy the old database as soon as this returns.
  FModel->SetDataSet(nullptr);
  FTable.reset();
  FDatabase = Database;
  FTableList->clear();
  FFilter->clear();
  FOrder->clear();
  // With null the page ends up empty: no table, no names and blank boxes.
  if (Database == nullptr) return;
  TStringList Names;
  try {
    Session->GetTablesNames(Database, Names);
  } catch (const std::exception& E) {
    ShowError(E);
    return;
  }
  QStringList Items;
  for (int I = 0; I < Names.Count(); ++I) Items << QString::fromStdString(Names.Get(I));
  FTableList->addItems(Items);
}

// The table shown before is closed in any case, so after a failure the view is empty and does not
// fall back to it.
bool TTablePage::OpenTable(const QString& Name) {
  FModel->SetDataSet(nullptr);
  FTable.reset();
  if (FDatabase == nullptr) return false;
  auto Table = std::make_unique<TODBCTable>(nullptr);
  try {
    Table->SetDataBase(FDatabase);
    Table->SetTableName(Name.toStdString());
    Table->Open();
  } catch (const std::exception& E) {
    ShowError(E);
    return false;
  }
  // The new table stays local until Open succeeds, so a failed one is destroyed on return and
  // never reaches FTable or the model.
  FTable = std::move(Table);
  // The new table starts without a condition or ordering, and the old texts may name columns it
  // does not have.
  FFilter->clear();
  FOrder->clear();
  FModel->SetDataSet(FTable.get());
  return true;
}

// A changed condition or ordering is applied by turning it off and on: the
// table checks the new text with the server before it executes it again.
bool TTablePage::ApplyFilterAndOrder() {
  if (!FTable || !FTable->GetActive()) return false;
  const QString Filter = FFilter->text().trimmed();
  const QString Order = FOrder->text().trimmed();
  try {
    // True when the text changed or the on/off state does not fit it. With "price > 10" in the
    // box, stored and switched on, nothing is done. If the same text is stored but the filter is
    // off, false == false holds and it is tried again. Emptying the box switches the filter off
    // and leaves it off.
    if (QString::fromStdString(FTable->FilterParams().Text()).trimmed() != Filter || FTable->Filtered() == Filter.isEmpty()) {
      if (FTable->Filtered()) FTable->SetFiltered(false);
      TStringList Lines;
      SetLines(Lines, Filter);
      FTable->SetFilterParams(Lines);
      if (!Filter.isEmpty()) FTable->SetFiltered(true);
    }
    // The ordering follows the same pattern. It is reached only if the filter raised no error, and
    // an error here leaves the new filter in force.
    if (QString::fromStdString(FTable->IndexParams().Text()).trimmed() != Order || FTable->Indexed() == Order.isEmpty()) {
      if (FTable->Indexed()) FTable->SetActiveIndex(false);
      TStringList Lines;
      SetLines(Lines, Order);
      FTable->SetIndexParams(Lines);
      if (!Order.isEmpty()) FTable->SetActiveIndex(true);
    }
  } catch (const std::exception& E) {
    ShowError(E);
    return false;
  }
  return true;
}

void TTablePage::InsertRow() {
  // Inserting at the row count appends: with 5 rows, 0 to 4, the new one becomes row 5, and the
  // same number then addresses its first cell for editing.
  const int Row = FModel->rowCount();
  if (!FModel->insertRow(Row)) return;
  const QModelIndex Cell = FModel->index(Row, 0);
  FView->scrollTo(Cell);
  FView->setCurrentIndex(Cell);
  FView->edit(Cell);
}

void TTablePage::DeleteRows() {
  if (FView->selectionModel() == nullptr) return;
  QList<int> Rows;
  for (const QModelIndex& I : FView->selectionModel()->selectedRows()) Rows << I.row();
  // Without selected rows, the row of the current cell is taken.
  if (Rows.isEmpty() && FView->currentIndex().isValid()) Rows << FView->currentIndex().row();
  if (Rows.isEmpty()) return;
  const std::string Question = Rows.size() == 1 ? "Delete the record?" : "Delete " + std::to_string(Rows.size()) + " records?";
  if (MessageDlg(Question, mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  // Rows are removed from the highest down, because each removal shifts the rows below it up. For
  // rows 2 and 5, removing 2 first would turn the old row 5 into row 4. The loop stops at the
  // first refusal; rows already removed stay removed.
  std::sort(Rows.begin(), Rows.end(), std::greater<int>());
  for (int R : Rows)
    if (!FModel->removeRow(R)) break;
}

}  // namespace zephrin::browser
