// The drive list: which mounts are drives, the drive of a path, and when the
// list reports a change.
#include "dialogs/drive_list.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontMetrics>

namespace dw {
namespace {

std::vector<std::string> Roots(const std::vector<Volume>& volumes) {
  std::vector<std::string> roots;
  for (const Volume& v : volumes) roots.push_back(v.root);
  return roots;
}

TEST(ParseMountInfo, KeepsRealFileSystemsOnly) {
  const char* text =
      "21 1 0:20 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "22 1 0:21 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
      "23 1 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8g\n"
      "25 1 0:23 / /run rw,nosuid shared:5 - tmpfs tmpfs rw,size=1g\n"
      "26 22 0:24 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
      "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 1 8:2 / /home rw,relatime shared:20 - ext4 /dev/sda2 rw\n"
      "31 1 0:30 / /tmp rw shared:21 - tmpfs tmpfs rw\n"
      "32 25 0:31 / /run/user/1000 rw shared:22 - tmpfs tmpfs rw\n"
      "33 25 8:17 / /run/media/user/USB\\040STICK rw shared:23 - vfat /dev/sdb1 rw\n"
      "34 1 8:3 / /mnt/data rw shared:24 - ext4 /dev/sda3 rw\n"
      "35 1 8:4 / /mnt/data rw shared:25 - xfs /dev/sda4 rw\n"
      "36 1 8:1 /etc/hostname /etc/hostname rw - ext4 /dev/sda1 rw\n"
      "37 1 0:40 / /mnt/odd\\012name rw - btrfs /dev/sdc1 rw\n"
      "38 1 0:41 / /mnt/with\\134slash rw master:3 propagate_from:2 - ext4 /dev/sdd1 rw\n"
      "39 1 0:42 / /mnt/fuse rw - fuse.sshfs host:/ rw\n"
      "this line is broken\n"
      "40 1 0:43 / /var/run/x rw - ext4 /dev/sde1 rw\n"
      "41 1 0:44 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw";
  const std::vector<Volume> volumes = ParseMountInfo(text);
  // Bind-mounted files such as /etc/hostname go later, when the roots are looked at.
  EXPECT_EQ(Roots(volumes),
            (std::vector<std::string>{"/", "/etc/hostname", "/home", "/mnt/data", "/mnt/fuse",
                                      "/mnt/odd\nname", "/mnt/with\\slash",
                                      "/run/media/user/USB STICK", "/tmp"}));
  // The later mount on /mnt/data hides the earlier one.
  for (const Volume& v : volumes) {
    if (v.root == "/mnt/data") {
      EXPECT_EQ(v.type, "xfs");
    }
  }
}

TEST(MountedVolumes, AreDirectoriesAndIncludeTheRoot) {
  const std::vector<Volume> volumes = MountedVolumes();
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.front().root, "/");
  for (const Volume& v : volumes) {
    EXPECT_NE(v.type, "proc") << v.root;
    EXPECT_NE(v.root.rfind("/proc", 0), 0u) << v.root;
  }
}

TEST(DriveOf, IsTheLongestContainingRoot) {
  const std::vector<Volume> volumes = {
      {"/", "ext4"}, {"/home", "ext4"}, {"/home/user/usb", "vfat"}};
  struct Case {
    const char* path;
    const char* drive;
  } cases[] = {
      {"/", "/"},
      {"/home", "/home"},
      {"/home/user", "/home"},
      {"/homework", "/"},  // a name that merely starts like a root
      {"/home/user/usb/photos", "/home/user/usb"},
      {"/home/user/usbx", "/home"},
  };
  for (const Case& c : cases) EXPECT_EQ(DriveOf(c.path, volumes), c.drive) << c.path;
  EXPECT_EQ(DriveOf("/x", {}), "/");
}

TEST(DriveList, SignalsOnlyRealChanges) {
  DriveList list;
  list.setVolumes({{"/", "ext4"}, {"/home", "ext4"}, {"/mnt/\xff", "vfat"}});
  int changed = 0;
  QObject::connect(&list, &DriveList::driveChanged, [&] { ++changed; });
  EXPECT_EQ(list.drive(), "/");

  list.setDrive("/home/user/docs");
  EXPECT_EQ(list.drive(), "/home");
  EXPECT_EQ(changed, 1);
  list.setDrive("/home/other");  // same volume
  EXPECT_EQ(changed, 1);

  list.setDrive("/mnt/\xff/a");  // a root that is not UTF-8 is kept as bytes
  EXPECT_EQ(list.drive(), "/mnt/\xff");
  EXPECT_EQ(list.currentText(), QString::fromUtf8("/mnt/\xff"));

  // Refilling keeps the shown volume and says nothing.
  list.setVolumes({{"/", "ext4"}, {"/mnt/\xff", "vfat"}});
  EXPECT_EQ(list.drive(), "/mnt/\xff");
  EXPECT_EQ(changed, 2);
}

TEST(DriveList, TellsEachVolumesFreeSpaceAndSizeInItsLanguage) {
  DriveList list;
  list.setNumbers(GermanNumbers());
  Language language = Language::German;
  list.setLanguage([&language] { return language; });
  list.setVolumes({{"/", "ext4", VolumeSpace{250'000'000'000, 200'000'000'000, 12'340'000'000}},
                   {"/mnt/cd", "iso9660", VolumeSpace{0, 0, 0}},  // no blocks: nothing to tell
                   {"/mnt/gone", "nfs4", std::nullopt}});
  EXPECT_EQ(list.spaceText(0), QString::fromUtf8("12,34 GB frei von 250,00 GB"));
  EXPECT_EQ(list.spaceText(1), "");
  EXPECT_EQ(list.spaceText(2), "");
  // The box shows the root as ever; tip and description say the space too.
  EXPECT_EQ(list.currentText(), "/");
  EXPECT_EQ(list.accessibleDescription(), QString::fromUtf8("/\n12,34 GB frei von 250,00 GB"));
  EXPECT_EQ(list.itemData(0, Qt::AccessibleTextRole).toString(),
            QString::fromUtf8("/, 12,34 GB frei von 250,00 GB"));
  list.setDrive("/mnt/gone");
  EXPECT_EQ(list.accessibleDescription(), "/mnt/gone");

  // Filled again (as when it opens), in the language of that moment.
  language = Language::English;
  list.setNumbers(EnglishNumbers());
  EXPECT_EQ(list.spaceText(0), "12.34 GB free of 250.00 GB");
  // The open list is wide enough for the root and its space text.
  const QFontMetrics metrics(list.view()->font());
  EXPECT_GE(list.view()->minimumWidth(),
            metrics.horizontalAdvance("/") + metrics.horizontalAdvance(list.spaceText(0)));
}

}  // namespace
}  // namespace dw
