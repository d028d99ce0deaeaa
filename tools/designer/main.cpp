// zephrin-designer: edits a form file of data components on the terminal.
//
//   zephrin-designer FILE
//
// Opens FILE (or starts a new form when it does not exist), shows the
// component palette and the form's components, and lets the user add and
// remove components, set their published properties through the editors
// the library registers (lists of data sources, tables and procedures, the
// parameter dialog, the About box), run the component editors' verbs, look
// at a dataset's first rows and save the file. The editors' forms are shown
// by the terminal presenter. Keyboard only; every screen fits 80 x 24.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "Designer.h"
#include "zephrin/design/Register.h"
#include "zephrin/zephrin.h"

namespace {

void Usage(std::ostream& Out) {
  Out << "usage: zephrin-designer FILE\n"
         "  FILE  the form file to edit; a new form when it does not exist\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    Usage(std::cout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == 0) {
    Usage(std::cerr);
    return 2;
  }
  zephrin::Application->SetTitle("Zephrin Designer");
  zephrin::SetPresenter(std::make_shared<zephrin::TTerminalPresenter>(STDIN_FILENO, STDOUT_FILENO));
  zephrin::Register();
  designer::TDesigner Designer(argv[1]);
  return Designer.Run();
}
