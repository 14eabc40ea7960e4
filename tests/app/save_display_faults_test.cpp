// Saves into a report file that something happens to between two saves:
// what is on disk afterwards and what the user is told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>
#include <functional>

#include "shell/save_display.h"
#include "support/file_faults.h"
#include "support/file_fixtures.h"
#include "support/recording_reporter.h"
#include "support/scripted_prompt.h"
#include "view/system_locale.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RecordingReporter;
using testing::Report;
using testing::ScriptedPrompt;
using testing::TempDir;
using testing::WriteBytes;

ListSnapshot ListOf(const std::string& start, int rows) {
  ListSnapshot list{start, "Total: 1.00 Megabyte in 1 Files", {}};
  for (int r = 0; r < rows; ++r) {
    list.rows.push_back({start + "/folder " + std::to_string(r), "1", "1.00", "0.01"});
  }
  return list;
}

// A few rows, then about 8 KB: the second block needs pages the first did not.
const ListSnapshot kFirst = ListOf("/first", 3);
const ListSnapshot kSecond = ListOf("/second", 100);

struct FaultCase {
  const char* name;
  bool onSmallDisk;  // the report lives on a tmpfs of 64 KB
  // What happens between the first save (into `file`) and the second.
  std::function<void(const fs::path& file, const testing::SmallDisk* disk)> between;
  const char* saveAsTo;  // the second save is save-as into this name; nullptr: a plain save
  // Files afterwards, by name in the report's folder: contents, where "1"
  // and "2" stand for the blocks of the first and the second save.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> gone;  // names that must not exist
  const char* message;            // the closing message, "@" for the path; nullptr: none
  std::vector<Report> reports;
};

std::vector<FaultCase> FaultCases() {
  return {
      {"deleted",
       false,
       [](const fs::path& file, auto*) { fs::remove(file); },
       nullptr,
       {{"r.txt", "2"}},
       {},
       "Data stored in File  @ ",
       {}},
      {"renamed away",
       false,
       [](const fs::path& file, auto*) { fs::rename(file, file.parent_path() / "kept.txt"); },
       nullptr,
       {{"r.txt", "2"}, {"kept.txt", "1"}},
       {},
       "Data stored in File  @ ",
       {}},
      {"folder removed",
       false,
       [](const fs::path& file, auto*) { fs::remove_all(file.parent_path()); },
       nullptr,
       {},
       {"r.txt"},
       nullptr,
       {{"SaveDisplay", 76, 9010, "Path not found"}}},
      // An editor writes a new file and renames it over the old one: its
      // text is someone's data and is appended to, not emptied.
      {"replaced by another file",
       false,
       [](const fs::path& file, auto*) {
         WriteBytes(file.parent_path() / "edited", "my notes\r\n");
         fs::rename(file.parent_path() / "edited", file);
       },
       nullptr,
       {{"r.txt", "my notes\r\n2"}},
       {"edited"},
       "Data added to File  @ ",
       {}},
      {"emptied",
       false,
       [](const fs::path& file, auto*) { fs::resize_file(file, 0); },
       nullptr,
       {{"r.txt", "2"}},
       {},
       "Data added to File  @ ",
       {}},
      {"replaced by a FIFO",
       false,
       [](const fs::path& file, auto*) {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       nullptr,
       {},
       {},
       nullptr,
       {{"SaveDisplay", 68, 9010, "Device unavailable"}}},
      {"a FIFO chosen with save-as",
       false,
       [](const fs::path& file, auto*) {
         ASSERT_EQ(::mkfifo((file.parent_path() / "pipe").c_str(), 0600), 0);
       },
       "pipe",
       {{"r.txt", "1"}},
       {},
       nullptr,
       {{"SaveDisplay", 68, 9090, "Device unavailable"}}},
      {"full disk",
       true,
       [](const fs::path&, auto* disk) { ASSERT_TRUE(disk->Fill()); },
       nullptr,
       {{"r.txt", "1"}},
       {},
       nullptr,
       {{"SaveDisplay", 61, 9010, "Disk full"}}},
  };
}

std::string Expand(const std::string& pattern, const std::string& first,
                   const std::string& second) {
  std::string out;
  for (char c : pattern) out += c == '1' ? first : c == '2' ? second : std::string(1, c);
  return out;
}

TEST(SaveDisplayFaults, WhatHappensToTheReportBetweenTwoSaves) {
  const std::string first = ReportBlock(Language::English, kFirst, "now");
  const std::string second = ReportBlock(Language::English, kSecond, "now");
  std::vector<std::string> notRun;
  for (const FaultCase& c : FaultCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir / "reports";
    fs::create_directory(folder);
    std::optional<testing::SmallDisk> disk;
    if (c.onSmallDisk) {
      disk.emplace(folder, 64 * 1024);
      if (!disk->mounted()) {
        notRun.push_back(c.name);
        continue;
      }
    }
    const fs::path file = folder / "r.txt";
    ProfileFile settings{dir / "Dirweigh.ini"};
    ScriptedPrompt prompt;
    RecordingReporter reporter;
    ReportState report;
    const SaveServices services{prompt, settings, reporter, Language::English,
                                [] { return std::string("now"); }};
    prompt.files = {file.string()};
    ASSERT_TRUE(SaveDisplay(report, kFirst, services));
    c.between(file, disk ? &*disk : nullptr);

    testing::HangGuard guard;
    if (c.saveAsTo != nullptr) {
      prompt.files = {(folder / c.saveAsTo).string()};
      SaveDisplayAs(report, kSecond, services);
    } else {
      SaveDisplay(report, kSecond, services);
    }
    for (const auto& [name, contents] : c.files) {
      EXPECT_EQ(ReadBytes(folder / name), Expand(contents, first, second)) << name;
    }
    for (const std::string& name : c.gone) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_EQ(prompt.shown.size(), c.message != nullptr ? 2u : 1u);
    if (c.message != nullptr && prompt.shown.size() == 2) {
      std::string message = c.message;
      EXPECT_EQ(prompt.shown[1].text, message.replace(message.find('@'), 1, file.string()));
    }
    EXPECT_EQ(reporter.reports, c.reports);
  }
  if (!notRun.empty()) {
    GTEST_SKIP() << "not run, a tmpfs cannot be mounted here (needs root): " << notRun[0];
  }
}

// After a full disk the report ends with its whole blocks, so the save after
// space comes back follows the last whole block.
TEST(SaveDisplayFaults, ASaveAfterAFullDiskFollowsTheLastWholeBlock) {
  TempDir dir;
  testing::SmallDisk disk(dir / "disk", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  const fs::path file = dir / "disk" / "r.txt";
  ProfileFile settings{dir / "Dirweigh.ini"};
  ScriptedPrompt prompt;
  RecordingReporter reporter;
  ReportState report;
  const SaveServices services{prompt, settings, reporter, Language::German,
                              [] { return std::string("now"); }};
  prompt.files = {file.string()};
  ASSERT_TRUE(SaveDisplay(report, kFirst, services));
  ASSERT_TRUE(disk.Fill());
  EXPECT_FALSE(SaveDisplay(report, kSecond, services));
  disk.MakeRoom();
  EXPECT_TRUE(SaveDisplay(report, kFirst, services));
  const std::string block = ReportBlock(Language::German, kFirst, "now");
  EXPECT_EQ(ReadBytes(file), block + block);
  EXPECT_EQ(prompt.shown.back().text,
            "Anzeige wurde an Datei " + file.string() + " hinzugef\xC3\xBCgt");
}

// A link that another user planted in a shared folder, at the name chosen in
// the save dialog or in place of the report between two saves: error 75,
// and the file it points to stays as it was.
TEST(SaveDisplayFaults, AnotherUsersLinkInASharedFolderIsRefusedWithError75) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "chosen in the dialog" : "planted between two saves");
    TempDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path file = shared / "r.txt", victim = dir / "victim";
    WriteBytes(victim, "victim\n");
    ProfileFile settings{dir / "Dirweigh.ini"};
    ScriptedPrompt prompt;
    RecordingReporter reporter;
    ReportState report;
    const SaveServices services{prompt, settings, reporter, Language::English,
                                [] { return std::string("now"); }};
    prompt.files = {file.string()};
    if (!chosen) {
      ASSERT_TRUE(SaveDisplay(report, kFirst, services));
      fs::remove(file);
    }
    ASSERT_TRUE(testing::LinkOwnedBy(victim, file, testing::kNobody));
    EXPECT_FALSE(SaveDisplay(report, kSecond, services));
    EXPECT_EQ(
        reporter.reports,
        (std::vector<Report>{{"SaveDisplay", 75, chosen ? 9090 : 9010, "Path/File access error"}}));
    EXPECT_EQ(ReadBytes(victim), "victim\n");
  }
}

// Locales whose separators or digits Windows-1252 lacks: the report writes
// numbers and the date with bytes it has, the grid keeps the locale's forms.
TEST(SaveDisplayFaults, NumbersAndDateInEveryLocaleHaveWindows1252Bytes) {
  struct Case {
    const char* locale;
    const char* gridMegabytes;  // as the grid shows 5,000 MB (UTF-8)
    const char* megabytes;      // as the report writes it (Windows-1252)
    const char* date;
  };
  const Case cases[] = {
      {"de_DE", "5.000,00", "5.000,00", "01.02.2024 15:04:05"},
      {"en_US", "5,000.00", "5,000.00", "2/1/2024 3:04:05 PM"},
      {"fr_FR",
       "5\xE2\x80\xAF"
       "000,00",
       "5\xA0"
       "000,00",
       "01/02/2024 15:04:05"},
      {"ru_RU",
       "5\xC2\xA0"
       "000,00",
       "5\xA0"
       "000,00",
       "01.02.2024 15:04:05"},
      // Arabic separators and digits, and an Arabic "PM": the C locale's forms.
      {"ar_EG",
       "5\xD9\xAC"
       "000\xD9\xAB"
       "00",
       "5,000.00", "1 Feb 2024 15:04:05"},
  };
  const QDateTime when(QDate(2024, 2, 1), QTime(15, 4, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const QLocale locale(QString::fromLatin1(c.locale));
    const NumberFormat numbers = NumberFormatOf(locale);
    EXPECT_EQ(FormatMegabytes(5'000'000'000, numbers), c.gridMegabytes);
    const std::string shown = FormatMegabytes(5'000'000'000, numbers);
    const ListSnapshot list{"/srv",
                            "Total: " + shown + " Megabyte in 7 Files",
                            {{"/srv/a", "7", shown, "100" + numbers.decimal + "00"}},
                            numbers};
    const std::string date = ReportDateText(when, locale);
    EXPECT_EQ(ToWindows1252(date), c.date);
    const std::string block = ReportBlock(Language::English, list, date);
    EXPECT_NE(block.find(std::string("executed at ") + c.date + "\r\n"), std::string::npos);
    EXPECT_NE(block.find(std::string("Total: ") + c.megabytes + " Megabyte in 7 Files\r\n"),
              std::string::npos);
    std::string row = "/srv/a" + std::string(44, ' ') + "7" + std::string(9, ' ') + c.megabytes;
    row.resize(70, ' ');
    EXPECT_NE(block.find("\r\n" + row), std::string::npos);
    EXPECT_EQ(block.find('?'), std::string::npos);
  }
}

}  // namespace
}  // namespace dw
