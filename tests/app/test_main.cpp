// Widget tests run in-process on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/file_fixtures.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The home folder is the default start and report folder. The tests get
  // one of their own, so that none depends on the user's home (which may
  // not exist, as for "nobody") or reads what it holds.
  const dw::testing::TempDir home;
  qputenv("HOME", QByteArray::fromStdString(home.path().string()));
  // Analyses are recorded in the history under the state folder: the tests'
  // go to that home as well, never to the user's.
  qputenv("XDG_STATE_HOME", QByteArray::fromStdString((home.path() / "state").string()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
