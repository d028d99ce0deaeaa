// Builds against the installed Qt module: a dataset model with no dataset,
// and the presenter installed into an offscreen application.
#include <QApplication>

#include <cstdlib>

#include "zephrin/qt/DataSetModel.h"
#include "zephrin/qt/Presenter.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  zephrin::qt::InstallPresenter();
  zephrin::qt::TDataSetModel Model;
  return Model.rowCount() == 0 && Model.columnCount() == 0 ? 0 : 1;
}
