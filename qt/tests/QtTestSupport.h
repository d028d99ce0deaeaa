// Helpers of the Qt module's tests: the data sources to run on, databases
// logged on to them, Qt's warnings caught, screenshots saved, and dialogs
// worked from the presenter's hook.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/qt/Presenter.h"

namespace zephrin::qt::test {

using zephrin::test::DataSource;

// The data sources a model test runs on.
struct TSourceCase {
  const char* Name;
  std::function<DataSource()> Make;
};

inline std::vector<TSourceCase> ModelSources() {
  return {{"SQLite", [] { return zephrin::test::FreshSqlite(); }},
          {"PostgreSQL", [] { return zephrin::test::Postgres(); }},
          {"MariaDB", [] { return zephrin::test::MariaDB(); }}};
}

inline std::string SourceName(const ::testing::TestParamInfo<TSourceCase>& Info) { return Info.param.Name; }
inline void PrintTo(const TSourceCase& Case, std::ostream* Out) { *Out << Case.Name; }

// A database logged on to `Ds` with its own credentials.
inline std::unique_ptr<TODBCDatabase> OpenDatabase(const DataSource& Ds) {
  auto Db = std::make_unique<TODBCDatabase>(nullptr);
  zephrin::test::UseDataSource(*Db, Ds);
  Db->Open();
  return Db;
}

// A table of `Db`, ordered by `Order` when given, opened.
inline std::unique_ptr<TODBCTable> OpenTable(TODBCDatabase& Db, const std::string& Name,
                                             const std::string& Order = {}) {
  auto Table = std::make_unique<TODBCTable>(nullptr);
  Table->SetDataBase(&Db);
  Table->SetTableName(Name);
  if (!Order.empty()) {
    Table->IndexParams().SetText(Order);
    Table->SetActiveIndex(true);
  }
  Table->Open();
  return Table;
}

// Collects the warnings Qt reports while it lives (the model tester
// reports through them).
class TWarningCatcher {
 public:
  TWarningCatcher() {
    Current() = this;
    FPrevious = qInstallMessageHandler(&TWarningCatcher::Handle);
  }
  ~TWarningCatcher() {
    qInstallMessageHandler(FPrevious);
    Current() = nullptr;
  }
  TWarningCatcher(const TWarningCatcher&) = delete;
  TWarningCatcher& operator=(const TWarningCatcher&) = delete;

  std::vector<std::string> Warnings() const {
    std::lock_guard Lock(FMutex);
    return FWarnings;
  }

 private:
  static TWarningCatcher*& Current() {
    static TWarningCatcher* C = nullptr;
    return C;
  }
  static void Handle(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type == QtDebugMsg || Type == QtInfoMsg || Current() == nullptr) return;
    std::lock_guard Lock(Current()->FMutex);
    Current()->FWarnings.push_back(Text.toStdString());
  }

  mutable std::mutex FMutex;
  std::vector<std::string> FWarnings;
  QtMessageHandler FPrevious = nullptr;
};

// The folder the screenshots go to (in the build folder).
inline QString ShotFolder() {
  QDir().mkpath(QStringLiteral(ZEPHRIN_QT_SHOTS));
  return QStringLiteral(ZEPHRIN_QT_SHOTS);
}

// Saves what `Widget` shows as `<Name>.png`; returns the file's path.
inline QString SaveShot(QWidget& Widget, const QString& Name) {
  const QString Path = ShotFolder() + QLatin1Char('/') + Name + QStringLiteral(".png");
  const QPixmap Shot = Widget.grab();
  EXPECT_FALSE(Shot.isNull()) << Name.toStdString();
  EXPECT_TRUE(Shot.save(Path, "PNG")) << Path.toStdString();
  return Path;
}

// Installs the Qt presenter for the test, with `OnShown` run on every
// dialog once it is on the screen.
class TPresenterFixture {
 public:
  explicit TPresenterFixture(TDialogShownEvent OnShown = {})
      : FPresenter(std::make_shared<TQtPresenter>()), FScope(FPresenter) {
    FPresenter->SetOnDialogShown(std::move(OnShown));
  }
  TQtPresenter& Presenter() { return *FPresenter; }

 private:
  std::shared_ptr<TQtPresenter> FPresenter;
  TPresenterScope FScope;
};

// The child of `Root` named `Name` of type T; fails the test when missing.
template <class T>
T* Child(QObject& Root, const char* Name) {
  T* Found = Root.findChild<T*>(QString::fromLatin1(Name));
  EXPECT_NE(Found, nullptr) << "no " << Name;
  return Found;
}

}  // namespace zephrin::qt::test
