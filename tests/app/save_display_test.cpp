/*
 * Runs plain saves and save-as directly, without a main window, and compares the report's bytes,
 * the dialogs, the messages and the reported errors with what is expected. A test scripts file
 * names and answers first, then saves, then reads what the prompt and the reporter recorded. The
 * report state carries the chosen file from one save to the next, so a test that needs a fresh
 * dialog forgets it, takes a new state or uses save-as. List texts go in as UTF-8 and are expected
 * in the file as Windows-1252.
 */
#include "shell/save_display.h"

#include <gtest/gtest.h>

#include "support/file_fixtures.h"
#include "support/recording_reporter.h"
#include "support/scripted_prompt.h"

namespace dw {
namespace {

using testing::ReadBytes;
using testing::RecordingReporter;
using testing::Report;
using testing::ScriptedPrompt;
using testing::TempDir;

// Two saves of different list windows into one file, in each language. The
// second window has one data row; the first has a path of 60 characters with
// umlauts where it is cut, and a megabyte text longer than its field.
const char kGermanFirst[] =
    "Speicheranzeige, Version 2.0a\r\n"
    "aufgerufen am: 24.12.2023 18:05:09\r\n"
    "\r\n"
    "Ausgew\xE4hlter Pfad: /srv/B\xFC"
    "cher\r\n"
    "Gesamt: 1.234,57 Megabyte in 321 Dateien\r\n"
    "\r\n"
    "Pfadname                                          #Dateien  Megabytes Prozent   \r\n"
    "--------------------------------------------------------------------------------\r\n"
    "/srv/B\xFC"
    "cher                                       12        1.000,25  81,02     \r\n"
    "/srv/B\xFC"
    "cher/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xE4\xF6\xFC\xC4"
    "9         12.345.6780,00      \r\n"
    "/srv/B\xFC"
    "cher/\xDC"
    "bersicht                             300       234,32    18,98     \r\n"
    "\r\n"
    "\r\n"
    "\r\n";
const char kGermanSecond[] =
    "Speicheranzeige, Version 2.0a\r\n"
    "aufgerufen am: 24.12.2023 18:06:10\r\n"
    "\r\n"
    "Ausgew\xE4hlter Pfad: /srv/???\r\n"
    "Gesamt: 0,00 Megabyte in 1 Dateien\r\n"
    "\r\n"
    "Pfadname                                          #Dateien  Megabytes Prozent   \r\n"
    "--------------------------------------------------------------------------------\r\n"
    "/srv/???                                          1         0,00      100,00    \r\n"
    "\r\n"
    "\r\n"
    "\r\n";
// The data columns are 50, 10, 10 and 10 wide, 80 in all, and a text that is too long is cut with
// no blank after it. The 13 characters of "12,345,678.90" are cut to "12,345,678", and the
// percentage "0.00" follows directly, which gives "12,345,6780.00".
const char kEnglishFirst[] =
    "COMPUTE USED DISKSPACE,Version 2.0a\r\n"
    "executed at 12/24/2023 6:05:09 PM\r\n"
    "\r\n"
    "selected direcotry: /srv/books\r\n"
    "Total: 1,234.57 Megabyte in 321 Files\r\n"
    "\r\n"
    "Directoryname                                     #Files    Megabytes Percent   \r\n"
    "--------------------------------------------------------------------------------\r\n"
    "/srv/books                                        12        1,000.25  81.02     \r\n"
    "/srv/B\xFC"
    "cher/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xE4\xF6\xFC\xC4"
    "9         12,345,6780.00      \r\n"
    "/srv/books/\xDC"
    "bersicht                              300       234.32    18.98     \r\n"
    "\r\n"
    "\r\n"
    "\r\n";
// The time differs from the first block's, 6:06:10 after 6:05:09, so a save that reused the
// earlier date would be noticed.
const char kEnglishSecond[] =
    "COMPUTE USED DISKSPACE,Version 2.0a\r\n"
    "executed at 12/24/2023 6:06:10 PM\r\n"
    "\r\n"
    "selected direcotry: /srv/???\r\n"
    "Total: 0.00 Megabyte in 1 Files\r\n"
    "\r\n"
    "Directoryname                                     #Files    Megabytes Percent   \r\n"
    "--------------------------------------------------------------------------------\r\n"
    "/srv/???                                          1         0.00      100.00    \r\n"
    "\r\n"
    "\r\n"
    "\r\n";

// "/srv/Bücher/" has 12 characters, the x's are 34 and the rest 14, which makes 60. The cut at 50
// falls after the fourth umlaut; counting UTF-8 bytes would cut earlier. The literal is split
// before "cher" because a hex escape takes in every hex digit that follows, and "c" is one.
const std::string kLongPath =
    "/srv/B\xC3\xBC"
    "cher/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xA9tailzz";
// Three letters of three UTF-8 bytes each, so a conversion that worked byte by byte would give
// nine question marks instead of three.
const std::string kKorean = "/srv/\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";

// One language's pair of saves. The lists hold numbers already formatted as text, and `expected`
// is the whole file after both saves.
struct SaveCase {
  Language language;
  ListSnapshot first;
  ListSnapshot second;
  // One date for each save, in order.
  std::vector<std::string> dates;
  std::string expected;
  std::string firstMessage;  // with the file name where "@" stands
  std::string secondMessage;
  // The title of both closing messages; the test also builds its file name from it.
  std::string title;
  std::string dialogTitle;
};

std::vector<SaveCase> SaveCases() {
  return {
      {Language::German,
       {"/srv/B\xC3\xBC"
        "cher",
        "Gesamt: 1.234,57 Megabyte in 321 Dateien",
        {{"/srv/B\xC3\xBC"
          "cher",
          "12", "1.000,25", "81,02"},
         {kLongPath, "9", "12.345.678,90", "0,00"},
         {"/srv/B\xC3\xBC"
          "cher/\xC3\x9C"
          "bersicht",
          "300", "234,32", "18,98"}}},
       {kKorean, "Gesamt: 0,00 Megabyte in 1 Dateien", {{kKorean, "1", "0,00", "100,00"}}},
       {"24.12.2023 18:05:09", "24.12.2023 18:06:10"},
       std::string(kGermanFirst) + kGermanSecond,
       "Anzeige wurde in Datei @ gespeichert",
       "Anzeige wurde an Datei @ hinzugef\xC3\xBCgt",
       "Speicherverbrauch im Baum",
       "Speicheranzeige speichern "},
      {Language::English,
       {"/srv/books",
        "Total: 1,234.57 Megabyte in 321 Files",
        {{"/srv/books", "12", "1,000.25", "81.02"},
         {kLongPath, "9", "12,345,678.90", "0.00"},
         {"/srv/books/\xC3\x9C"
          "bersicht",
          "300", "234.32", "18.98"}}},
       {kKorean, "Total: 0.00 Megabyte in 1 Files", {{kKorean, "1", "0.00", "100.00"}}},
       {"12/24/2023 6:05:09 PM", "12/24/2023 6:06:10 PM"},
       std::string(kEnglishFirst) + kEnglishSecond,
       "Data stored in File  @ ",
       "Data added to File  @ ",
       "Used Diskspace in Directory",
       "Save display in file"},
  };
}

// The text must contain an "@": without one, find gives npos and replace throws std::out_of_range.
std::string WithFile(std::string text, const std::string& file) {
  return text.replace(text.find('@'), 1, file);
}

// Holds what the saves of one test share. The declaration order matters: `settings` is built from
// `dir`, so `dir` must come first, and it is also destroyed after it.
class SaveDisplayTest : public ::testing::Test {
 protected:
  SaveServices Services(Language language) {
    // The clock reads `dates` and `used` through `this` at each call, so a test may change them
    // after making the services. Calls take the dates in turn and start over after the last; with
    // no dates the text is "?", which tests pass to ReportBlock for the expected bytes.
    return {prompt, settings, reporter, language,
            [this] { return dates.empty() ? std::string("?") : dates[used++ % dates.size()]; }};
  }
  TempDir dir;
  ProfileFile settings{dir / "Dirweigh.ini"};
  ScriptedPrompt prompt;
  RecordingReporter reporter;
  ReportState report;
  std::vector<std::string> dates;
  std::size_t used = 0;
};

TEST_F(SaveDisplayTest, TwoSavesGiveOneFileWithTwoBlocks) {
  for (const SaveCase& c : SaveCases()) {
    SCOPED_TRACE(c.title);
    const std::string file = (dir / ("Bericht " + c.title + ".txt")).string();
    // Both languages run in one fixture. Without this the English saves would go on in the German
    // file and show no dialog.
    report.Forget();
    prompt = {};
    dates = c.dates;
    // Back to the first date, so that the two saves take c.dates[0] and c.dates[1].
    used = 0;
    prompt.files = {file};
    const SaveServices services = Services(c.language);
    EXPECT_TRUE(SaveDisplay(report, c.first, services));
    EXPECT_TRUE(SaveDisplay(report, c.second, services));
    EXPECT_EQ(ReadBytes(file), c.expected);

    ASSERT_EQ(prompt.dialogs.size(), 1u);  // the second save did not ask
    EXPECT_EQ(prompt.dialogs[0].title, c.dialogTitle);
    EXPECT_EQ(prompt.dialogs[0].filter, "Text-Dateien (*.txt)");
    EXPECT_EQ(prompt.dialogs[0].defaultSuffix, "txt");
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].text, WithFile(c.firstMessage, file));
    EXPECT_EQ(prompt.shown[1].text, WithFile(c.secondMessage, file));
    for (const auto& shown : prompt.shown) {
      EXPECT_EQ(shown.title, c.title);
      EXPECT_EQ(shown.buttons, Buttons::Ok);
      EXPECT_FALSE(shown.stopIcon);
    }
    // The folder of the chosen file is stored in the settings, without a slash at its end.
    EXPECT_EQ(ReadReportDirectory(settings), dir.path().string());
    EXPECT_TRUE(reporter.reports.empty());
  }
}

TEST_F(SaveDisplayTest, TheDialogStartsInTheStoredReportDirectory) {
  const ListSnapshot list{"/a", "Total: 0.00 Megabyte in 0 Files", {}};
  prompt.files = {(dir / "a.txt").string()};
  SaveDisplay(report, list, Services(Language::English));
  ASSERT_EQ(prompt.dialogs.size(), 1u);
  EXPECT_EQ(prompt.dialogs[0].directory, HomeDirectory());  // nothing stored yet

  // Replaces the folder that the first save has just stored.
  ASSERT_TRUE(settings.WritePrivateProfileString("Speicherpfad", "Pfad", "/srv/Berichte"));
  // `report` already has its file and would not ask again; a new state opens the dialog as a new
  // run of the program would, with only the settings carried over.
  ReportState nextRun;
  SaveDisplay(nextRun, list, Services(Language::English));
  ASSERT_EQ(prompt.dialogs.size(), 2u);
  EXPECT_EQ(prompt.dialogs[1].directory, "/srv/Berichte");
}

TEST_F(SaveDisplayTest, SaveAsStartsANewFileAndTheOldOneKeepsItsBlocks) {
  const ListSnapshot list{"/a", "Total: 1.00 Megabyte in 1 Files", {{"/a", "1", "1.00", "100.00"}}};
  const std::string first = (dir / "first.txt").string();
  const std::string second = (dir / "second.txt").string();
  prompt.files = {first, second};
  const SaveServices services = Services(Language::English);
  SaveDisplay(report, list, services);
  SaveDisplay(report, list, services);
  const std::string firstContents = ReadBytes(first);
  // The fixture has no dates here, so the blocks carry "?" and are all alike.
  const std::string oneBlock = ReportBlock(Language::English, list, "?");
  EXPECT_EQ(firstContents, oneBlock + oneBlock);

  EXPECT_TRUE(SaveDisplayAs(report, list, services));
  EXPECT_EQ(report.file, second);
  EXPECT_EQ(prompt.dialogs.size(), 2u);
  EXPECT_EQ(prompt.shown.back().text, "Data stored in File  " + second + " ");
  // A plain save after save-as must follow the new file; the comparisons below show that
  // second.txt grew to two blocks and first.txt did not change.
  SaveDisplay(report, list, services);
  EXPECT_EQ(ReadBytes(second), oneBlock + oneBlock);
  EXPECT_EQ(ReadBytes(first), firstContents);
}

TEST_F(SaveDisplayTest, ACancelledDialogAsksWhetherNotToSave) {
  const ListSnapshot list{"/a", "Gesamt: 0,00 Megabyte in 0 Dateien", {}};
  const std::string file = (dir / "r.txt").string();
  struct Case {
    Language language;
    std::string question;
    std::string title;
  };
  for (const Case& c :
       {Case{Language::German, "Wirklich nicht speichern ? ", "Speichern"},
        Case{Language::English, "you really don't want to save ? ", "saving data"}}) {
    // Cancel, then Retry: the dialog comes again and the file is written.
    prompt = {};
    report.Forget();
    prompt.files = {std::nullopt, file};
    prompt.answers = {Answer::Retry};
    EXPECT_TRUE(SaveDisplay(report, list, Services(c.language)));
    ASSERT_EQ(prompt.dialogs.size(), 2u);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].text, c.question);
    EXPECT_EQ(prompt.shown[0].title, c.title);
    EXPECT_EQ(prompt.shown[0].buttons, Buttons::RetryCancel);
    EXPECT_FALSE(prompt.shown[0].stopIcon);
    EXPECT_EQ(report.file, file);

    // Cancel, then Cancel: nothing is written and the next save asks again.
    prompt = {};
    report.Forget();
    // The Retry round has left both files behind. They are removed so that the checks below prove
    // that the cancelled save wrote neither the report nor the folder setting.
    std::filesystem::remove(file);
    std::filesystem::remove(settings.path());
    prompt.files = {std::nullopt};
    prompt.answers = {Answer::Cancel};
    EXPECT_FALSE(SaveDisplay(report, list, Services(c.language)));
    EXPECT_EQ(report.file, "");
    EXPECT_FALSE(report.writer.isOpen());
    EXPECT_EQ(prompt.shown.size(), 1u);  // the question only, no closing message
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(settings.path()));
    prompt.files = {file};
    EXPECT_TRUE(SaveDisplay(report, list, Services(c.language)));
    // One dialog was cancelled and one came with this save, since the cancelled save left no file
    // chosen.
    EXPECT_EQ(prompt.dialogs.size(), 2u);
    EXPECT_TRUE(reporter.reports.empty());
  }
}

TEST_F(SaveDisplayTest, ReportDirectoryIsThePathUpToItsLastSlash) {
  struct Case {
    const char* file;
    const char* directory;
  };
  // The edge cases are a file in the root, which keeps "/" instead of an empty text, and a name
  // without a slash, which gives an empty one.
  for (const Case& c : {Case{"/home/user/reports/r.txt", "/home/user/reports"}, Case{"/r.txt", "/"},
                        Case{"/a b/\xC3\xA4.txt", "/a b"}, Case{"r.txt", ""}}) {
    EXPECT_EQ(ReportDirectory(c.file), c.directory) << c.file;
  }
}

// The file cannot be created: the failure is reported, the folder is stored
// all the same, and the program goes on; later saves fail at their write
// until save-as chooses another file.
TEST_F(SaveDisplayTest, AFileThatCannotBeCreatedIsReported) {
  const ListSnapshot list{"/a", "Total: 0.00 Megabyte in 0 Files", {}};
  const std::string inRoot = "/dirweigh-report-test-cannot-create.txt";
  // A file left there would make the later check that nothing was created meaningless.
  ASSERT_FALSE(std::filesystem::exists(inRoot));
  ::chmod(dir.path().c_str(), 0777);  // the settings file stays writable
  {
    // Root could create the file, so the save runs with other rights; they end with this block,
    // before the checks and the later saves.
    testing::AsNobody asNobody;
    prompt.files = {inRoot};
    EXPECT_FALSE(SaveDisplay(report, list, Services(Language::English)));
  }
  EXPECT_FALSE(std::filesystem::exists(inRoot));
  EXPECT_EQ(ReadReportDirectory(settings), "/");
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{"SaveDisplay", 70, 9090, "Permission denied"}}));
  EXPECT_EQ(prompt.shown.size(), 0u);  // no closing message

  // The state still names the file but its writer is not open, so this save fails at the write,
  // with 52 and 9010 where the failed creation gave 70 and 9090.
  EXPECT_FALSE(SaveDisplay(report, list, Services(Language::English)));
  EXPECT_EQ(reporter.reports.back(), (Report{"SaveDisplay", 52, 9010, "Bad file name or number"}));

  const std::string good = (dir / "good.txt").string();
  prompt.files = {good};
  EXPECT_TRUE(SaveDisplayAs(report, list, Services(Language::English)));
  EXPECT_EQ(ReadBytes(good), ReportBlock(Language::English, list, "?"));
}

TEST_F(SaveDisplayTest, WriteFailuresAreReportedAndKeepWhatWasWritten) {
  const ListSnapshot list{"/a", "Total: 0.00 Megabyte in 0 Files", {}};
  {
    testing::NoWriteAccess readOnly(dir.path());
    prompt.files = {(dir / "r.txt").string()};
    EXPECT_FALSE(SaveDisplay(report, list, Services(Language::German)));
  }
  // The recorded description is English although the save ran in German.
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{"SaveDisplay", 70, 9090, "Permission denied"}}));

  reporter.reports.clear();
  // The failed name is still remembered, so only save-as asks for another. Writes to /dev/full
  // fail for lack of space on Linux, yet the expected error is 68, as for a FIFO chosen with
  // save-as, and not 61 for a full disk.
  prompt.files = {"/dev/full"};
  EXPECT_FALSE(SaveDisplayAs(report, list, Services(Language::German)));
  EXPECT_EQ(reporter.reports,
            (std::vector<Report>{{"SaveDisplay", 68, 9090, "Device unavailable"}}));

  // The disk fills up while a later block is written: the first block stays.
  const std::string file = (dir / "r.txt").string();
  prompt.files = {file};
  ASSERT_TRUE(SaveDisplayAs(report, list, Services(Language::German)));
  // The file holds just this one block now, so its size is also the offset at which the next one
  // starts.
  const std::string firstBlock = ReadBytes(file);
  reporter.reports.clear();
  {
    // Leaves room for 10 bytes of the second block, so its write fails partway. The limit ends
    // with this block, which gives the last save its space back.
    testing::FileSizeLimit limit(firstBlock.size() + 10);
    EXPECT_FALSE(SaveDisplay(report, list, Services(Language::German)));
  }
  EXPECT_EQ(reporter.reports, (std::vector<Report>{{"SaveDisplay", 61, 9010, "Disk full"}}));
  // Only the first block is compared; what may follow it is left open here.
  EXPECT_EQ(ReadBytes(file).substr(0, firstBlock.size()), firstBlock);
  // Space again: the next save appends.
  EXPECT_TRUE(SaveDisplay(report, list, Services(Language::German)));
  EXPECT_EQ(prompt.shown.back().text, "Anzeige wurde an Datei " + file + " hinzugef\xC3\xBCgt");
}

}  // namespace
}  // namespace dw
