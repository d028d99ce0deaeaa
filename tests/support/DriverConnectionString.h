// The connection string of a test data source: its entry of the private
// odbc.ini written out as "DRIVER=<driver library>;<key>=<value>;...", so
// that it connects without any data source entry in the configuration.
#pragma once

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace zephrin::test {

// The keys of section `section` of the ini file `path`, in file order.
inline std::vector<std::pair<std::string, std::string>> IniSection(const std::string& path,
                                                                   const std::string& section) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::pair<std::string, std::string>> keys;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    const auto eq = line.find('=');
    if (inside && eq != std::string::npos) keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return keys;
}

// The connection string of `ds` without a log-on (no UID, no PWD): the
// driver by the path of its library (`byPath`) or by its name in the
// private odbcinst.ini, then every other setting of the data source's entry.
inline std::string DriverConnectionString(const DataSource& ds, bool byPath = true) {
  EnsureOdbcConfig();
  const std::string dir = OdbcConfigDir();
  std::string driver;
  std::string rest;
  for (const auto& [key, value] : IniSection(dir + "/odbc.ini", ds.dsn)) {
    if (key == "Driver")
      driver = value;
    else if (key != "Description")
      rest += ";" + key + "=" + value;
  }
  if (driver.empty()) throw std::runtime_error("no data source " + ds.dsn + " in " + dir + "/odbc.ini");
  if (byPath) {
    std::string library;
    for (const auto& [key, value] : IniSection(dir + "/odbcinst.ini", driver))
      if (key == "Driver") library = value;
    if (library.empty()) throw std::runtime_error("no driver " + driver + " in " + dir + "/odbcinst.ini");
    return "DRIVER=" + library + rest;
  }
  return "DRIVER={" + driver + "}" + rest;
}

}  // namespace zephrin::test
