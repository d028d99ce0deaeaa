// Compiles the installed umbrella header and uses a routine of the installed
// library.
#include <zephrin/zephrin.h>

#include <iostream>

int main() {
  zephrin::TStringList lines;
  lines.Add("installed");
  lines.Add("library");
  const bool ok = lines.Text() == "installed\r\nlibrary\r\n";
  std::cout << (ok ? "consumer: linked the installed library\n" : "consumer: wrong text\n");
  return ok ? 0 : 1;
}
