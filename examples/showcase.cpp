// The Zephrin showcase: a program built on the library's public API only.
//
//   zephrin-showcase              the embedded default (data source ZephrinDemo,
//                                 set up by scripts/demo)
//   zephrin-showcase --dsn NAME [--user U] [--table T [--rows N]]
//                                 connects to a data source of the driver
//                                 manager's own configuration (ODBCSYSINI,
//                                 ODBCINI, ~/.odbc.ini), lists its tables and
//                                 shows the first rows of table T
//
// A password is never taken from the command line: it comes from the
// environment variable ZEPHRIN_PASSWORD, or is asked for on the terminal
// without echo when a user name is given. A connection or table that fails
// is reported with the driver's message and exit status 1.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zephrin/zephrin.h"

namespace {

constexpr const char* kDemoDataSource = "ZephrinDemo";

struct Options {
  std::string dsn;  // empty: the embedded default
  std::string user;
  std::string table;  // with --dsn: the table to browse
  int rows = 10;
  bool help = false;
};

void Usage(std::ostream& out) {
  out << "usage: zephrin-showcase [--dsn NAME [--user USER] [--table TABLE [--rows N]]]\n"
         "  without --dsn: the embedded default, data source "
      << kDemoDataSource
      << " (set up by scripts/demo)\n"
         "  --dsn: connects, lists the tables and shows the first N (10) rows of TABLE\n"
         "  the password comes from ZEPHRIN_PASSWORD or is asked for on the terminal\n";
}

Options ParseArgs(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs " + what);
      return args[++i];
    };
    if (a == "--dsn") {
      o.dsn = value("a data source name");
    } else if (a == "--user") {
      o.user = value("a user name");
    } else if (a == "--table") {
      o.table = value("a table name");
    } else if (a == "--rows") {
      const std::string n = value("a number of rows");
      std::size_t used = 0;
      int rows = -1;
      try {
        rows = std::stoi(n, &used);
      } catch (const std::exception&) {
      }
      if (used != n.size() || rows < 1) throw std::invalid_argument("--rows needs a positive number, not " + n);
      o.rows = rows;
    } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
      throw std::invalid_argument(
          "a password is not taken from the command line (others can read it there); "
          "set ZEPHRIN_PASSWORD or let the showcase ask for it");
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else {
      throw std::invalid_argument("unknown argument: " + a);
    }
  }
  if (!o.user.empty() && o.dsn.empty())
    throw std::invalid_argument("--user goes with --dsn: the embedded default needs no log-on");
  if (!o.table.empty() && o.dsn.empty()) throw std::invalid_argument("--table goes with --dsn");
  return o;
}

// The user's data folder of the demo: $XDG_DATA_HOME/zephrin, or
// ~/.local/share/zephrin.
std::string DemoFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zephrin";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zephrin";
  throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set: cannot find the user's data folder");
}

// One value of a section of an ini file, or nothing.
std::optional<std::string> IniValue(const std::string& file, const std::string& section, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[" + section + "]";
      continue;
    }
    auto eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name != key) continue;
    std::string v = line.substr(eq + 1);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    return v;
  }
  return std::nullopt;
}

// Reads a line from the terminal with echo switched off.
std::string AskPassword(const std::string& prompt) {
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) throw std::runtime_error("no terminal to ask for the password: set ZEPHRIN_PASSWORD");
  int fd = ::fileno(tty);
  termios saved{};
  bool restore = ::tcgetattr(fd, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  std::fputs(prompt.c_str(), tty);
  std::fflush(tty);
  std::string line;
  for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
  if (restore) ::tcsetattr(fd, TCSAFLUSH, &saved);
  std::fputs("\n", tty);
  std::fclose(tty);
  return line;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Browses the demo's CUSTOMER table with a table component: the first rows,
// the last rows in reverse, a filtered and ordered view, and the count.
void PrintCustomer(zephrin::TODBCTable& t) {
  std::cout << "  " << t.FieldByName("ID")->AsString() << "  " << t.FieldByName("NAME")->AsString() << "  "
            << (t.FieldByName("CITY")->IsNull() ? std::string("-") : t.FieldByName("CITY")->AsString()) << "\n";
}

// Points `db` at the data source `dsn`, without a log-on dialog.
void UseDataSource(zephrin::TODBCDatabase& db, const std::string& dsn) {
  db.SetDataSourceName(dsn);
  db.SetLoginPrompt(false);
}

// Makes `t` the component `name` on table `table` of `db`.
void UseTable(zephrin::TODBCTable& t, const char* name, zephrin::TODBCDatabase& db, const char* table) {
  t.SetName(name);
  t.SetDataBase(&db);
  t.SetTableName(table);
}

void BrowseCustomers(const std::string& dsn) {
  zephrin::TODBCDatabase db(nullptr);
  UseDataSource(db, dsn);
  zephrin::TODBCTable customers(nullptr);
  UseTable(customers, "Customers", db, "CUSTOMER");
  customers.Open();

  std::cout << "\nFirst customers:\n";
  customers.First();
  for (int i = 0; i < 5 && !customers.Eof(); ++i, customers.Next()) PrintCustomer(customers);

  std::cout << "Last customers, in reverse:\n";
  customers.Last();
  for (int i = 0; i < 5 && !customers.Bof(); ++i, customers.Prior()) PrintCustomer(customers);

  std::cout << "Customers with ID > 5, ordered by name (done by the server):\n";
  customers.FilterParams().SetText("ID > 5");
  customers.IndexParams().SetText("NAME");
  customers.SetActiveIndex(true);
  customers.SetFiltered(true);
  for (int i = 0; i < 5 && !customers.Eof(); ++i, customers.Next()) PrintCustomer(customers);
  std::cout << "  ... " << customers.RecordCount() << " customers in this view\n";

  customers.SetFiltered(false);
  customers.SetActiveIndex(false);
  std::cout << "Customers in all: " << customers.RecordCount() << "\n";
  customers.Close();
  db.Close();
}

// Moves `t` to the row whose ID is `id`; false when there is none.
bool MoveToId(zephrin::TODBCTable& t, int id) {
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("ID")->AsInteger() == id) return true;
  return false;
}

// Edits the demo's tables through table components: changes a customer,
// appends one, deletes one with its orders, and shows the result. All of it
// runs in a transaction that is rolled back at the end, so every run starts
// from the same sample data.
void EditCustomers(const std::string& dsn) {
  zephrin::TODBCDatabase db(nullptr);
  UseDataSource(db, dsn);
  zephrin::TODBCTable customers(nullptr);
  UseTable(customers, "Customers", db, "CUSTOMER");
  zephrin::TODBCTable orders(nullptr);
  UseTable(orders, "Orders", db, "ORDERS");
  customers.Open();
  const int before = customers.RecordCount();
  db.StartTransaction();
  std::cout << "\nEditing (in a transaction, rolled back at the end):\n";

  if (MoveToId(customers, 2)) {
    customers.Edit();
    customers.FieldByName("CITY")->SetAsString("Vienna");
    customers.FieldByName("BALANCE")->SetAsFloat(customers.FieldByName("BALANCE")->AsFloat() + 100);
    customers.Post();
    std::cout << "  changed: ";
    PrintCustomer(customers);
  }

  customers.Append();
  customers.FieldByName("ID")->SetAsInteger(before + 1);
  customers.FieldByName("NAME")->SetAsString("Zoe Example");
  customers.FieldByName("CITY")->SetAsString("Oslo");
  customers.FieldByName("BALANCE")->SetAsFloat(0);
  customers.Post();
  std::cout << "  appended:";
  PrintCustomer(customers);

  const int gone = 11;
  orders.FilterParams().SetText("CUSTOMER_ID = " + std::to_string(gone));
  orders.SetFiltered(true);
  orders.Open();
  int ordersGone = 0;
  while (!orders.IsEmpty()) {
    orders.Delete();
    ++ordersGone;
  }
  if (MoveToId(customers, gone)) {
    std::cout << "  deleted: ";
    PrintCustomer(customers);
    customers.Delete();
    std::cout << "           with its " << ordersGone << " orders\n";
  }

  std::cout << "Customers now: " << customers.RecordCount() << " (before: " << before << "); the last ones:\n";
  customers.Last();
  for (int i = 0; i < 3 && !customers.Bof(); ++i, customers.Prior()) PrintCustomer(customers);
  orders.Close();
  customers.Close();
  db.Rollback();
  customers.Open();
  std::cout << "Rolled back: " << customers.RecordCount() << " customers, as before\n";
  customers.Close();
  db.Close();
}

// Runs a parameterized query on the demo database: the orders of one
// customer, and a count of the orders above an amount.
void QueryOrders(const std::string& dsn) {
  zephrin::TODBCDatabase db(nullptr);
  UseDataSource(db, dsn);
  zephrin::TODBCQuery orders(nullptr);
  orders.SetName("Orders");
  orders.SetDataBase(&db);
  orders.SQL().SetText(
      "SELECT o.ID, o.ORDERED, o.AMOUNT, c.NAME FROM ORDERS o JOIN CUSTOMER c ON c.ID = o.CUSTOMER_ID "
      "WHERE o.CUSTOMER_ID = :CustNo ORDER BY o.ORDERED");
  orders.Prepare();
  std::cout << "\nOrders of customers 7 and 8 (a query with the parameter :CustNo):\n";
  for (int customer : {7, 8}) {
    orders.ParamByName("CustNo")->SetAsInteger(customer);
    orders.Open();
    for (; !orders.Eof(); orders.Next())
      std::cout << "  order " << orders.FieldByName("ID")->AsString() << "  "
                << orders.FieldByName("ORDERED")->AsString() << "  " << orders.FieldByName("AMOUNT")->AsString() << "  "
                << orders.FieldByName("NAME")->AsString() << "\n";
    orders.Close();
  }
  orders.UnPrepare();
  orders.SQL().SetText("SELECT COUNT(*) AS N FROM ORDERS WHERE AMOUNT > :Amount");
  orders.ParamByName("Amount")->SetAsFloat(500);
  orders.Open();
  std::cout << "Orders above 500: " << orders.FieldByName("N")->AsString() << "\n";
  orders.Close();
  db.Close();
}

// Lists the data sources the driver manager knows and the tables of `dsn`,
// through the default session and a database component.
void ListThroughComponents(const std::string& dsn) {
  zephrin::TStringList names;
  zephrin::Session->Open();
  zephrin::Session->GetDSNNames(names);
  std::cout << "Data sources:  " << names.CommaText() << "\n";
  zephrin::TODBCDatabase db(nullptr);
  UseDataSource(db, dsn);
  db.Open();
  zephrin::Session->GetTablesNames(&db, names);
  std::cout << "Tables:        " << names.CommaText() << "\n";
  db.Close();
}

// Overwrites a password before its memory is given back.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// A driver's message without the line ends it carries.
std::string Lines(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const char* CursorModeText(zephrin::TCursorMode mode) {
  switch (mode) {
    case zephrin::cmSetPos: return "rows change through the driver's cursor";
    case zephrin::cmPositionedSql: return "rows change through statements of the library";
    default: return "forward only, read only";
  }
}

// Prints the first `rows` rows of `table` in aligned columns.
void PrintFirstRows(zephrin::TODBCTable& table, int rows) {
  std::vector<std::vector<std::string>> lines(1);
  for (int c = 0; c < table.FieldCount(); ++c) lines[0].push_back(table.Fields()[c]->FieldName());
  for (table.First(); !table.Eof() && static_cast<int>(lines.size()) <= rows; table.Next()) {
    std::vector<std::string>& line = lines.emplace_back();
    for (int c = 0; c < table.FieldCount(); ++c) {
      zephrin::TField* f = table.Fields()[c];
      line.push_back(f->IsNull() ? "NULL" : f->AsString());
    }
  }
  const bool more = !table.Eof();
  std::vector<std::size_t> widths(lines[0].size(), 0);
  for (const auto& line : lines)
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  for (const auto& line : lines) {
    std::string text = " ";
    for (std::size_t c = 0; c < line.size(); ++c) {
      text += " " + line[c];
      if (c + 1 < line.size()) text += std::string(widths[c] - line[c].size() + 1, ' ');
    }
    std::cout << text << "\n";
  }
  const std::size_t shown = lines.size() - 1;
  std::cout << "(" << (more ? "the first " : "all ") << shown << " row" << (shown == 1 ? "" : "s") << ")\n";
}

// Connects to the data source `o.dsn`, lists its tables and browses
// `o.table` with a table component. A failure is printed with the driver's
// message; the result is the exit status.
int BrowseDataSource(const Options& o) {
  std::cout << "Data source:   " << o.dsn << "\n"
            << "ODBC files:    system " << EnvOr("ODBCSYSINI", "/etc") << "/odbc.ini, user "
            << EnvOr("ODBCINI", EnvOr("HOME", "~") + "/.odbc.ini") << "\n";
  std::string password;
  struct TWipe {
    std::string& p;
    ~TWipe() { Wipe(p); }
  } wipe{password};
  if (const char* v = std::getenv("ZEPHRIN_PASSWORD")) {
    password = v;
    if (!o.user.empty()) std::cout << "User:          " << o.user << " (password from ZEPHRIN_PASSWORD, not shown)\n";
  } else if (!o.user.empty()) {
    password = AskPassword("Password for " + o.user + " on " + o.dsn + ": ");
    std::cout << "User:          " << o.user << " (password from the terminal, not shown)\n";
  }

  zephrin::TODBCDatabase db(nullptr);
  db.SetName("Database");
  db.SetDataSourceName(o.dsn);
  // The log-on goes to the connect alone: the password is never written to
  // the database's Params.
  db.SetOnLogin([&](zephrin::TODBCDatabase*, zephrin::TStrings* params) {
    params->SetValues("USER NAME", o.user);
    params->SetValues("PASSWORD", password);
  });
  try {
    db.Open();
  } catch (const zephrin::Exception& e) {
    std::cerr << "showcase: cannot connect to " << o.dsn << ":\n" << Lines(e.Message()) << "\n";
    return 1;
  }
  Wipe(password);
  std::cout << "Connected:     " << CursorModeText(db.CursorMode()) << "\n";

  zephrin::TStringList names;
  zephrin::Session->GetTablesNames(&db, names);
  std::cout << "Tables:        " << (names.Count() > 0 ? names.CommaText() : std::string("(none)")) << "\n";
  if (o.table.empty()) {
    std::cout << "Give --table NAME to browse one of them.\n";
    return 0;
  }

  zephrin::TODBCTable table(nullptr);
  UseTable(table, "Browse", db, o.table.c_str());
  try {
    table.Open();
    std::cout << "\nTable " << o.table << ":\n";
    PrintFirstRows(table, o.rows);
    table.Close();
  } catch (const zephrin::Exception& e) {
    std::cerr << "showcase: cannot browse " << o.table << ":\n" << Lines(e.Message()) << "\n";
    return 1;
  }
  return 0;
}

int Run(const Options& o) {
  std::cout << "Zephrin showcase\n";
  if (o.dsn.empty()) {
    const std::string folder = DemoFolder();
    const std::string odbcIni = folder + "/odbc.ini";
    auto database = IniValue(odbcIni, kDemoDataSource, "Database");
    if (!database) {
      std::cerr << "The embedded default is not set up (no data source " << kDemoDataSource << " in " << odbcIni
                << "). Run scripts/demo to create it.\n";
      return 1;
    }
    // The embedded default lives in a private configuration: point the
    // driver manager at it before anything asks for a data source.
    ::setenv("ODBCSYSINI", folder.c_str(), 1);
    ::setenv("ODBCINI", odbcIni.c_str(), 1);
    std::cout << "Data source:   " << kDemoDataSource << " (the embedded default)\n"
              << "Database file: " << *database << "\n"
              << "Driver:        " << IniValue(odbcIni, kDemoDataSource, "Driver").value_or("?") << "\n"
              << "ODBC files:    " << folder << "/odbcinst.ini, " << odbcIni << "\n";
    ListThroughComponents(kDemoDataSource);
    BrowseCustomers(kDemoDataSource);
    EditCustomers(kDemoDataSource);
    QueryOrders(kDemoDataSource);
    return 0;
  }

  return BrowseDataSource(o);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options o = ParseArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (o.help) {
      Usage(std::cout);
      return 0;
    }
    return Run(o);
  } catch (const std::invalid_argument& e) {
    std::cerr << "showcase: " << e.what() << "\n";
    Usage(std::cerr);
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "showcase: " << e.what() << "\n";
    return 1;
  }
}
