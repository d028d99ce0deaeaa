// The CSV export: a table or a query's result streamed to a file.
#pragma once

#include <map>
#include <string>

namespace zephrin {
class TODBCDatabase;
}

namespace zephrin::tool {

struct ExportOptions {
  /// A table name, or empty when `Query` is given.
  std::string Table;
  /// An SQL text whose result is exported.
  std::string Query;
  /// Values of the query's ":name" parameters.
  std::map<std::string, std::string> Params;
  /// The file to write; "-" is standard output.
  std::string File;
  /// Lines end with CR LF instead of LF.
  bool Crlf = false;
};

/// Streams the rows through a forward-only dataset into the file, with a
/// progress line (rows, rows per second) on standard error when that is a
/// terminal. A failure removes the partly written file and raises. Returns
/// the number of rows.
long long ExportCsv(TODBCDatabase& Db, const ExportOptions& Options);

}  // namespace zephrin::tool
