// The modes without a window: the report block equals what Save writes, the
// exit codes, Ctrl+C, the progress line and the CSV read back.
#include "shell/headless_report.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/engine/scan_doubles.h"
#include "tests/support/captured_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window_harness.h"
#include "tests/support/report_blocks.h"

namespace dw::testing {
namespace {

// Awkward names, each of its own size, so that the order by share is fixed.
void MakeTree(const FixtureTree& tree) {
  tree.File("own file", 20000);
  tree.File("with space/f", 3000000);
  tree.File("\xc3\xa4rger/f", 2000000);                 // a-umlaut
  tree.File("\xed\x95\x9c\xea\xb5\xad/f", 1234567890);  // Korean
  tree.File("bad\xff/f", 500000);                       // not UTF-8
  tree.File("comma, \"quoted\"/f", 40000);
  tree.File("new\nline/f", 7000);
  tree.File("with space/deeper/g", 1000);
}

HeadlessOutput OutputTo(const Captured& out, const Captured& err) {
  HeadlessOutput io;
  io.out = out.get();
  io.err = err.get();
  io.numbers = EnglishNumbers();
  io.now = [] { return std::string("20/12/2026 10:00:00"); };
  return io;
}

// The awkward tree and the name of a report to be written outside it.
struct ReportBeside {
  ReportBeside() { MakeTree(tree); }
  FixtureTree tree;
  TempDir scratch;
  std::string report = (scratch / "r.txt").string();
};

// Standard output and error captured apart, with English numbers and a fixed
// date.
struct Streams {
  Captured out, err;
  HeadlessOutput io = OutputTo(out, err);
};

// The date of a block's second line replaced, so that two saves compare.
std::string WithDate(std::string block, const std::string& date) {
  const std::size_t start = block.find("\r\n") + 2;
  for (const std::string prefix : {"aufgerufen am: ", "executed at "}) {
    if (block.compare(start, prefix.size(), prefix) != 0) continue;
    const std::size_t value = start + prefix.size();
    block.replace(value, block.find("\r\n", value) - value, date);
  }
  return block;
}

// Rows of equal share (empty folders, folders of one size) in a listing
// order of the file system's: their order is what the list's sort makes of
// it, which a report must follow row for row.
void MakeEqualShares(const FixtureTree& tree) {
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "f" + std::to_string(i * 7919 % 40);
    if (i % 3 == 0) {
      tree.Dir(folder);
    } else {
      tree.File(folder + "/f", 1000 * (i % 3));
    }
  }
  tree.File("own", 1000);
}

TEST(HeadlessReport, WritesTheBytesThatSaveWritesForTheSameTree) {
  const std::pair<void (*)(const FixtureTree&), const char*> cases[] = {
      {MakeTree, "E"}, {MakeTree, "D"}, {MakeEqualShares, "E"}, {MakeEqualShares, "D"}};
  for (const auto& [make, code] : cases) {
    const FixtureTree tree;
    make(tree);
    MainWindowHarness h(std::string("[Setup]\nSprache=") + code + "\n");
    ASSERT_TRUE(h.Start());
    h.Choose(tree.root());
    h.Activate(h.window->listWindow(2));
    h.Click("StartButton");
    const std::string saved = (h.dir / "saved.txt").string();
    h.prompt.files = {saved};
    h.Click("SpeichernButton");

    Streams s;
    const std::string written = (h.dir / "written.txt").string();
    EXPECT_EQ(WriteReports(written, LanguageFromCode(code), {tree.root()}, s.io), exit_code::kOk);
    EXPECT_EQ(s.err.text(), "");
    EXPECT_EQ(s.out.text(), "");
    const std::string block = ReadBytes(written);
    EXPECT_EQ(WithDate(ReadBytes(saved), "20/12/2026 10:00:00"), block) << code;
    EXPECT_NE(block.find(code == std::string("D") ? "Gesamt: " : "Total: "), std::string::npos);
  }
}

TEST(HeadlessReport, ExclusionsInForceAreNamedBelowTheTotals) {
  const FixtureTree tree;
  tree.File("keep/a", 1000000);
  tree.File("skip/b", 2000000);
  tree.File("keep/old.iso", 3000000);
  Streams s;
  const std::string written = tree.Path("report.txt");
  ScanOptions options;
  options.exclude = {"skip", "*.iso", "report.txt"};
  EXPECT_EQ(WriteReports(written, Language::English, {tree.root()}, s.io, options), exit_code::kOk);
  EXPECT_EQ(WriteReports(written, Language::English, {tree.root()}, s.io), exit_code::kOk);
  const std::string both = ReadBytes(written);
  const std::size_t second = both.find("COMPUTE USED DISKSPACE", 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(both.find("Total: 1.00 Megabyte in 1 Files\r\n"
                      "Excluded from analysis: skip, *.iso, report.txt\r\n\r\n"),
            std::string::npos)
      << both;
  EXPECT_EQ(both.find("skip/"), std::string::npos) << "an excluded folder has no row";
  // Without exclusions the block is as it always was (the report file counts now).
  EXPECT_EQ(both.find("Excluded", second), std::string::npos);
  EXPECT_NE(both.find("Total: 6.00 Megabyte in 4 Files\r\n\r\n", second), std::string::npos)
      << both;
}

TEST(HeadlessReport, AppendsBlocksAndReportsEachFailureOnItsOwnLine) {
  const FixtureTree tree;
  MakeTree(tree);
  const TempDir scratch;
  const std::string missing = tree.Path("gone");
  const std::string report = (scratch / "report.txt").string();
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> dirs;
    int exitCode;
    int blocks;       // blocks the file holds afterwards, after its earlier text
    std::string err;  // standard error exactly
  } cases[] = {
      {"two blocks", report, {tree.root(), tree.Path("with space")}, exit_code::kOk, 2, ""},
      {"a missing directory between two",
       report,
       {tree.root(), missing, tree.root()},
       exit_code::kFailed,
       2,
       "dirweigh: " + missing + ": Path not found\n"},
      {"a file that is not a directory",
       report,
       {tree.Path("own file")},
       exit_code::kFailed,
       0,
       "dirweigh: " + tree.Path("own file") + ": Path not found\n"},
      {"a report in a missing folder",
       (scratch / "nowhere" / "r.txt").string(),
       {tree.root()},
       exit_code::kFailed,
       0,
       "dirweigh: " + (scratch / "nowhere" / "r.txt").string() + ": Path not found\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(report, "earlier text\r\n");
    Streams s;
    EXPECT_EQ(WriteReports(c.file, Language::English, c.dirs, s.io), c.exitCode) << c.name;
    EXPECT_EQ(s.err.text(), c.err) << c.name;
    const std::string text = ReadBytes(report);
    EXPECT_EQ(text.rfind("earlier text\r\n", 0), 0u) << c.name;
    EXPECT_EQ(Blocks(text).size(), static_cast<std::size_t>(c.blocks)) << c.name;
  }
}

TEST(HeadlessReport, AFullDiskIsReportedForEachBlockThatDoesNotFit) {
  const ReportBeside t;
  Streams s;
  ASSERT_EQ(WriteReports(t.report, Language::English, {t.tree.root()}, s.io), exit_code::kOk);
  const std::string block = ReadBytes(t.report);
  int code = 0;
  {
    // Room for the block written and one more, not for a third.
    const FileSizeLimit limit(2 * block.size());
    code = WriteReports(t.report, Language::English, {t.tree.root(), t.tree.root()}, s.io);
  }
  EXPECT_EQ(code, exit_code::kFailed);
  EXPECT_EQ(s.err.text(), "dirweigh: " + t.report + ": Disk full\n");
  EXPECT_EQ(ReadBytes(t.report), block + block);
}

// A report named in a shared folder where another user has put a link to
// one of the user's files: one line, exit status 1, that file untouched.
TEST(HeadlessReport, AnotherUsersLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  const FixtureTree tree;
  MakeTree(tree);
  const TempDir scratch;
  const std::filesystem::path shared = scratch / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  const std::string report = (shared / "disk.txt").string();
  WriteBytes(scratch / "victim", "victim\n");
  ASSERT_TRUE(LinkOwnedBy(scratch / "victim", report, kNobody));
  Streams s;
  EXPECT_EQ(WriteReports(report, Language::English, {tree.root()}, s.io), exit_code::kFailed);
  EXPECT_EQ(s.err.text(), "dirweigh: " + report + ": Path/File access error\n");
  EXPECT_EQ(ReadBytes(scratch / "victim"), "victim\n");
}

TEST(HeadlessReport, TheLanguageIsTheGivenOneElseTheStoredOneElseEnglish) {
  const FixtureTree tree;
  tree.File("a/f", 10);
  struct Case {
    const char* settings;
    std::vector<std::string> langOption;
    const char* firstLine;
  } cases[] = {
      {"", {}, "COMPUTE USED DISKSPACE,Version 2.0a\r\n"},
      {"[Setup]\nSprache=D\n", {}, "Speicheranzeige, Version 2.0a\r\n"},
      {"[Setup]\nSprache=D\n", {"--lang", "E"}, "COMPUTE USED DISKSPACE,Version 2.0a\r\n"},
      {"[Setup]\nSprache=E\n", {"--lang=D"}, "Speicheranzeige, Version 2.0a\r\n"},
  };
  for (const Case& c : cases) {
    const TempDir scratch;
    const ProfileFile settings(scratch / "Dirweigh.ini");
    if (*c.settings != '\0') WriteBytes(settings.path(), c.settings);
    const std::string report = (scratch / "r.txt").string();
    std::vector<std::string> args{"dirweigh", "--report", report, tree.root()};
    args.insert(args.end(), c.langOption.begin(), c.langOption.end());
    Streams s;
    EXPECT_EQ(RunWithoutWindow(ParseCommandLine(args), settings, s.io), exit_code::kOk);
    EXPECT_EQ(ReadBytes(report).rfind(c.firstLine, 0), 0u) << c.settings;
    // A report run leaves the desktop program's settings as they were.
    EXPECT_EQ(ReadBytes(settings.path()), c.settings);
  }
}

TEST(HeadlessReport, CtrlCEndsTheScanAndNothingMoreIsWritten) {
  const ReportBeside t;
  WriteBytes(t.report, "earlier text\r\n");
  for (const bool csv : {false, true}) {
    Streams s;
    s.io.yieldHook = [] { std::raise(SIGINT); };
    const int code =
        csv ? WriteCsv(t.tree.root(), s.io)
            : WriteReports(t.report, Language::English, {t.tree.root(), t.tree.root()}, s.io);
    EXPECT_EQ(code, exit_code::kInterrupted) << csv;
    EXPECT_EQ(ReadBytes(t.report), "earlier text\r\n");
    EXPECT_EQ(s.out.text(), "");
    // The handler is gone again: Ctrl+C outside a scan ends the program.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

TEST(HeadlessReport, CtrlCBeforeTheFirstBlockLeavesNoFileItCreated) {
  const FixtureTree tree;
  MakeTree(tree);
  const std::string leaf = tree.Path("new\nline");
  struct Case {
    const char* name;
    std::vector<std::string> dirs;
    bool fileStays;
    std::size_t blocks;
  } cases[] = {
      {"in the first scan", {tree.root()}, false, 0},
      {"after a directory that failed", {tree.Path("gone"), tree.root()}, false, 0},
      {"after a block", {leaf, tree.root()}, true, 1},
  };
  for (const Case& c : cases) {
    const TempDir scratch;
    const std::string report = (scratch / "r.txt").string();
    Streams s;
    // A scan that waits for a slow read yields too, even in a folder with
    // nothing below it: where a block must be written first, Ctrl+C comes
    // only once it is there.
    s.io.yieldHook = [&] {
      std::error_code ec;
      if (!c.fileStays || std::filesystem::file_size(report, ec) > 0) std::raise(SIGINT);
    };
    EXPECT_EQ(WriteReports(report, Language::English, c.dirs, s.io), exit_code::kInterrupted)
        << c.name;
    ASSERT_EQ(std::filesystem::exists(report), c.fileStays) << c.name;
    if (c.fileStays) {
      EXPECT_EQ(Blocks(ReadBytes(report)).size(), c.blocks) << c.name;
    }
  }
}

// A mount that has stopped answering: a call on it waits until a fatal
// signal, and a thread inside such a call cannot take Ctrl+C. The thread of
// the run stays out of them, so Ctrl+C ends the run there as anywhere else.
TEST(HeadlessReport, CtrlCEndsARunOnAMountThatNoLongerAnswers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  testing::OwnMountNamespace();
  using Clock = std::chrono::steady_clock;
  using Mode = std::function<int(const std::string& dir, const std::string& report,
                                 HeadlessOutput& io)>;
  const std::pair<const char*, Mode> modes[] = {
      {"--report",
       [](const std::string& dir, const std::string& report, HeadlessOutput& io) {
         return WriteReports(report, Language::English, {dir}, io);
       }},
      {"--csv", [](const std::string& dir, const std::string&,
                   HeadlessOutput& io) { return WriteCsv(dir, io); }},
      {"--changes",
       [](const std::string& dir, const std::string&, HeadlessOutput& io) {
         std::optional<AnalysisRecord> now;
         return AnalyseForChanges(dir, io, ScanOptions(), now);
       }},
  };
  for (const auto& [name, mode] : modes) {
    const TempDir scratch;
    testing::HungMount hung(scratch / "hung");
    if (!hung.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
    const std::string report = (scratch / "r.txt").string();
    Streams s;
    std::atomic<bool> ended{false};
    Clock::time_point sent;
    // Ctrl+C as a terminal sends it, to the process, 0.1 s into the run.
    // Should the run not end, the mount answers after 3 s, so that the test
    // fails instead of hanging.
    std::thread terminal([&] {
      sigset_t interrupt;
      sigemptyset(&interrupt);
      sigaddset(&interrupt, SIGINT);
      ::pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sent = Clock::now();
      ::kill(::getpid(), SIGINT);
      while (!ended.load() && Clock::now() - sent < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      hung.Answer();
    });
    const int code = mode(hung.path().string(), report, s.io);
    const Clock::time_point returned = Clock::now();
    ended.store(true);
    terminal.join();
    EXPECT_EQ(code, exit_code::kInterrupted) << name;
    EXPECT_LT(returned - sent, std::chrono::milliseconds(500)) << name;
    EXPECT_FALSE(std::filesystem::exists(report)) << name;
    EXPECT_EQ(s.out.text(), "") << name;
    EXPECT_EQ(s.err.text(), "") << name;
  }
}

TEST(HeadlessReport, DashAndTheNamesOfStandardOutputWriteThere) {
  const FixtureTree tree;
  tree.File("a/f", 1000);
  const TempDir scratch;
  const std::string saved = (scratch / "r.txt").string();
  const Captured none, err;
  HeadlessOutput io = OutputTo(none, err);
  ASSERT_EQ(WriteReports(saved, Language::English, {tree.root(), tree.root()}, io),
            exit_code::kOk);
  const std::string expected = ReadBytes(saved);
  // A pipe, as in `dirweigh --report /dev/stdout DIR | less`, which no file
  // of that name could be opened for.
  for (const char* kind : {"-", "/dev/fd/N", "/proc/self/fd/N"}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* out = ::fdopen(ends[1], "w");
    std::string name = kind;
    if (name.back() == 'N') name.replace(name.size() - 1, 1, std::to_string(ends[1]));
    io.out = out;
    EXPECT_EQ(WriteReports(name, Language::English, {tree.root(), tree.root()}, io),
              exit_code::kOk)
        << kind;
    std::fclose(out);
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(got, expected) << kind;
    EXPECT_FALSE(std::filesystem::exists(name)) << kind;
  }
  EXPECT_EQ(err.text(), "");
}

TEST(HeadlessReport, ARunStartedWithCtrlCIgnoredKeepsIgnoringIt) {
  // As a background job of a script or under nohup: a Ctrl+C meant for the
  // foreground job must not end the report.
  const ReportBeside t;
  Streams s;
  s.io.yieldHook = [] { std::raise(SIGINT); };
  std::signal(SIGINT, SIG_IGN);
  const int code = WriteReports(t.report, Language::English, {t.tree.root()}, s.io);
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  std::signal(SIGINT, SIG_DFL);
  EXPECT_EQ(code, exit_code::kOk);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  EXPECT_NE(ReadBytes(t.report).find("Total: "), std::string::npos);
}

TEST(HeadlessReport, ShowsProgressOnATerminalInOneLineThatFits) {
  const FixtureTree tree;
  tree.File("short/f", 10);
  tree.File("a rather long folder name that cannot fit/f", 10);
  // Standard output and error on one terminal.
  const Captured terminal;
  HeadlessOutput io = OutputTo(terminal, terminal);
  io.progress = true;
  io.columns = 30;
  ASSERT_EQ(WriteCsv(tree.root(), io), exit_code::kOk);
  const std::string all = terminal.text();
  // Each update rewrites the line; the last one clears it before the CSV.
  const std::size_t csv = all.find("path,files,bytes");
  ASSERT_NE(csv, std::string::npos);
  ASSERT_GE(csv, 4u);
  EXPECT_EQ(all.substr(csv - 4, 4), "\r\x1b[K");
  const std::string shown = all.substr(0, csv);
  std::vector<std::string> lines;
  for (std::size_t at = shown.find('\r'); at + 4 < shown.size(); at = shown.find('\r', at + 1)) {
    lines.push_back(shown.substr(at + 1, shown.find("\x1b[K", at) - at - 1));
  }
  ASSERT_EQ(lines.size(), 2u) << shown;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 29u) << line;
  // Listing order decides which comes first; each shows its share so far
  // and the end of its path.
  const bool shortFirst = lines[0].find("short") != std::string::npos;
  const std::string& shortLine = lines[shortFirst ? 0 : 1];
  const std::string& longLine = lines[shortFirst ? 1 : 0];
  EXPECT_EQ(shortLine.substr(0, 6), shortFirst ? "  50% " : " 100% ");
  EXPECT_EQ(shortLine.substr(shortLine.size() - 6), "/short");
  EXPECT_EQ(longLine.substr(0, 9), shortFirst ? " 100% ..." : "  50% ...");
  EXPECT_EQ(longLine.substr(longLine.size() - 10), "cannot fit");

  // Not a terminal: nothing at all.
  const Captured quiet;
  io.err = quiet.get();
  io.progress = false;
  ASSERT_EQ(WriteCsv(tree.root(), io), exit_code::kOk);
  EXPECT_EQ(quiet.text(), "");
}

// du names the folder that could not be read; so does every failure line,
// not the start directory the analysis began at.
TEST(HeadlessReport, AFailureLineNamesTheFolderThatFailed) {
  const FixtureTree tree;
  tree.File("f", 10);
  FakeDir deep = Dir("deep", 1, 1);
  deep.outcome = DirListing::Outcome::Failed;
  deep.number = 57;
  deep.statement = 3060;
  FakeDir escape = Dir("esc\x1b[2J", 1, 1);
  escape.throws = true;
  FakeSource source(Dir("r", 1, 10, {Dir("a", 1, 1, {Dir("b", 0, 0), deep}), escape}));
  const TempDir scratch;
  Streams s;
  s.io.source = &source;
  EXPECT_EQ(WriteReports((scratch / "r.txt").string(), Language::English, {tree.root()}, s.io),
            exit_code::kFailed);
  EXPECT_EQ(s.err.text(),
            "dirweigh: " + tree.root() +
                "/a/deep: GetFileSpace: error 57 (Device I/O error) in statement 3060\n"
                "dirweigh: " +
                tree.root() +
                "/esc\\033[2J: GetDirSpace: error 7 (Out of memory) in statement 20260\n");
}

// A terminal obeys control characters (ESC sets its title, a C1 CSI starts a
// command): wherever a name reaches one it is escaped. A CSV that goes to a
// file or a pipe keeps the bytes of the names.
TEST(HeadlessCsv, NamesReachATerminalEscapedAndAFileAsTheyAre) {
  const FixtureTree tree;
  tree.File("esc\x1b]0;title\a/f", 10);
  tree.File("c1\xc2\x9b?25l/f", 20);
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    Streams s;
    s.io.outTerminal = terminal;
    s.io.progress = terminal;
    ASSERT_EQ(WriteCsv(tree.root(), s.io), exit_code::kOk);
    const std::string csv = s.out.text();
    const std::string escaped[] = {"/esc\\033]0;title\\a", "/c1\\302\\233?25l"};
    const std::string raw[] = {"/esc\x1b]0;title\a", "/c1\xc2\x9b?25l"};
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(csv.find(tree.root() + (terminal ? escaped : raw)[i]), std::string::npos) << csv;
      EXPECT_EQ(csv.find(raw[i]) != std::string::npos, !terminal) << csv;
    }
    // The progress line: its own "\r" and "\x1b[K", nothing from the names.
    std::string progress = s.err.text();
    for (std::size_t at; (at = progress.find("\x1b[K")) != std::string::npos;)
      progress.erase(at, 3);
    EXPECT_EQ(progress.find_first_of("\x1b\a\x9b"), std::string::npos) << progress;
    if (terminal) {
      EXPECT_NE(progress.find("esc\\033]0;title\\a"), std::string::npos) << progress;
    }
  }

  // An error line, on a terminal or not, is one line without controls.
  Streams s;
  const std::string gone = tree.Path("gone\x1b[2J\xc2\x9b\n");
  EXPECT_EQ(WriteCsv(gone, s.io), exit_code::kFailed);
  EXPECT_EQ(s.err.text(),
            "dirweigh: " + tree.root() + "/gone\\033[2J\\302\\233\\n: Path not found\n");
}

// RFC 4180 records: fields split at commas, records at CR LF, quoted fields
// with doubled quotes and line breaks inside.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = records.back().back();
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      records.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.emplace_back(1);
      ++i;
    } else {
      field += c;
    }
  }
  if (records.back().size() == 1 && records.back()[0].empty()) records.pop_back();
  return records;
}

TEST(HeadlessCsv, ReadsBackWithExactBytesAndNumbersForProgramsInEveryLocale) {
  const FixtureTree tree;
  MakeTree(tree);
  const std::string& r = tree.root();
  using Records = std::vector<std::vector<std::string>>;
  const Records expected = {
      {"path", "files", "bytes", "megabytes", "percent"},
      {r + "/\xed\x95\x9c\xea\xb5\xad", "1", "1234567890", "1234.57", "99.55"},
      {r + "/with space", "2", "3001000", "3.00", "0.24"},
      {r + "/\xc3\xa4rger", "1", "2000000", "2.00", "0.16"},
      {r + "/bad\xef\xbf\xbd", "1", "500000", "0.50", "0.04"},  // as the list shows it
      {r + "/comma, \"quoted\"", "1", "40000", "0.04", "0.00"},
      {r, "1", "20000", "0.02", "0.00"},
      {r + "/new\nline", "1", "7000", "0.01", "0.00"},
  };
  // German separators in the list ("1.234,57") leave the CSV as it is.
  for (const NumberFormat& numbers : {EnglishNumbers(), GermanNumbers()}) {
    Streams s;
    s.io.numbers = numbers;
    ASSERT_EQ(WriteCsv(r, s.io), exit_code::kOk);
    EXPECT_EQ(s.err.text(), "");
    EXPECT_EQ(ParseCsv(s.out.text()), expected) << s.out.text();
    EXPECT_NE(s.out.text().find("\"" + r + "/new\nline\","), std::string::npos);
    EXPECT_EQ(s.out.text().substr(s.out.text().size() - 2), "\r\n");
  }
}

TEST(HeadlessCsv, EqualBytesGoByPathAndATreeWithoutBytesHasNoShares) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::int64_t>> files;
    std::vector<std::string> rows;  // after the header: path below the root, bytes, percent
  } cases[] = {
      {"equal bytes",
       {{"b/f", 500}, {"a/f", 500}, {"c/f", 1000}},
       {"/c,1000,50.00", "/a,500,25.00", "/b,500,25.00", ",0,0.00"}},
      {"no bytes", {{"b/f", 0}, {"a/f", 0}}, {",0,0.00", "/a,0,0.00", "/b,0,0.00"}},
      {"only the own files", {{"f", 10}}, {",10,100.00"}},
  };
  for (const Case& c : cases) {
    const FixtureTree tree;
    for (const auto& [name, bytes] : c.files) tree.File(name, bytes);
    Streams s;
    ASSERT_EQ(WriteCsv(tree.root(), s.io), exit_code::kOk) << c.name;
    std::vector<std::string> rows;
    for (const auto& record : ParseCsv(s.out.text())) {
      if (record[0] == "path") continue;
      rows.push_back(record[0].substr(tree.root().size()) + "," + record[2] + "," + record[4]);
    }
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

// Many rows of equal bytes whose paths agree far beyond the start
// directory and part at every place of an eight-byte step, one name the
// start of another, bytes above 0x7F among them: by path, byte by byte.
TEST(HeadlessCsv, ManyRowsOfEqualBytesGoByPathByteForByte) {
  const FixtureTree tree;
  std::vector<std::string> names;
  const std::string common = "a-rather-long-common-start-";
  for (int i = 0; i < 24; ++i) {
    names.push_back(common + std::string(static_cast<std::size_t>(i % 9), 'x') + char('a' + i % 5));
  }
  for (const char* extra : {"a", "ab", "a\xc3\xa4", "a\x7f", "b", "a-rather-long-common-start"}) {
    names.push_back(extra);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) tree.File(name + "/f", 100);
  Streams s;
  ASSERT_EQ(WriteCsv(tree.root(), s.io), exit_code::kOk);
  std::vector<std::string> rows;
  for (const auto& record : ParseCsv(s.out.text())) {
    if (record[0] == "path" || record[0] == tree.root()) continue;
    rows.push_back(record[0].substr(tree.root().size() + 1));
  }
  EXPECT_EQ(rows, names);
}

TEST(HeadlessCsv, QuotesOnlyTheFieldsThatNeedIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"1,234.57", "\"1,234.57\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      // Spreadsheets that split at ';' or tab would take "=3+3" as a formula.
      {"semi;=3+3", "\"semi;=3+3\""},
      {"tab\t=3+3", "\"tab\t=3+3\""},
      {"", ""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

}  // namespace
}  // namespace dw::testing
