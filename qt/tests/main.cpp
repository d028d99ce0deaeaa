// The Qt module's test program: a QApplication for the whole run, on the
// display it finds or else Qt's offscreen platform.
#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// The application is made once the tests run, not while they are listed.
class TQtEnvironment : public ::testing::Environment {
 public:
  TQtEnvironment(int& Argc, char** Argv) : FArgc(Argc), FArgv(Argv) {}
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zephrin::test::EnsureOdbcConfig();
    FApp = new QApplication(FArgc, FArgv);
  }
  void TearDown() override {
    delete FApp;
    FApp = nullptr;
  }

 private:
  int& FArgc;
  char** FArgv;
  QApplication* FApp = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  static int Argc = 1;
  ::testing::AddGlobalTestEnvironment(new TQtEnvironment(Argc, argv));
  return RUN_ALL_TESTS();
}
