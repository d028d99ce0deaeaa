// Lists the demo's customers and the orders of one of them, then changes a
// customer inside a transaction that it rolls back, so the data stays.
//
//   quickstart                     the data source ZephrinDemo
//   quickstart "DRIVER=...;..."    a connection string instead
#include <zephrin/zephrin.h>

#include <iostream>

int main(int argc, char** argv) {
  try {
    zephrin::TODBCDatabase db(nullptr);
    if (argc > 1)
      db.SetConnectionString(argv[1]);
    else
      db.SetDataSourceName("ZephrinDemo");
    // No login dialog; a server's log-on goes into db.Params(): the lines
    // "USER NAME=..." and "PASSWORD=...".
    db.SetLoginPrompt(false);

    zephrin::TODBCTable customers(nullptr);
    customers.SetDataBase(&db);
    customers.SetTableName("CUSTOMER");
    customers.Open();  // connects the database first
    for (customers.First(); !customers.Eof(); customers.Next())
      std::cout << customers.FieldByName("ID")->AsInteger() << "  " << customers.FieldByName("NAME")->AsString()
                << "\n";

    // SQL with a named parameter: Open for rows, ExecSQL for the rest.
    zephrin::TODBCQuery orders(nullptr);
    orders.SetDataBase(&db);
    orders.SQL().SetText("SELECT ID, AMOUNT FROM ORDERS WHERE CUSTOMER_ID = :CustNo ORDER BY ID");
    orders.ParamByName("CustNo")->SetAsInteger(7);
    orders.Open();
    for (; !orders.Eof(); orders.Next())
      std::cout << "order " << orders.FieldByName("ID")->AsString() << ": " << orders.FieldByName("AMOUNT")->AsString()
                << "\n";
    orders.Close();

    // Each Post and Delete is written at once; inside a transaction it
    // lasts only if the transaction is committed.
    db.StartTransaction();
    customers.First();
    customers.Edit();
    customers.FieldByName("CITY")->SetAsString("Vienna");
    customers.Post();
    db.Rollback();
  } catch (const zephrin::EODBCError& e) {
    // The driver's diagnostics: e.SqlState(), e.NativeError(), e.Records().
    std::cerr << "ODBC error " << e.SqlState() << ": " << e.Message();
    return 1;
  } catch (const zephrin::Exception& e) {
    std::cerr << "error: " << e.Message() << "\n";
    return 1;
  }
  return 0;
}
