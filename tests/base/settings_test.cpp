/*
 * Runs the settings functions against a real INI file in a temporary folder and compares what they
 * return with the bytes on disk. Most tests put raw text into the file, call a typed reader such
 * as ReadLanguage or the plain ProfileFile calls, and then check the value or the whole file
 * again. Writes are judged by the bytes they leave, so damage to neighbouring lines shows up as
 * well as a wrong value. Failing writes are provoked with the guards from the support headers,
 * which hold for the block they stand in. The last test leaves the file alone and changes an
 * environment variable instead, which it has to put back.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/file_fixtures.h"
#include "support/recording_reporter.h"

namespace dw {
namespace {

using testing::NoWriteAccess;
using testing::ReadBytes;
using testing::RecordingReporter;
using testing::Report;
using testing::TempDir;
using testing::WriteBytes;

// The members build on each other in the order they are declared: path needs dir, and file needs
// path. Changing the order would use a member before it is constructed. Each test gets a fresh
// fixture and so starts without a settings file.
class SettingsFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path path = dir / "Dirweigh.ini";
  // This one object is used while the tests rewrite the file behind its back with WriteBytes, so
  // its reads must reflect what is on disk at the moment of the call.
  ProfileFile file{path};
};

// Everything a first start reads, from a file that is missing, empty, or
// holds only things the program does not look for.
TEST_F(SettingsFile, EveryKeyHasItsDefaultWhenNothingIsStored) {
  // The cast gives the list a single element type. A bare nullptr beside string literals would
  // stop the compiler from deducing one.
  for (const char* content : {static_cast<const char*>(nullptr), "",
                              "; a comment\n[Other]\nPfad=/elsewhere\nSprache=D\n"}) {
    SCOPED_TRACE(content == nullptr ? "missing file" : content);
    // Removing a file that does not exist is no error, so the first round passes here too. The
    // third content repeats known key names under [Other], so a lookup that ignored the section
    // would return "/elsewhere".
    std::filesystem::remove(path);
    if (content != nullptr) WriteBytes(path, content);

    EXPECT_EQ(ReadLastPath(file), HomeDirectory());
    EXPECT_EQ(ReadLanguage(file), std::nullopt);
    EXPECT_EQ(ReadDefaultChart(file), 1);
    EXPECT_EQ(ReadReportDirectory(file), HomeDirectory());
    for (int place = 0; place < ini::kScriptPlaces; ++place) {
      EXPECT_EQ(ReadScriptPlace(file, place), "") << place;
    }
    EXPECT_FALSE(ReadScanOptions(file).any());
    RecordingReporter reporter;
    EXPECT_EQ(IniHolenSpalte(file, reporter), (ColumnWidths{2000, 500, 500, 500}));
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(std::filesystem::exists(path), content != nullptr) << "reading created the file";
  }
}

TEST_F(SettingsFile, ScanOptionsKeepTheirOwnSectionAndShrinkWithoutLeftovers) {
  // A foreign section stands in the file first. Its Pfad0 is read again after both rounds of
  // writing, to show that the scan options did not touch it.
  WriteBytes(path, "[Script]\nPfad0=/a\n");
  WriteExclusions(file, {".snapshot", "/srv/old backup", "*.iso"});
  WriteSwitch(file, ini::kOneFileSystem, true);
  ScanOptions read = ReadScanOptions(file);
  EXPECT_EQ(read.exclude, (std::vector<std::string>{".snapshot", "/srv/old backup", "*.iso"}));
  EXPECT_TRUE(read.oneFileSystem);
  EXPECT_FALSE(read.countLinksOnce);

  // Going from three patterns to one must also retire the old second and third. If they stayed
  // readable, the list would come back with "/srv/old backup" and "*.iso" still behind the new
  // entry.
  WriteExclusions(file, {"*.iso"});
  WriteSwitch(file, ini::kOneFileSystem, false);
  WriteSwitch(file, ini::kCountLinksOnce, true);
  read = ReadScanOptions(file);
  EXPECT_EQ(read.exclude, (std::vector<std::string>{"*.iso"}));
  EXPECT_FALSE(read.oneFileSystem);
  EXPECT_TRUE(read.countLinksOnce);
  EXPECT_EQ(ReadScriptPlace(file, 0), "/a");
  // A place emptied by hand is skipped, the places after it still count.
  WriteBytes(path, "[ausnahmen]\nMuster0=\nMuster1=tmp\n");
  EXPECT_EQ(ReadScanOptions(file).exclude, (std::vector<std::string>{"tmp"}));
}

// Covers how a section and key are found: blanks around names and values are dropped, a byte order
// mark is skipped, and a key ahead of the first header belongs to no section. When a section
// occurs twice, the first one holding the key decides, so [Setup] without Sprache followed by
// [setup] with Sprache=E gives E.
TEST_F(SettingsFile, NamesMatchWithoutCaseAndTheFirstMatchWins) {
  struct Case {
    const char* content;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the key counts as missing
  };
  const Case cases[] = {
      {"[setup]\nSPRACHE=D\n", "Setup", "Sprache", "D"},
      {"  [ LetzterPfad ]  \n  pfad  =  /home/a b  \n", "LetzterPfad", "Pfad", "/home/a b"},
      {"[Setup]\nSprache=D\nsprache=E\n", "Setup", "Sprache", "D"},
      {"[Setup]\nSprache=D\n[SETUP]\nSprache=E\n", "Setup", "Sprache", "D"},
      {"[Setup]\nOther=1\n[setup]\nSprache=E\n", "Setup", "Sprache", "E"},
      {"[Setup]\r\nSprache=E\r\n", "Setup", "Sprache", "E"},
      {"\xEF\xBB\xBF[Setup]\nSprache=D\n", "Setup", "Sprache", "D"},
      {"[Setup]\nSprache=\n", "Setup", "Sprache", ""},
      {"Sprache=D\n[Setup]\n", "Setup", "Sprache", nullptr},
      {"[Setup]\n[Settings]\nSprache=D\n", "Setup", "Sprache", nullptr},
      {"[Setup]\nSprach=D\nSpracheX=D\n", "Setup", "Sprache", nullptr},
      {"[Script]\nPfad1=/x\n", "Script", "Pfad10", nullptr},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.content);
    // The marker passed as default separates a key that is absent from one stored with an empty
    // value, which must come back as "".
    EXPECT_EQ(file.GetPrivateProfileString(c.section, c.key, "<missing>"),
              c.expected != nullptr ? c.expected : "<missing>")
        << c.content;
  }
}

// The default of 77 applies when the key is absent. A key that is there but has no leading digits
// gives 0, so "abc", "-" and an empty value all read as 0.
TEST_F(SettingsFile, IntegersComeFromTheLeadingDigits) {
  struct Case {
    const char* stored;  // nullptr: no such key
    int expected;
  };
  // Reading stops at the first character that cannot continue the number: "12abc" gives 12 and
  // "3.9" gives 3. Values beyond the int range are held at its ends instead of wrapping round.
  const Case cases[] = {
      {"1234", 1234},
      {"  2500  ", 2500},
      {"12abc", 12},
      {"-7x", -7},
      {"+3", 3},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"3.9", 3},
      {"99999999999999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {nullptr, 77},
  };
  for (const Case& c : cases) {
    // The value is the last thing in the file and has no line end, so each stored case also reads
    // an unterminated last line.
    WriteBytes(path, c.stored == nullptr ? std::string("[Settings]\n")
                                         : std::string("[Settings]\nDefaultChart=") + c.stored);
    EXPECT_EQ(file.GetPrivateProfileInt("Settings", "DefaultChart", 77), c.expected)
        << (c.stored != nullptr ? c.stored : "missing");
  }
}

// Each case gives the complete file before and after one write. A comment after a value counts as
// part of it, so replacing "D ; keep" with "E" removes the comment too, while comments on their
// own lines stay.
TEST_F(SettingsFile, AWriteChangesOnlyItsOwnValue) {
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // A new key goes behind the last key of its section, ahead of a comment that follows: Spalte1
  // lands between "Spalte0=2000" and "; next". A new section goes to the end after a blank line,
  // and an unterminated last line is closed first, with CR LF if the file uses that.
  const Case cases[] = {
      {"replaced in place", "; Dirweigh\n[LetzterPfad]\nPfad=/old\n\n[Setup]\nSprache=D ; keep\n",
       "Setup", "Sprache", "E", "; Dirweigh\n[LetzterPfad]\nPfad=/old\n\n[Setup]\nSprache=E\n"},
      {"spelling and blanks of the key kept",
       "[spaltenbreite]\n  SPALTE0 = 2000\r\nSpalte1=500\r\n", "Spaltenbreite", "Spalte0", "1800",
       "[spaltenbreite]\n  SPALTE0 = 1800\r\nSpalte1=500\r\n"},
      {"only the first of two keys", "[Setup]\nSprache=D\nSprache=D\n", "Setup", "Sprache", "E",
       "[Setup]\nSprache=E\nSprache=D\n"},
      {"missing key after the section's last key",
       "[Spaltenbreite]\nSpalte0=2000\n; next\n[Setup]\nSprache=D\n", "Spaltenbreite", "Spalte1",
       "700", "[Spaltenbreite]\nSpalte0=2000\nSpalte1=700\n; next\n[Setup]\nSprache=D\n"},
      {"missing key in an empty section", "[Script]\n[Setup]\n", "script", "Pfad0", "/a",
       "[Script]\nPfad0=/a\n[Setup]\n"},
      {"missing section appended with the file's line ends", "[Setup]\r\nSprache=D", "Settings",
       "DefaultChart", "2", "[Setup]\r\nSprache=D\r\n\r\n[Settings]\r\nDefaultChart=2\r\n"},
      {"empty file", "", "Setup", "Sprache", "D", "[Setup]\nSprache=D\n"},
      // A lone CR ends the last line as CR LF would; the file keeps CR LF.
      {"a header ending in a lone CR", "[Setup]\r", "Setup", "Sprache", "E",
       "[Setup]\r\nSprache=E\r\n"},
      {"a section after a header ending in a lone CR", "[Setup]\r", "Settings", "DefaultChart",
       "2", "[Setup]\r\n\r\n[Settings]\r\nDefaultChart=2\r\n"},
      {"broken lines kept", "[Setup\ngarbage \x01\x02\xFF\n[Setup]\nno equals sign\nSprache=D\n",
       "Setup", "Sprache", "E",
       "[Setup\ngarbage \x01\x02\xFF\n[Setup]\nno equals sign\nSprache=E\n"},
      {"empty value", "[Script]\nPfad3=/x\n", "Script", "Pfad3", "", "[Script]\nPfad3=\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.before);
    EXPECT_TRUE(file.WritePrivateProfileString(c.section, c.key, c.value)) << c.name;
    EXPECT_EQ(ReadBytes(path), c.after) << c.name;
    // No case writes "?", so getting it back would mean that the key just written cannot be found.
    EXPECT_EQ(file.GetPrivateProfileString(c.section, c.key, "?"), c.value) << c.name;
  }
}

// The last line may end in CRs without a LF: one of them is its line end,
// the others belong to the value, and a write elsewhere keeps them so.
TEST_F(SettingsFile, CarriageReturnsAtTheEndOfTheFileStayWithTheirValue) {
  // Combines both line ends with one to three trailing CRs. With "\r\r" the last line is "Key=v"
  // plus two CRs: the second ends the line and the value is "v" plus one CR.
  for (const char* newline : {"\n", "\r\n"}) {
    for (const char* ending : {"\r", "\r\r", "\r\r\r"}) {
      const std::string before = std::string("[Setup]") + newline + "Sprache=D" + newline +
                                 "[Other]" + newline + "Key=v" + ending;
      // The three targets touch the file in different places: a new key right behind the critical
      // last line, a new section after it, and a replacement further up that must carry the tail
      // along unchanged.
      for (const auto& [section, key] :
           {std::pair{"Other", "New"}, std::pair{"Third", "New"}, std::pair{"Setup", "Sprache"}}) {
        SCOPED_TRACE(std::string(section) + (newline[0] == '\r' ? " CR LF " : " LF ") +
                     std::to_string(std::string(ending).size()));
        WriteBytes(path, before);
        const std::string value = file.GetPrivateProfileString("Other", "Key", "?");
        EXPECT_EQ(value, "v" + std::string(std::string(ending).size() - 1, '\r'));
        ASSERT_TRUE(file.WritePrivateProfileString(section, key, "x"));
        EXPECT_EQ(file.GetPrivateProfileString("Other", "Key", "?"), value);
        EXPECT_EQ(file.GetPrivateProfileString(section, key, "?"), "x");
      }
    }
  }
}

TEST_F(SettingsFile, BrokenLinesAreIgnoredOnReading) {
  using namespace std::string_literals;
  // The s suffix keeps the length of the literal, which begins with a zero byte; as a plain C
  // string it would be empty. "[Setup" lacks its closing bracket and opens no section, so the
  // Sprache=E below it does not count and the later D is found. The doubled bracket in
  // "[LetzterPfad]]" does no harm.
  WriteBytes(path,
             "\x00\x01junk\xFE\n[Setup\nSprache=E\n=D\n[Setup]\nSprache\n \xC3\x28=1\n"
             "Sprache = D\n[LetzterPfad]]\nPfad=/ok\n"s);
  EXPECT_EQ(ReadLanguage(file), Language::German);
  EXPECT_EQ(ReadLastPath(file), "/ok");
}

// Reading drops the blanks around a value typed by hand, yet these values must return with theirs.
// The write therefore has to store them in a form that survives reading, and a value with its own
// quotes must keep those as well.
TEST_F(SettingsFile, ValuesComeBackWhole) {
  const std::string longPath = "/" + std::string(299, 'x');
  const std::string values[] = {
      longPath,
      "/home/user/Mein Ordner/\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",  // Korean letters
      "/tmp/\xFF\xFE not utf-8",
      "/tmp/ends in a blank ",
      "  leading blanks",
      "\"quoted\"",
      "a=b;c [d]",
  };
  for (const std::string& v : values) {
    ASSERT_TRUE(file.WritePrivateProfileString("LetzterPfad", "Pfad", v)) << v;
    EXPECT_EQ(ReadLastPath(file), v);
  }
  // Confirms that the long case really has 300 characters, one slash and 299 letters.
  EXPECT_EQ(longPath.size(), 300u);
}

TEST_F(SettingsFile, TheFirstWriteCreatesTheFolderAndTheFile) {
  // Neither of the two folders above the file exists yet, so the write has to create both.
  const ProfileFile nested(dir / "config" / "dirweigh" / "Dirweigh.ini");
  ASSERT_TRUE(nested.WritePrivateProfileString("Setup", "Sprache", "D"));
  EXPECT_EQ(ReadBytes(nested.path()), "[Setup]\nSprache=D\n");
}

TEST_F(SettingsFile, ALinkedSettingsFileStaysALink) {
  const auto real = dir / "real.ini";
  WriteBytes(real, "[Setup]\nSprache=D\n");
  // The link target is relative and is resolved from the folder of the link. A write that moved a
  // new file onto the link's own name would turn the link into a plain file and leave real.ini
  // with the old language.
  std::filesystem::create_symlink("real.ini", path);
  ASSERT_TRUE(file.WritePrivateProfileString("Setup", "Sprache", "E"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadBytes(real), "[Setup]\nSprache=E\n");
}

// Text that would end the line and start another one is refused, so a folder
// name cannot plant keys in the file.
TEST_F(SettingsFile, ValuesThatWouldSplitTheLineAreRefused) {
  const std::string before = "[LetzterPfad]\nPfad=/old\n";
  WriteBytes(path, before);
  // The length is given for the last string because construction from a plain literal would end at
  // the zero byte and leave a harmless "a".
  for (const std::string& bad :
       {std::string("/tmp/x\n[Setup]\nSprache=E"), std::string("a\rb"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(file.WritePrivateProfileString("LetzterPfad", "Pfad", bad));
    EXPECT_FALSE(file.WritePrivateProfileString("LetzterPfad", "Pf\nad", "x"));
    EXPECT_FALSE(file.WritePrivateProfileString("Letzter]Pfad", "Pfad", "x"));
    EXPECT_FALSE(file.WritePrivateProfileString("LetzterPfad", "Pf=ad", "x"));
    // A key line beginning with "[" would read back as a section header.
    EXPECT_FALSE(file.WritePrivateProfileString("LetzterPfad", "[Setup]", "x"));
    // Here the bracket closes in the value: the stored line would be " [Setup=x]", and since
    // blanks before a header are skipped, it would read back as a section.
    EXPECT_FALSE(file.WritePrivateProfileString("LetzterPfad", " [Setup", "x]"));
    EXPECT_EQ(ReadBytes(path), before);
  }
  try {
    file.WriteOrThrow("LetzterPfad", "Pfad", "a\nb");
    // Without this line a call that does not throw would skip the handler and the test would pass
    // unnoticed.
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 5);
  }
}

TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileIntact) {
  // The long Pfad0 value makes the file about 20000 bytes, well over the 4096 allowed below, so
  // the write breaks off part way instead of finishing within the limit.
  const std::string before =
      "; mine\n[Setup]\nSprache=D\n[Script]\nPfad0=" + std::string(20000, 'p') + "\n";
  WriteBytes(path, before);
  {
    // The disk fills up in the middle of the write.
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(file.WritePrivateProfileString("Setup", "Sprache", "E"));
  }
  EXPECT_EQ(ReadBytes(path), before);
  {
    // The folder is locked here, not the file. The write has to fail even so, with the number that
    // the errno mapping gives for EACCES, while reading goes on working.
    NoWriteAccess readOnly(dir.path());
    EXPECT_FALSE(file.WritePrivateProfileString("Setup", "Sprache", "E"));
    try {
      file.WriteOrThrow("Setup", "Sprache", "E");
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), 70);
    }
    EXPECT_EQ(ReadLanguage(file), Language::German);
  }
  EXPECT_EQ(ReadBytes(path), before);
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // The one entry is the settings file itself, after three failed writes.
  EXPECT_EQ(entries, 1);
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsNotReplaced) {
  WriteBytes(path, "[Setup]\nSprache=D\n");
  // The owner keeps write permission but loses read permission. With the folder open to everyone,
  // a write that took the unreadable file for an empty one could replace it and lose the stored
  // language.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  ::chmod(dir.path().c_str(), 0777);  // the folder itself is writable
  {
    // Root can read a file whatever its permission bits say, so the check has to run under another
    // user.
    testing::AsNobody asNobody;
    EXPECT_EQ(ReadLanguage(file), std::nullopt);
    EXPECT_FALSE(file.WritePrivateProfileString("Settings", "DefaultChart", "2"));
  }
  // Read permission must be back before ReadBytes can look at the file.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes(path), "[Setup]\nSprache=D\n");
}

TEST_F(SettingsFile, ColumnWidthsAreReadAndWrittenUnderTheirSteps) {
  RecordingReporter reporter;
  // Spalte1 is absent and takes its default of 500, -40 is accepted as it stands, and "junk" has
  // no leading digits and becomes 0.
  WriteBytes(path, "[Spaltenbreite]\nSpalte0=3000\nSpalte2=-40\nSpalte3=junk\n");
  EXPECT_EQ(IniHolenSpalte(file, reporter), (ColumnWidths{3000, 500, -40, 0}));
  EXPECT_TRUE(reporter.reports.empty());

  // A width beyond the grid's 16-bit range stops the reading at its step.
  WriteBytes(path, "[Spaltenbreite]\nSpalte0=1000\nSpalte1=40000\nSpalte2=900\n");
  // 40000 is more than 32767, so column 1 keeps its default. The 900 stored for column 2 is valid
  // but comes after the stop and is not taken over, while the 1000 read before it stays.
  EXPECT_EQ(IniHolenSpalte(file, reporter), (ColumnWidths{1000, 500, 500, 500}));
  EXPECT_EQ(reporter.reports, (std::vector<Report>{{"IniHolenSpalte", 6, 4020, "Overflow"}}));

  reporter.reports.clear();
  WriteBytes(path, "[Settings]\nDefaultChart=2\n");
  // Without widths nothing is written, not even an empty section.
  IniSchreibenSpalte(file, reporter, std::nullopt);
  EXPECT_EQ(ReadBytes(path), "[Settings]\nDefaultChart=2\n");
  IniSchreibenSpalte(file, reporter, ColumnWidths{1500, 450, 600, 700});
  EXPECT_EQ(ReadBytes(path),
            "[Settings]\nDefaultChart=2\n\n[Spaltenbreite]\nSpalte0=1500\nSpalte1=450\n"
            "Spalte2=600\nSpalte3=700\n");
  EXPECT_EQ(IniHolenSpalte(file, reporter), (ColumnWidths{1500, 450, 600, 700}));
  EXPECT_TRUE(reporter.reports.empty());

  {
    // A write that fails is ignored and leaves the stored widths as they were.
    NoWriteAccess readOnly(dir.path());
    IniSchreibenSpalte(file, reporter, ColumnWidths{1, 2, 3, 4});
  }
  EXPECT_TRUE(reporter.reports.empty());
  EXPECT_EQ(IniHolenSpalte(file, reporter), (ColumnWidths{1500, 450, 600, 700}));
}

TEST(SettingsLocation, FollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate the pointer from getenv. The pointer is still
  // needed afterwards as a null test, since the copy is empty both for an unset variable and for
  // an empty one.
  const std::string keep = saved != nullptr ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg/here", 1);
  EXPECT_EQ(DefaultSettingsPath(), "/cfg/here/dirweigh/Dirweigh.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultSettingsPath(),
            std::filesystem::path(HomeDirectory()) / ".config/dirweigh/Dirweigh.ini");
  // The environment belongs to the whole process, so later tests would see the changed value if it
  // were not restored, or removed when it was not set before.
  if (saved != nullptr) {
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace dw
