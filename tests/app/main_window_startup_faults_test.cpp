// Start-up with something other than a settings file at the settings path:
// the program must not hang before its first window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/language_dialog.h"
#include "support/file_faults.h"
#include "support/main_window_harness.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using testing::MainWindowHarness;

TEST(MainWindowStartupFaults, AFifoOrDevZeroAtTheSettingsPathStartsWithDefaults) {
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& path);
    fs::file_type type;
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       fs::file_type::fifo},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       fs::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h("");
    c.arrange(h.settings.path());
    testing::HangGuard guard;
    EXPECT_FALSE(h.Start());  // no language stored: the dialog asks
    auto* dialog = qobject_cast<LanguageDialog*>(h.window->languageDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->controls().get<QAbstractButton>("OkButton")->click();
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.window->selectWindow()->startDirectory(), HomeDirectory());
    // The choice could not be stored, and the user is told.
    ASSERT_EQ(h.prompt.shown.size(), 1u);
    EXPECT_EQ(h.prompt.shown[0].text.rfind("Modul Form3\nErrornumber 70: Permission denied\n", 0),
              0u)
        << h.prompt.shown[0].text;
    EXPECT_EQ(fs::symlink_status(h.settings.path()).type(), c.type);
  }
}

}  // namespace
}  // namespace dw
