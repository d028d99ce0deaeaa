// Qt's QSqlQuery over its ODBC driver browsing the benchmark table, for
// table_browse: every value of every row is touched. The data source comes
// from ZB_DSN, ZB_USER and ZB_PASSWORD (the password never on the command
// line). Prints the seconds the query and the iteration took and the rows.
#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto Env = [](const char* Name) { return QString::fromUtf8(std::getenv(Name) ? std::getenv(Name) : ""); };
  QSqlDatabase Db = QSqlDatabase::addDatabase("QODBC");
  // A name without "=" is a data source name, connected with SQLConnect.
  Db.setDatabaseName(Env("ZB_DSN"));
  Db.setUserName(Env("ZB_USER"));
  Db.setPassword(Env("ZB_PASSWORD"));
  if (!Db.open()) {
    std::fprintf(stderr, "qt_browse: %s\n", Db.lastError().text().toUtf8().constData());
    return 1;
  }
  const auto Start = std::chrono::steady_clock::now();
  long Rows = 0;
  double Sum = 0;
  {
    QSqlQuery Q(Db);
    Q.setForwardOnly(true);
    if (!Q.exec("SELECT * FROM bench_browse")) {
      std::fprintf(stderr, "qt_browse: %s\n", Q.lastError().text().toUtf8().constData());
      return 1;
    }
    while (Q.next()) {
      Sum += Q.value(0).toInt() + Q.value(1).toString().size() + Q.value(2).toDouble() + Q.value(3).toDate().day() +
             (Q.value(4).isNull() ? 0 : Q.value(4).toString().size());
      ++Rows;
    }
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%f %ld %f\n", Seconds, Rows, Sum);
  Db.close();
  return 0;
}
