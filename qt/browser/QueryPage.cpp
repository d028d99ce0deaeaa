// The browser's query tab.
#include "QueryPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/qt/DataSetModel.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin::browser {

namespace {

// Whether the statement returns rows: it starts with a keyword of a query
// (or a procedure call, which may).
bool ReturnsRows(const QString& Text) {
  // Takes the first word, ended by white space or an opening parenthesis, in lower case:
  // "SELECT(1)" gives "select" and counts as a query, "INSERT INTO t" gives "insert" and does not.
  // An empty text gives an empty word and so false.
  const QString First = Text.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0).toLower();
  static const QStringList Queries{QStringLiteral("select"), QStringLiteral("with"),    QStringLiteral("values"),
                                   QStringLiteral("show"),   QStringLiteral("pragma"),  QStringLiteral("explain"),
                                   QStringLiteral("describe"), QStringLiteral("{call"), QStringLiteral("call")};
  // The brace test catches call escapes that the list does not spell out: "{?=call f(1)}" gives
  // "{?=call" and "{ call p}" gives "{".
  return Queries.contains(First) || First.startsWith(QLatin1Char('{'));
}

}  // namespace

// The page owns the query through FQuery, while the model is a Qt child that only refers to it.
// Editing the text goes through TakeText, which rebuilds the parameter table; Run then copies the
// typed values into the query and executes it.
TQueryPage::TQueryPage(QWidget* Parent)
    : QWidget(Parent), FQuery(std::make_unique<TODBCQuery>(nullptr)), FModel(new qt::TDataSetModel(this)) {
  setObjectName(QStringLiteral("QueryPage"));
  FQuery->SetName("BrowserQuery");
  FQuery->SetRequestLive(true);
  FModel->SetDataSet(FQuery.get());

  FText = new QPlainTextEdit;
  FText->setObjectName(QStringLiteral("QueryText"));
  FText->setPlaceholderText(tr("SELECT * FROM items WHERE price > :price"));
  FParams = new QTableWidget(0, 2);
  FParams->setObjectName(QStringLiteral("ParamTable"));
  FParams->setHorizontalHeaderLabels({tr("Parameter"), tr("Value")});
  FParams->horizontalHeader()->setStretchLastSection(true);
  FParams->verticalHeader()->hide();
  FRun = new QPushButton(tr("&Run"));
  FRun->setObjectName(QStringLiteral("RunButton"));
  FResult = new QLabel;
  FResult->setObjectName(QStringLiteral("QueryResult"));
  FView = new QTableView;
  FView->setObjectName(QStringLiteral("QueryView"));
  FView->setModel(FModel);
  // Fixed row heights keep the view from measuring rows by their contents, which would read the
  // records.
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  auto* Top = new QSplitter;
  Top->addWidget(FText);
  Top->addWidget(FParams);
  Top->setStretchFactor(0, 3);
  Top->setStretchFactor(1, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addWidget(FRun);
  Buttons->addWidget(FResult, 1);
  auto* Upper = new QWidget;
  auto* UpperLayout = new QVBoxLayout(Upper);
  UpperLayout->setContentsMargins(0, 0, 0, 0);
  UpperLayout->addWidget(Top, 1);
  UpperLayout->addLayout(Buttons);
  auto* Split = new QSplitter(Qt::Vertical);
  Split->addWidget(Upper);
  Split->addWidget(FView);
  Split->setStretchFactor(1, 2);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Split);

  connect(FText, &QPlainTextEdit::textChanged, this, [this] { TakeText(); });
  connect(FRun, &QPushButton::clicked, this, [this] { Run(); });
}

TQueryPage::~TQueryPage() {
  // The model is deleted later, with the other children of the widget, so it must drop the query
  // before the query is destroyed.
  FModel->SetDataSet(nullptr);
  FQuery.reset();
}

// Closes the query before it changes databases; the SQL text and the typed values stay. Errors are
// shown here and not passed on, so the window can go on to release its database.
void TQueryPage::SetDatabase(TODBCDatabase* Database) {
  try {
    FQuery->Close();
    FQuery->SetDataBase(Database);
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, {mbOK});
  }
  FDatabase = Database;
  FResult->clear();
}

void TQueryPage::TakeText() {
  const std::string Text = FText->toPlainText().toStdString();
  // The stored text may carry a line break at its end: "SELECT 1" matches both "SELECT 1" and
  // "SELECT 1\r\n". A match returns before the query is closed and the table rebuilt.
  if (Text == FQuery->SQL().Text() || Text + "\r\n" == FQuery->SQL().Text()) return;
  // The values typed so far stay with their parameters' names.
  std::map<QString, QString> Values;
  // Has to happen before the rows are rewritten below. With 10 typed for "price", adding ":qty" to
  // the SQL keeps 10 beside "price" and gives "qty" an empty cell. The map lasts for this call
  // only, so the value of a parameter that leaves the text is lost.
  for (int R = 0; R < FParams->rowCount(); ++R)
    if (FParams->item(R, 0) != nullptr && FParams->item(R, 1) != nullptr)
      Values[FParams->item(R, 0)->text()] = FParams->item(R, 1)->text();
  try {
    FQuery->Close();
    FQuery->SQL().SetText(Text);
  } catch (const std::exception& E) {
    MessageDlg(E.what(), mtError, {mbOK});
  }
  FParams->setRowCount(FQuery->ParamsCount());
  for (int I = 0; I < FQuery->ParamsCount(); ++I) {
    const QString Name = QString::fromStdString(FQuery->Params()[static_cast<std::uint16_t>(I)]->Name());
    auto* NameItem = new QTableWidgetItem(Name);
    // Names are read-only because they are the keys by which the next call finds the typed values.
    NameItem->setFlags(NameItem->flags() & ~Qt::ItemIsEditable);
    FParams->setItem(I, 0, NameItem);
    FParams->setItem(I, 1, new QTableWidgetItem(Values.count(Name) != 0 ? Values[Name] : QString()));
  }
}

bool TQueryPage::Run() {
  if (FDatabase == nullptr) {
    MessageDlg("Connect to a data source first.", mtInformation, {mbOK});
    return false;
  }
  TakeText();
  try {
    FQuery->Close();
    // Both bounds are needed, since the parameters and the table rows are separate lists.
    for (int I = 0; I < FQuery->ParamsCount() && I < FParams->rowCount(); ++I) {
      TODBCParam* Param = FQuery->Params()[static_cast<std::uint16_t>(I)];
      const QTableWidgetItem* Value = FParams->item(I, 1);
      // Values are passed as text; an empty or absent cell passes an empty text, not Null.
      Param->SetAsString(Value != nullptr ? Value->text().toStdString() : std::string());
    }
    // Open and ExecSQL are not interchangeable here: the first path counts the rows through the
    // model, the second asks the query for the rows affected.
    if (ReturnsRows(FText->toPlainText())) {
      FQuery->Open();
      FResult->setText(tr("%n row(s)", nullptr, FModel->rowCount()));
    } else {
      FQuery->ExecSQL();
      FResult->setText(tr("%n row(s) affected", nullptr, static_cast<int>(FQuery->RowsAffected())));
    }
  } catch (const std::exception& E) {
    // Removes the count of an earlier run, which would otherwise stand beside the failed
    // statement.
    FResult->clear();
    MessageDlg(E.what(), mtError, {mbOK});
    return false;
  }
  return true;
}

}  // namespace zephrin::browser
