// Start-up faults of the machine: something other than a settings file at
// the settings path (the program must not hang before its first window), and
// a stored start directory on a volume that is not ready.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/drive_list.h"
#include "dialogs/language_dialog.h"
#include "dialogs/path_text.h"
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

// A stored start directory on a volume whose root cannot be listed (a tmpfs
// of mode 000, read without root's override): the drive is not ready where
// it is made current, as the drive list says of the same volume.
TEST(MainWindowStartupFaults, AStoredPathOnAVolumeThatIsNotReadyFailsWhereItsDriveIsMadeCurrent) {
  MainWindowHarness h("");
  const fs::path volume = h.dir / "volume";
  testing::SmallDisk disk(volume, 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  fs::create_directory(volume / "sub");
  ASSERT_EQ(::chmod(volume.c_str(), 0), 0);
  testing::WriteBytes(h.settings.path(), "[Setup]\nSprache=E\n[LetzterPfad]\nPfad=" +
                                             (volume / "sub").string() + "\n");
  testing::AsNobody nobody;
  ASSERT_TRUE(h.Start());
  ASSERT_EQ(h.prompt.shown.size(), 1u);
  EXPECT_EQ(h.prompt.shown[0].text.rfind(
                "Modul Form_Load\nErrornumber 68: Device unavailable\nIn Statement 10010\n", 0),
            0u)
      << h.prompt.shown[0].text;
  EXPECT_NE(h.window->listWindow(2), nullptr);

  auto* drive1 = h.window->selectWindow()->controls().get<DriveList>("Drive1");
  const int item = drive1->findData(PathBytes(volume.string()));
  ASSERT_GE(item, 0);
  drive1->setCurrentIndex(item);
  ASSERT_EQ(h.prompt.shown.size(), 2u);
  EXPECT_EQ(h.prompt.shown[1].text, "Device unavailable");
  EXPECT_NE(drive1->drive(), volume.string());
}

}  // namespace
}  // namespace dw
