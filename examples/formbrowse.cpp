// Loads a form file and browses the tables and queries it defines: what an
// application does that keeps its data components in a file instead of
// setting them up in code.
//
//   formbrowse FILE [--rows N]
//
// The components are read with their owner (a plain component standing for
// the application's form); a database stored as connected connects while
// the file is loaded, and a dataset stored as active opens after it. The
// program then lists every table and query of the form, opening the ones the
// file left closed, with at most N rows each (default 10).
//
// A data source of the embedded default (ZephrinDemo, set up by scripts/demo)
// is found in its private ODBC configuration when ODBCSYSINI is not set. A
// form file holds no password (the writer leaves "PASSWORD=" empty): an
// application whose data source needs one stores its database closed, sets
// the password in `Params` after loading and then connects.
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "zephrin/zephrin.h"

namespace {

void Usage(std::ostream& Out) {
  Out << "usage: formbrowse FILE [--rows N]\n"
         "  FILE  a form file (for the demo: examples/customers.zfm)\n";
}

// Points the driver manager at the demo's private configuration unless the
// caller chose one.
void UseDemoConfiguration() {
  if (std::getenv("ODBCSYSINI") != nullptr) return;
  std::string Folder;
  if (const char* Xdg = std::getenv("XDG_DATA_HOME"); Xdg != nullptr && *Xdg != 0)
    Folder = std::string(Xdg) + "/zephrin";
  else if (const char* Home = std::getenv("HOME"); Home != nullptr && *Home != 0)
    Folder = std::string(Home) + "/.local/share/zephrin";
  else
    return;
  ::setenv("ODBCSYSINI", Folder.c_str(), 1);
  ::setenv("ODBCINI", (Folder + "/odbc.ini").c_str(), 1);
}

void Browse(zephrin::TODBCDataSet& DataSet, int MaxRows) {
  if (!DataSet.GetActive()) DataSet.Open();
  std::cout << "\n" << DataSet.Name() << " (" << DataSet.ClassName() << ")\n";
  const int Count = DataSet.Fields().Count();
  for (int I = 0; I < Count; ++I) std::cout << std::left << std::setw(16) << DataSet.Fields()[I]->DisplayName();
  std::cout << "\n";
  int Rows = 0;
  for (DataSet.First(); !DataSet.Eof() && Rows < MaxRows; DataSet.Next(), ++Rows) {
    for (int I = 0; I < Count; ++I) std::cout << std::left << std::setw(16) << DataSet.Fields()[I]->DisplayText();
    std::cout << "\n";
  }
  if (!DataSet.Eof()) std::cout << "...\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  std::string File;
  int MaxRows = 10;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    if (Args[I] == "-h" || Args[I] == "--help") {
      Usage(std::cout);
      return 0;
    }
    if (Args[I] == "--rows" && I + 1 < Args.size()) {
      MaxRows = std::atoi(Args[++I].c_str());
      if (MaxRows <= 0) MaxRows = 10;
    } else if (File.empty()) {
      File = Args[I];
    } else {
      Usage(std::cerr);
      return 2;
    }
  }
  if (File.empty()) {
    Usage(std::cerr);
    return 2;
  }
  UseDemoConfiguration();
  try {
    zephrin::TComponent Form(nullptr);
    zephrin::ReadComponentsFile(File, Form);
    std::cout << "Form file " << File << ": " << Form.ComponentCount() << " components\n";
    for (int I = 0; I < Form.ComponentCount(); ++I) {
      zephrin::TComponent* C = Form.Components(I);
      std::cout << "  " << C->Name() << ": " << C->ClassName() << "\n";
    }
    for (int I = 0; I < Form.ComponentCount(); ++I)
      if (auto* DataSet = dynamic_cast<zephrin::TODBCDataSet*>(Form.Components(I))) Browse(*DataSet, MaxRows);
    return 0;
  } catch (const std::exception& E) {
    std::cerr << "formbrowse: " << E.what() << "\n";
    return 1;
  }
}
