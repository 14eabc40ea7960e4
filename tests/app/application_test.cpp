// The names the program gives itself on the desktop.
#include "shell/application.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace dw::testing {
namespace {

TEST(Application, NamingSetsNoDisplayNameThatWindowTitlesWouldCarry) {
  NameApplication();
  // Without a display name of its own the display name follows the
  // application name; a display name once set is appended to every title.
  const QString name = QGuiApplication::applicationName();
  QGuiApplication::setApplicationName("probe");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  QGuiApplication::setApplicationName(name);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), kProgramName);
}

}  // namespace
}  // namespace dw::testing
