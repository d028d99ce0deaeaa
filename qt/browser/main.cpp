// zephrin-browser: browse and edit the tables of an ODBC data source.
//
//   zephrin-browser [DATA-SOURCE]
//
// The user name and password are asked for by the login dialog.
#include <QApplication>
#include <QComboBox>

#include "BrowserWindow.h"
#include "zephrin/qt/Presenter.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zephrin-browser"));
  zephrin::qt::InstallPresenter();
  zephrin::browser::TBrowserWindow Window;
  Window.ListDataSources();
  Window.show();
  const QStringList Args = QApplication::arguments();
  if (Args.size() > 1) {
    Window.DataSources()->setCurrentText(Args.at(1));
    Window.Connect(Args.at(1));
  }
  return QApplication::exec();
}
