// The selection window: start directory, drives that are not ready, and
// other failures while changing the drive.
#include "dialogs/select_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include "dialogs/controls.h"
#include "support/fake_directories.h"
#include "support/recording_reporter.h"
#include "support/scripted_prompt.h"

namespace dw {
namespace {

// A selection window over a made-up machine: "/" with /home/user, an empty
// CD drive at /media/cd whose root cannot be listed, and a USB stick.
struct Fixture {
  // Members are built in this order and destroyed in reverse: the window takes the prompt, the
  // reporter and the language, and the lists can be looked up only once it exists. dirs outlives
  // the window, whose directory lists hold its address.
  testing::ScriptedPrompt prompt;
  testing::RecordingReporter reporter;
  testing::FakeDirectories dirs;
  Language language = Language::English;
  // The language is asked for through a function, so a test can switch it after the window has
  // been built.
  SelectWindow window{prompt, reporter, [this] { return language; }};
  DirList* dir1 = window.controls().get<DirList>("Dir1");
  DirList* dir2 = window.controls().get<DirList>("Dir2");
  DriveList* drive1 = window.controls().get<DriveList>("Drive1");

  Fixture() {
    dirs.folders = {{"/", {"home", "media"}}, {"/home", {"user"}},       {"/home/user", {"docs"}},
                    {"/home/user/docs", {}},  {"/media", {"cd", "usb"}}, {"/media/usb", {"photos"}},
                    {"/media/usb/photos", {}}};
    dirs.failures["/media/cd"] = err::kDeviceUnavailable;
    dir1->setSource(&dirs);
    dir2->setSource(&dirs);
    drive1->setVolumes({{"/", "ext4"}, {"/media/cd", "iso9660"}, {"/media/usb", "vfat"}});
    // Last, because the path is looked up in dirs and its drive among the volumes set just before.
    window.setStartDirectory("/home/user");
  }
  void FocusDriveList() {
    // Sent straight to the list, so the window need not be shown or active. The drive shown at
    // this moment becomes the one to return to when a later choice is not ready.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(drive1, &focus);
  }
  void Choose(const char* root) {
    drive1->setCurrentIndex(drive1->findText(QString::fromUtf8(root)));
  }
};

// The deepest root that contains the path decides: /media/usb/photos lies below "/" too but
// belongs to /media/usb, while /media itself falls to "/".
TEST(SelectWindow, StartDirectoryAndItsDrive) {
  Fixture f;
  EXPECT_EQ(f.window.startDirectory(), "/home/user");
  EXPECT_EQ(f.drive1->drive(), "/");
  f.window.setStartDirectory("/media/usb/photos");
  EXPECT_EQ(f.window.startDirectory(), "/media/usb/photos");
  EXPECT_EQ(f.drive1->drive(), "/media/usb");
  // Climbing out of the stick in Dir1 brings the drive list along.
  f.dir1->setPath("/media");
  EXPECT_EQ(f.drive1->drive(), "/");
  EXPECT_TRUE(f.prompt.shown.empty());
}

// The failure reaches the caller with its own number, and neither the directory nor the drive has
// moved.
TEST(SelectWindow, AStartDirectoryThatCannotBeOpenedChangesNothing) {
  struct Case {
    const char* path;
    int number;
  } cases[] = {{"/gone", err::kPathNotFound}, {"/media/cd", err::kDeviceUnavailable}};
  for (const Case& c : cases) {
    Fixture f;
    try {
      f.window.setStartDirectory(c.path);
      ADD_FAILURE() << c.path;
    } catch (const Failure& e) {
      EXPECT_EQ(e.number(), c.number) << c.path;
    }
    EXPECT_EQ(f.window.startDirectory(), "/home/user");
    EXPECT_EQ(f.drive1->drive(), "/");
  }
}

// The root of the drive counts, not the path itself, so a missing folder on a ready drive passes.
// A root that fails with another number, as /media/locked does, still comes out as
// kDeviceUnavailable.
TEST(SelectWindow, TheDriveOfAPathIsReadyWhenItsRootCanBeListed) {
  struct Case {
    const char* path;
    bool ready;
  } cases[] = {{"/media/cd/films", false},  // the root fails as a device
               {"/media/locked/x", false},  // the root cannot be read
               {"/gone/deeper", true},      // on "/", whose root lists
               {"/media/usb/photos", true}};
  for (const Case& c : cases) {
    Fixture f;
    f.dirs.failures["/media/locked"] = err::kPathFileAccess;
    // /media/locked has to be a volume of its own; otherwise its path would belong to "/", whose
    // root lists, and pass as ready.
    f.drive1->setVolumes({{"/", "ext4"},
                          {"/media/cd", "iso9660"},
                          {"/media/locked", "tmpfs"},
                          {"/media/usb", "vfat"}});
    try {
      f.window.checkDriveReady(c.path);
      EXPECT_TRUE(c.ready) << c.path;
    } catch (const Failure& e) {
      EXPECT_FALSE(c.ready) << c.path;
      EXPECT_EQ(e.number(), err::kDeviceUnavailable) << c.path;
    }
    EXPECT_EQ(f.window.startDirectory(), "/home/user");
  }
}

// Each drive keeps its own last directory: the stick opens at its root the first time and at
// photos the second.
TEST(SelectWindow, ChoosingADriveOpensItsCurrentDirectory) {
  Fixture f;
  f.FocusDriveList();
  f.Choose("/media/usb");
  EXPECT_EQ(f.dir1->path(), "/media/usb");
  EXPECT_EQ(f.dir2->path(), "/media/usb");
  f.dir1->setPath("/media/usb/photos");
  f.Choose("/");
  EXPECT_EQ(f.dir1->path(), "/home/user");  // where Dir1 was on that drive
  f.Choose("/media/usb");
  EXPECT_EQ(f.dir1->path(), "/media/usb/photos");
  EXPECT_TRUE(f.prompt.shown.empty());
  EXPECT_TRUE(f.reporter.reports.empty());
}

TEST(SelectWindow, ADriveThatIsNotReadyReturnsToTheRememberedDrive) {
  for (Language language : {Language::German, Language::English}) {
    SCOPED_TRACE(LanguageCode(language));
    Fixture f;
    f.language = language;
    f.window.setStartDirectory("/media/usb/photos");
    // Dir2 is moved away from Dir1 first, so that its final path shows it was set again after the
    // failure and not just left alone.
    f.dir2->setPath("/media/usb");
    f.FocusDriveList();  // remembers the stick
    f.Choose("/media/cd");

    ASSERT_EQ(f.prompt.shown.size(), 1u);
    EXPECT_EQ(f.prompt.shown[0].text,
              language == Language::German ? "Laufwerk nicht bereit" : "Device unavailable");
    EXPECT_EQ(f.prompt.shown[0].title, "");
    EXPECT_EQ(f.prompt.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(f.drive1->drive(), "/media/usb");
    EXPECT_EQ(f.dir1->path(), "/media/usb/photos");
    EXPECT_EQ(f.dir2->path(), "/media/usb/photos");
    EXPECT_TRUE(f.reporter.reports.empty());
  }
}

TEST(SelectWindow, TheRememberedDriveIsTheOneShownWhenTheListGotTheFocus) {
  Fixture f;
  f.FocusDriveList();      // on "/"
  f.Choose("/media/usb");  // moving on by keyboard keeps the remembered drive
  f.Choose("/media/cd");
  ASSERT_EQ(f.prompt.shown.size(), 1u);
  // Not /media/usb: that drive opened well, but the list already had the focus when it was chosen.
  EXPECT_EQ(f.drive1->drive(), "/");
  EXPECT_EQ(f.dir1->path(), "/home/user");
}

// Running out of memory takes another way than an unready drive: it goes to the reporter, with no
// prompt, and the drive list is not set back.
TEST(SelectWindow, OtherFailuresAreReportedAndTheNewDriveStays) {
  Fixture f;
  f.dirs.outOfMemory.insert("/media/usb");
  f.FocusDriveList();
  f.Choose("/media/usb");
  ASSERT_EQ(f.reporter.reports.size(), 1u);
  EXPECT_EQ(f.reporter.reports[0],
            (testing::Report{"Drive1_Change", err::kOutOfMemory, 0, "Out of memory"}));
  EXPECT_TRUE(f.prompt.shown.empty());
  EXPECT_EQ(f.drive1->drive(), "/media/usb");
}

TEST(SelectWindow, AFolderThatCannotBeOpenedIsSaidSo) {
  Fixture f;
  f.dirs.failures["/home/user/docs"] = err::kPathFileAccess;
  f.language = Language::German;
  // docs is the only subfolder of /home/user and is expected in the last row. Emitting the signal
  // stands in for a real double click.
  emit f.dir1->itemDoubleClicked(f.dir1->item(f.dir1->count() - 1));
  ASSERT_EQ(f.prompt.shown.size(), 1u);
  EXPECT_EQ(f.prompt.shown[0].text, "Verzeichnis kann nicht geöffnet werden:\n/home/user/docs");
  EXPECT_EQ(f.window.startDirectory(), "/home/user");
}

TEST(SelectWindow, MouseOverTheDirectoryListAsksForItsHelpLine) {
  Fixture f;
  int hovered = 0;
  QObject::connect(&f.window, &SelectWindow::dirListHovered, [&] { ++hovered; });
  // No button is pressed, as in plain hovering, and the event goes to the viewport, where Qt's
  // item views get their mouse input.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(f.dir1->viewport(), &move);
  EXPECT_EQ(hovered, 1);
  // Without tracking the moves would arrive only while a button is held.
  EXPECT_TRUE(f.dir1->viewport()->hasMouseTracking());
}

}  // namespace
}  // namespace dw
