// The command line: what each line asks for, how start directories are
// resolved, and the built program run without any display.
#include "shell/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "engine/history.h"
#include "engine/paths.h"
#include "engine/scan_options.h"
#include "tests/support/file_fixtures.h"

// Checks the command line at two levels: the parsing functions are called directly, and the built
// program is spawned as a child whose exit code and output are compared. RunProgram links the two
// halves. It copies the environment from `environ`, points the child's config and state folders
// into the test's scratch folder, and returns once the child has ended. The history kept under
// that state folder outlives a single run, so within one test the order of the runs decides what a
// later run compares with and how many analyses are recorded.
extern char** environ;

namespace dw::testing {
namespace {

using Action = CommandLine::Action;

// One row of the table below. The rows fill it by position, so a field added or moved here shifts
// the meaning of the values in every row.
struct LineCase {
  std::vector<std::string> args;  // after the program name
  Action action;
  std::vector<std::string> dirs;
  std::string reportFile;
  std::optional<Language> language;
  std::string error;  // part of the usage error
};

// The test's name shows the command line.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << "dirweigh";
  // The quotes make an empty argument and one with a space visible: the row {""} prints as
  // dirweigh ''.
  for (const std::string& arg : c.args) *os << " '" << arg << "'";
}

class CommandLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, GiveTheirAction) {
  const LineCase& c = GetParam();
  // The program name goes first, as in a real argv; without it the first argument of the row would
  // stand in its place.
  std::vector<std::string> args{"dirweigh"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.action, c.action) << line.error;
  // These hold for usage errors too. The row with "a" and "b" expects no directories, and the one
  // with --lang F expects neither the report file nor a language, so a rejected line must hand
  // back nothing it had already read.
  EXPECT_EQ(line.dirs, c.dirs);
  EXPECT_EQ(line.reportFile, c.reportFile);
  EXPECT_EQ(line.language, c.language);
  // An empty expectation is found at position 0 and so passes here for whatever text there is. The
  // check below closes that gap for the rows that are not usage errors.
  EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  if (c.action != Action::UsageError) {
    EXPECT_EQ(line.error, "");
  }
}

const auto D = Language::German;
const auto E = Language::English;

// The rows also fix which rule wins. Help wins over a report that would otherwise be valid, but an
// unknown option beside -h is still an error. "--" ends the options, so "--odd name" is a
// directory. The language letter is taken in either case. --csv may stand beside --changes or
// --filesystems without changing the action, while --report with --csv or --changes is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineCases,
    ::testing::Values(
        LineCase{{}, Action::Window, {}, "", {}, ""},
        LineCase{{"photos/2024"}, Action::Window, {"photos/2024"}, "", {}, ""},
        LineCase{{"--", "--odd name"}, Action::Window, {"--odd name"}, "", {}, ""},
        LineCase{{"a", "b"}, Action::UsageError, {}, "", {}, "at most one directory"},
        LineCase{{""}, Action::UsageError, {}, "", {}, "empty"},
        LineCase{{"--help"}, Action::Help, {}, "", {}, ""},
        LineCase{{"-h", "--frob"}, Action::UsageError, {}, "", {}, "Unknown option 'frob'"},
        LineCase{{"--report", "r.txt", "-h", "a"}, Action::Help, {}, "", {}, ""},
        LineCase{{"-v"}, Action::Version, {}, "", {}, ""},
        LineCase{{"--version"}, Action::Version, {}, "", {}, ""},
        LineCase{{"--frob"}, Action::UsageError, {}, "", {}, "Unknown option 'frob'"},
        LineCase{{"--report", "r.txt", "a", "b c"}, Action::Report, {"a", "b c"}, "r.txt", {}, ""},
        LineCase{{"a", "--report=r.txt", "--lang", "d"}, Action::Report, {"a"}, "r.txt", D, ""},
        LineCase{{"--lang=E", "--report", "r.txt", "/"}, Action::Report, {"/"}, "r.txt", E, ""},
        // Names are bytes: not UTF-8 and not in the locale's charset either.
        LineCase{{"--report", "r\xff.txt", "d\xe4\xfe"},
                 Action::Report,
                 {"d\xe4\xfe"},
                 "r\xff.txt",
                 {},
                 ""},
        LineCase{
            {"--report=\xe4r", "\xed\x95\x9c"}, Action::Report, {"\xed\x95\x9c"}, "\xe4r", {}, ""},
        LineCase{{"--report", "r.txt"}, Action::UsageError, {}, "", {}, "at least one directory"},
        LineCase{{"a", "--report"}, Action::UsageError, {}, "", {}, "Missing value"},
        LineCase{{"--report=", "a"}, Action::UsageError, {}, "", {}, "needs a file name"},
        LineCase{{"--report", "r", "--report", "s", "a"}, Action::UsageError, {}, "", {}, "twice"},
        LineCase{{"--report", "r", "--lang", "F", "a"}, Action::UsageError, {}, "", {}, "D or E"},
        LineCase{{"--lang", "D", "a"}, Action::UsageError, {}, "", {}, "only to --report"},
        LineCase{{"--csv", "a"}, Action::Csv, {"a"}, "", {}, ""},
        LineCase{{"--csv"}, Action::UsageError, {}, "", {}, "exactly one directory"},
        LineCase{{"--csv", "a", "b"}, Action::UsageError, {}, "", {}, "exactly one directory"},
        LineCase{{"--csv", "--report", "r", "a"}, Action::UsageError, {}, "", {}, "combined"},
        LineCase{{"--changes", "a"}, Action::Changes, {"a"}, "", {}, ""},
        LineCase{{"--changes", "--lang", "D", "a"}, Action::Changes, {"a"}, "", D, ""},
        LineCase{{"--since=2026-12-01", "--changes", "--csv", "a"}, Action::Changes, {"a"}, "", {}, ""},
        LineCase{{"--changes", "--since", "2", "--no-history", "a"}, Action::Changes, {"a"}, "", {}, ""},
        LineCase{{"--changes", "--since", "yesterday", "a"}, Action::UsageError, {}, "", {}, "--since takes"},
        LineCase{{"--changes", "--since", "0", "a"}, Action::UsageError, {}, "", {}, "--since takes"},
        LineCase{{"--changes", "--since", "2027-02-31", "a"}, Action::UsageError, {}, "", {}, "--since takes"},
        LineCase{{"--since", "1", "--csv", "a"}, Action::UsageError, {}, "", {}, "only to --changes"},
        LineCase{{"--changes", "a", "b"}, Action::UsageError, {}, "", {}, "exactly one directory"},
        LineCase{{"--changes"}, Action::UsageError, {}, "", {}, "exactly one directory"},
        LineCase{{"--changes", "--report", "r", "a"}, Action::UsageError, {}, "", {}, "combined"},
        LineCase{{"--no-history", "--csv", "a"}, Action::Csv, {"a"}, "", {}, ""},
        LineCase{{"--no-history", "a"}, Action::UsageError, {}, "", {}, "without a window"},
        LineCase{{"--filesystems"}, Action::FileSystems, {}, "", {}, ""},
        LineCase{{"--filesystems", "--csv", "--lang", "d"}, Action::FileSystems, {}, "", D, ""},
        LineCase{{"--filesystems", "a"}, Action::UsageError, {}, "", {}, "takes no directory"},
        LineCase{{"--filesystems", "-x"}, Action::UsageError, {}, "", {}, "no scan options"},
        LineCase{{"--filesystems", "--changes", "a"}, Action::UsageError, {}, "", {}, "combined"}));

TEST(CommandLine, ChangesCarryTheirChoices) {
  // With --changes, --csv chooses the output format: it sets changesCsv and the action stays
  // Changes. The last check makes sure the flag is off when --csv is absent.
  const CommandLine line =
      ParseCommandLine({"dirweigh", "--changes", "--csv", "--since", "3", "--no-history", "/srv"});
  EXPECT_EQ(line.since, "3");
  EXPECT_TRUE(line.changesCsv);
  EXPECT_TRUE(line.noHistory);
  EXPECT_FALSE(ParseCommandLine({"dirweigh", "--changes", "/srv"}).changesCsv);
}

TEST(CommandLine, ScanOptionsHoldForEveryMode) {
  // Patterns that begin with ./ or ../ are resolved against the directory the test runs in, so the
  // expected values must be built from it at run time. Run in /home/u, ./build belongs under
  // /home/u and ../x/y under /home. Patterns such as .snapshot, *.iso or a\xff/b stay as they were
  // given.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> exclude;
    bool oneFileSystem;
    bool linksOnce;
  };
  // The row with an empty --exclude= expects an empty list as well as the error: an empty pattern
  // must not end up among the options.
  const Case cases[] = {
      {{"/srv"}, Action::Window, {}, false, false},
      {{"--exclude", ".snapshot", "--exclude=*.iso", "/srv"},
       Action::Window,
       {".snapshot", "*.iso"},
       false,
       false},
      {{"-x", "--count-links-once", "--csv", "/"}, Action::Csv, {}, true, true},
      {{"--one-file-system", "--report", "r", "--exclude", "a\xff/b", "/"},
       Action::Report,
       {"a\xff/b"},
       true,
       false},
      {{"--exclude=", "/"}, Action::UsageError, {}, false, false},
      // From the current directory, as du takes it.
      {{"--exclude", "./build", "--exclude=../x/y", "--csv", "/"},
       Action::Csv,
       {ExactPathPattern(here) + "/build", ExactPathPattern(NormalizePath(here, "..")) + "/x/y"},
       false,
       false},
      // An analysis with them compares with earlier ones like any other.
      {{"--changes", "-x", "--exclude", "*.iso", "/"}, Action::Changes, {"*.iso"}, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dirweigh"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.action, c.action) << c.args.front();
    EXPECT_EQ(line.options.exclude, c.exclude) << c.args.front();
    EXPECT_EQ(line.options.oneFileSystem, c.oneFileSystem) << c.args.front();
    EXPECT_EQ(line.options.countLinksOnce, c.linksOnce) << c.args.front();
  }
}

// Characters beyond the BMP whose low surrogate lies in U+DC80..U+DCFF, where
// the escape of a byte that is not UTF-8 lies too: they are no bytes.
TEST(CommandLine, NamesBeyondTheBmpComeBackByteForByteInEveryMode) {
  // In UTF-16 U+1F4C1 is D83D DCC1, U+1F4BE ends in DCBE and U+20080 in DC80, the lowest value of
  // the range. A conversion that looks at the low surrogate alone would turn DCC1 into the single
  // byte C1 and break the name. The last name has both kinds side by side, so the pair and the
  // lone byte must be told apart within one string.
  const std::string names[] = {
      "e/\xf0\x9f\x93\x81 P",         // U+1F4C1 folder
      "\xf0\x9f\x92\xbe backup.txt",  // U+1F4BE floppy disk
      "\xf0\xa0\x82\x80",             // U+20080, CJK Extension B
      "\xf0\x9f\x93\x81\xff mixed",   // and a byte that is not UTF-8
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const CommandLine window = ParseCommandLine({"dirweigh", name});
    EXPECT_EQ(window.action, Action::Window);
    EXPECT_EQ(window.dirs, std::vector<std::string>{name});
    const CommandLine report = ParseCommandLine({"dirweigh", "--report", name, name});
    EXPECT_EQ(report.action, Action::Report);
    EXPECT_EQ(report.reportFile, name);
    EXPECT_EQ(report.dirs, std::vector<std::string>{name});
    // The value joined with = has to come through as intact as the one given as a separate
    // argument above.
    EXPECT_EQ(ParseCommandLine({"dirweigh", "--report=" + name, "d"}).reportFile, name);
    const CommandLine csv = ParseCommandLine({"dirweigh", "--csv", name});
    EXPECT_EQ(csv.action, Action::Csv);
    EXPECT_EQ(csv.dirs, std::vector<std::string>{name});
  }
}

// An unknown option is echoed with the bytes it had, its control characters
// escaped: the usage error goes to a terminal.
TEST(CommandLine, AnUnknownOptionIsEchoedWithItsControlCharactersEscaped) {
  // ESC ]0; up to BEL is the sequence that sets a terminal's title, so printing this option raw
  // would change the user's window.
  const CommandLine line = ParseCommandLine({"dirweigh", "--x\x1b]0;title\x07\xff"});
  ASSERT_EQ(line.action, Action::UsageError);
  // The parsed error keeps the raw bytes. Escaping happens later, in UsageErrorText, so code that
  // prints line.error directly would send them to the terminal.
  EXPECT_NE(line.error.find("x\x1b]0;title\x07\xff"), std::string::npos) << line.error;
  // rfind with position 0 can match at the very start alone, which makes this a test for a prefix.
  // ESC becomes \033, BEL becomes \a, and the byte FF, which is no valid UTF-8, becomes \377.
  EXPECT_EQ(
      UsageErrorText(line.error).rfind("dirweigh: Unknown option 'x\\033]0;title\\a\\377'.\n", 0),
      0u)
      << UsageErrorText(line.error);
}

// The directories in the table need not exist: the result follows from the two strings. For
// "../y//z" in /home/u, ".." drops u and the double slash collapses, giving /home/y/z. ".." at the
// root stays at the root, and bytes that are not UTF-8 pass through on both sides.
TEST(ResolveStartDirectory, GivesTheAbsolutePathTheDirectoryListShows) {
  struct Case {
    const char* dir;
    const char* current;
    const char* resolved;
  } cases[] = {
      {"x", "/home/u", "/home/u/x"},
      {".", "/home/u", "/home/u"},
      {"./x/", "/home/u", "/home/u/x"},
      {"../y//z", "/home/u", "/home/y/z"},
      {"/srv/./data/", "/home/u", "/srv/data"},
      {"/", "/home/u", "/"},
      {"..", "/", "/"},
      {"d\xff", "/t\xfe", "/t\xfe/d\xff"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveStartDirectory(c.dir, c.current), c.resolved) << c.dir;
}

// The built program, run as a separate process in an environment without
// any display: the window says so in one line.
struct ProgramRun {
  // Stays -1 when the program could not be started, a value that no test expects, so a failed
  // start cannot pass for a run.
  int exitCode = -1;
  std::string out, err;
};

// Runs the program to its end and returns what it left. Output goes to files in `scratch` and not
// through pipes, so a child that writes a lot to both streams cannot block. The files are reused
// by the next run in the same folder, so the results are read into memory before returning.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  // Each entry ends in "=" and is compared with the start of the variable, so it matches one whole
  // name: "DISPLAY=" does not catch WAYLAND_DISPLAY, which needs its own entry. The last three are
  // dropped because they are set anew below, and a name listed twice would leave it open which
  // value the child sees.
  const std::vector<std::string> dropped = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "XDG_STATE_HOME=",
      "LC_ALL="};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (std::none_of(dropped.begin(), dropped.end(),
                     [&](const std::string& d) { return entry.rfind(d, 0) == 0; })) {
      env.push_back(entry);
    }
  }
  // Keeps the child away from the settings and history of whoever runs the tests.
  env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
  // The history ends up in state/dirweigh/history.sqlite under the scratch folder, where the tests
  // open it themselves. Runs that share a scratch folder share that history.
  env.push_back("XDG_STATE_HOME=" + (scratch / "state").string());
  // LC_ALL overrides LANG and the other LC_ variables, so the machine's locale cannot change the
  // expected texts. It also means that names outside ASCII have to survive in the plain C locale.
  env.push_back("LC_ALL=C");
  std::vector<std::string> argv{DIRWEIGH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // Builds the null-terminated pointer array that posix_spawn expects. The pointers lead into the
  // strings passed in, which is why they are taken by reference: a copy would be gone on return
  // and leave the pointers dangling.
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  // argv and env must be complete here. Adding to either afterwards could move its strings and
  // invalidate these pointers.
  std::vector<char*> argvp = pointers(argv), envp = pointers(env);
  const std::string outPath = (scratch / "stdout").string(),
                    errPath = (scratch / "stderr").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // O_TRUNC matters because several runs share the folder: after a long output, a shorter one
  // would otherwise keep the old tail.
  posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProgramRun run;
  // posix_spawn returns 0 on success and an error number otherwise, and it does not search PATH,
  // so DIRWEIGH_BINARY has to be a path that leads to the program.
  if (posix_spawn(&pid, argvp[0], &files, nullptr, argvp.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus the signal's number, as shells report it: a
    // segmentation fault, signal 11, gives 139. A crash is thus not mistaken for one of the
    // program's own codes 0, 1 and 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  // Read after waitpid, when the child has written everything it is going to write.
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

TEST(Program, RunsEveryModeButTheWindowWithoutADisplay) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree" / "sub");
  // A megabyte here is 1,000,000 bytes: this file shows as 1.50, and the three bytes in sub show
  // as 0.00.
  WriteBytes(scratch / "tree" / "file", std::string(1500000, 'x'));
  WriteBytes(scratch / "tree" / "sub" / "f", "abc");
  const std::string tree = (scratch / "tree").string();
  const std::string report = (scratch / "report.txt").string();
  const std::string folder = tree + "/\xf0\x9f\x93\x81 P";  // U+1F4C1 folder
  // Created inside the tree before any run, but left empty. It therefore adds no file to the total
  // of 2 checked in the report below, and its own report says 0 files.
  std::filesystem::create_directories(folder);
  const std::string named = (scratch / "\xf0\x9f\x92\xbe backup.txt").string();
  const std::string kNoDisplay =
      "dirweigh: no display to open the window on (--report and --csv need none)\n";
  // The rows tell two kinds of failure apart: 2 for a wrong command line, 1 for a run that could
  // not do its work. The same missing directory gives 1 with --csv and 2 as the window's start
  // directory.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // part of standard output
    std::string err;  // part of standard error ("" : none at all)
    bool errWhole = false;  // err is all of standard error
  } cases[] = {
      {{"--help"}, 0, "Usage: dirweigh [DIR]\n", ""},
      {{"--version"}, 0, "dirweigh 2.0a\n", ""},
      {{"--frob"}, 2, "", "dirweigh: Unknown option 'frob'.\nUsage: dirweigh"},
      {{"--csv", tree}, 0, tree + "/sub,1,3,0.00,", ""},
      {{"--csv", tree + "/missing"}, 1, "", "missing: Path not found\n"},
      {{"--report", report, "--lang", "D", tree}, 0, "", ""},
      {{"--csv", folder}, 0, "\r\n" + folder + ",0,0,", ""},
      {{"--report", named, folder}, 0, "", ""},
      // The window: a start directory that is none is a wrong command line,
      // said before any window; without a display, one line too.
      {{tree + "/file"}, 2, "", "dirweigh: " + tree + "/file: Path not found\n", true},
      {{tree + "/missing"}, 2, "", "dirweigh: " + tree + "/missing: Path not found\n", true},
      {{tree}, 1, "", kNoDisplay, true},
      {{}, 1, "", kNoDisplay, true},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(c.args, scratch.path());
    // The row without arguments has no args[0] to name it by.
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << "\n" << run.err;
    // Emptiness is compared outright, since a search for an empty text would succeed on whatever
    // output there is.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "") << shown;
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << shown << "\n" << run.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << shown;
    } else if (c.errWhole) {
      EXPECT_EQ(run.err, c.err) << shown;
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << "\n" << run.err;
    }
  }
  // Written by the --report rows in the loop above, so these reads must come after it. The first
  // was asked for in German; the second gave no language and comes out in English.
  EXPECT_NE(ReadBytes(report).find("Gesamt: 1.50 Megabyte in 2 Dateien\r\n"), std::string::npos);
  EXPECT_NE(ReadBytes(named).find("Total: 0.00 Megabyte in 0 Files\r\n"), std::string::npos);
}

// --changes run after run on one tree: what it prints, what it records, and
// its exit codes.
TEST(Program, PrintsTheChangesSinceAnEarlierAnalysis) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree" / "sub");
  WriteBytes(scratch / "tree" / "file", std::string(1500000, 'x'));
  WriteBytes(scratch / "tree" / "sub" / "f", "abc");
  const std::string tree = (scratch / "tree").string();
  // The same file the child uses through XDG_STATE_HOME, opened from the test to count what was
  // recorded.
  const HistoryDatabase history(scratch / "state/dirweigh/history.sqlite");
  const auto recorded = [&] { return history.Read(tree).analyses.size(); };

  // A first run has nothing to compare with. That is no failure, and it is recorded all the same,
  // so the next run has something to go by.
  ProgramRun run = RunProgram({"--changes", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "No earlier analysis of " + tree + " is recorded.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(recorded(), 1u);

  // Three kinds of change before the second run: sub disappears, the tree's own file grows by
  // 1,000,000 bytes, and a new folder brings 2,000,000.
  std::filesystem::remove_all(scratch / "tree" / "sub");
  WriteBytes(scratch / "tree" / "file", std::string(2500000, 'x'));
  std::filesystem::create_directories(scratch / "tree" / "new dir");
  WriteBytes(scratch / "tree" / "new dir" / "g", std::string(2000000, 'y'));
  run = RunProgram({"--changes", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // The text before the blank line names the time of the earlier analysis, which differs from run
  // to run. It is therefore checked up to " since " and the rest is compared whole from the table
  // on.
  const std::size_t table = run.out.find("\n\n");
  ASSERT_NE(table, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(0, run.out.find(" since ")), "Changes in " + tree);
  // The tree's row covers the files directly in it. The sum goes from 1,500,003 to 4,500,000
  // bytes, a change of 2,999,997, shown as +3.00 and +200.00 %. One file went and one came, hence
  // 0 Files. The three bytes lost with sub round to 0.00 and are shown without a minus sign.
  EXPECT_EQ(run.out.substr(table + 2),
            "Files then  Files now  MB then  MB now  Change MB  Change %  Directory\n"
            "                    1             2.00      +2.00       new  " + tree + "/new dir\n"
            "         1          1     1.50    2.50      +1.00    +66.67  " + tree + "\n"
            "         1                0.00               0.00      gone  " + tree + "/sub\n"
            "\n"
            "Change: +3.00 Megabyte (+200.00 %), 0 Files\n"
            "\n"
            "Where it grew:\n"
            "  +2.00 MB  " + tree + "/new dir\n"
            "  +1.00 MB  " + tree + "\n");
  EXPECT_EQ(recorded(), 2u);

  // Exact bytes for machines, compared with the first analysis; not recorded.
  run = RunProgram({"--changes", "--csv", "--since", "2", "--no-history", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  // The CSV keeps what rounding hides in the table: sub lost 3 bytes. The new folder has no
  // percentage, because there is no earlier size to divide by.
  EXPECT_EQ(run.out,
            "path,status,files_then,files_now,bytes_then,bytes_now,bytes_change,percent_change\r\n" +
                tree + "/new dir,new,0,1,0,2000000,2000000,\r\n" + tree +
                ",,1,1,1500000,2500000,1000000,66.67\r\n" + tree +
                "/sub,gone,1,0,3,0,-3,-100.00\r\n" + tree +
                 ",total,2,2,1500003,4500000,2999997,200.00\r\n");
  EXPECT_EQ(recorded(), 2u);

  // No record is that far back. The run still ends with 0 and is itself recorded, which counts in
  // the sum at the end.
  run = RunProgram({"--changes", "--since", "9", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "No analysis of " + tree + " fits --since 9 (2 earlier recorded).\n");
  run = RunProgram({"--changes", tree + "/missing"}, scratch.path());
  EXPECT_EQ(run.exitCode, 1);
  // --csv and --report record as well.
  RunProgram({"--csv", tree}, scratch.path());
  RunProgram({"--report", (scratch / "r.txt").string(), tree}, scratch.path());
  // The two from before, the run with --since 9, and the --csv and --report runs make 5. The run
  // on the missing folder adds nothing to this tree's history.
  EXPECT_EQ(recorded(), 5u);
}

// --changes with scan options: recorded with them, compared with the last
// analysis made with the same ones, and in the chosen language.
TEST(Program, ComparesChangesInStepWithTheScanOptions) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree" / "cache");
  WriteBytes(scratch / "tree" / "cache" / "c", std::string(3000000, 'c'));
  WriteBytes(scratch / "tree" / "own", std::string(1000000, 'o'));
  const std::string tree = (scratch / "tree").string();
  // Takes its arguments by value because it adds to them: --changes in front and the tree at the
  // end. Each call is a real run that records an analysis, so the order of the calls below is part
  // of the test.
  const auto changes = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--changes");
    args.push_back(tree);
    const ProgramRun run = RunProgram(args, scratch.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  };
  EXPECT_EQ(changes({}), "No earlier analysis of " + tree + " is recorded.\n");

  // Excluded now: said in the header and marked, not taken for gone.
  std::string out = changes({"--exclude", "cache"});
  // Skips the first line, which contains a time, and takes the header up to and including the
  // blank line that ends it.
  const std::size_t header = out.find('\n') + 1;
  EXPECT_EQ(out.substr(header, out.find("\n\n") + 2 - header),
            "Excluded from analysis: cache\n"
            "The earlier analysis had other scan options: none\n\n");
  EXPECT_NE(out.find("\n         1                3.00              -3.00  excluded  " + tree +
                     "/cache\n"),
            std::string::npos)
      << out;

  // Without the exclusion again: compared with the first analysis, the last
  // one with the same options, and the header says why.
  WriteBytes(scratch / "tree" / "own", std::string(1500000, 'o'));
  out = changes({"--lang", "D"});
  EXPECT_EQ(out.substr(0, out.find(" seit ")), "Änderungen in " + tree) << out;
  EXPECT_NE(out.find(" (die letzte mit denselben Scan-Optionen)\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Dateien vorher  Dateien jetzt  MB vorher  MB jetzt  Änderung MB  "
                     "Änderung %  Verzeichnis\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Änderung: +0.50 Megabyte (+12.50 %), 0 Dateien\n"), std::string::npos) << out;

  // As CSV the row says it; standard error says how the options differed.
  const ProgramRun csv = RunProgram({"--changes", "--csv", "-x", tree}, scratch.path());
  EXPECT_NE(csv.out.find("\r\n" + tree + "/cache,,1,1,3000000,3000000,0,0.00\r\n"),
            std::string::npos)
      << csv.out;
  EXPECT_EQ(csv.err, "dirweigh: " + tree + ": The earlier analysis had other scan options: none\n");
  EXPECT_EQ(HistoryDatabase(scratch / "state/dirweigh/history.sqlite").Read(tree).analyses.size(),
            4u);
}

// --changes names the folder deep in a branch that grew, and its CSV gives
// every folder either analysis kept.
TEST(Program, SaysWhereItGrewToTheFolderThatGrew) {
  const TempDir scratch;
  const std::filesystem::path tree = scratch / "tree";
  // Makes a file of a given size without writing its contents, so tens of megabytes cost little
  // time. resize_file needs an existing file, hence the empty one first. What counts for the
  // expected numbers is the file's length.
  const auto sized = [&](const std::string& rel, std::uintmax_t bytes) {
    std::filesystem::create_directories((tree / rel).parent_path());
    WriteBytes(tree / rel, "");
    std::filesystem::resize_file(tree / rel, bytes);
  };
  sized("home/me/docs/a", 30'000'000);
  sized("home/me/.cache/pip/wheel", 5'000'000);
  sized("srv/www/index", 2'000'000);
  EXPECT_EQ(RunProgram({"--changes", tree.string()}, scratch.path()).exitCode, 0);
  // home, me and .cache all grow by the same 40,000,000 bytes as pip. The list must name the
  // deepest folder that explains the growth and leave out those above it.
  sized("home/me/.cache/pip/big", 40'000'000);
  const ProgramRun run = RunProgram({"--changes", tree.string()}, scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // If the heading is missing, find returns npos and substr throws, which fails the test as well.
  const std::string tail = run.out.substr(run.out.find("\nWhere it grew:"));
  EXPECT_EQ(tail, "\nWhere it grew:\n  +40.00 MB  " + tree.string() + "/home/me/.cache/pip\n");

  // The run above was recorded too, so --since 2 is needed to get back to the analysis before the
  // growth.
  const ProgramRun csv =
      RunProgram({"--changes", "--csv", "--since", "2", "--no-history", tree.string()},
                 scratch.path());
  const std::string t = tree.string();
  // The folders' rows include what lies below them, so they overlap: the same 40,000,000 appear
  // for home, me, .cache and pip, and adding up the column would count them four times. The tree's
  // own row covers the files directly in it, here none, and has no percentage since it starts from
  // 0. The total is 75,000,000 plus 2,000,000.
  EXPECT_EQ(csv.out,
            "path,status,files_then,files_now,bytes_then,bytes_now,bytes_change,percent_change\r\n" +
                t + "/home,,2,3,35000000,75000000,40000000,114.29\r\n" + t +
                ",,0,0,0,0,0,\r\n" + t + "/srv,,1,1,2000000,2000000,0,0.00\r\n" + t +
                "/home/me,,2,3,35000000,75000000,40000000,114.29\r\n" + t +
                "/home/me/.cache,,1,2,5000000,45000000,40000000,800.00\r\n" + t +
                "/home/me/.cache/pip,,1,2,5000000,45000000,40000000,800.00\r\n" + t +
                "/home/me/docs,,1,1,30000000,30000000,0,0.00\r\n" + t +
                "/srv/www,,1,1,2000000,2000000,0,0.00\r\n" + t +
                ",total,3,4,37000000,77000000,40000000,108.11\r\n");
}

TEST(CommandLine, AlertTakesASizeInUnitsOfAThousand) {
  // An empty result means the text is not a size, which keeps it apart from a valid 0: 0.000001K
  // is a thousandth of a byte and gives 0. A point needs digits after it, spaces and signs are
  // refused, and 99999999999T, 10 to the power 23, is refused because it does not fit into 64
  // bits.
  const struct {
    const char* text;
    std::optional<std::int64_t> bytes;
  } cases[] = {{"5G", 5'000'000'000}, {"1.5M", 1'500'000}, {"700000", 700'000},
               {"10kb", 10'000},      {"2TB", 2'000'000'000'000}, {"0.000001K", 0},
               {"12B", 12},           {"", std::nullopt},  {"5 G", std::nullopt},
               {"-1G", std::nullopt}, {"1.G", std::nullopt}, {"G", std::nullopt},
               {"5X", std::nullopt},  {"99999999999T", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseSize(c.text), c.bytes) << c.text;
  EXPECT_EQ(ParseCommandLine({"dirweigh", "--changes", "--alert", "5G", "/srv"}).alertBytes,
            5'000'000'000);
  EXPECT_EQ(ParseCommandLine({"dirweigh", "--changes", "--alert", "lots", "/srv"}).action,
            CommandLine::Action::UsageError);
  // --alert belongs to --changes, so even a well-formed size is an error beside --csv alone.
  EXPECT_EQ(ParseCommandLine({"dirweigh", "--csv", "--alert", "5G", "/srv"}).action,
            CommandLine::Action::UsageError);
}

// --changes --alert in cron: silent unless the tree grew by more than the size.
TEST(Program, AlertsOnlyWhenTheTreeGrewByMoreThanTheSize) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree");
  WriteBytes(scratch / "tree" / "f", std::string(1000, 'x'));
  const std::string tree = (scratch / "tree").string();
  ProgramRun run = RunProgram({"--changes", "--alert", "1M", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out + run.err, "");  // nothing earlier: no news
  // Growth from 1,000 to 2,500,000 bytes is 2,499,000, below the 3M asked for.
  std::filesystem::resize_file(scratch / "tree" / "f", 2'500'000);
  run = RunProgram({"--changes", "--alert", "3M", tree}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out + run.err, "");
  std::filesystem::resize_file(scratch / "tree" / "f", 5'000'000);
  // Compared with the silent run before it: 5,000,000 less 2,500,000 is 2,500,000, more than 2M.
  // The +2.50 below also proves that a silent run is recorded; measured from the first run the
  // growth would read +5.00.
  run = RunProgram({"--changes", "--alert", "2M", tree}, scratch.path());
  // Growth beyond the size has an exit code of its own, so a script can react to it without
  // reading the text.
  EXPECT_EQ(run.exitCode, exit_code::kGrew);
  EXPECT_EQ(run.out.substr(0, run.out.find(" since ")), "Changes in " + tree);
  EXPECT_NE(run.out.find("Change: +2.50 Megabyte"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Program, AHistoryThatCannotBeWrittenCostsOnlyTheRecord) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree");
  // With a file of that name in the way, the folder state/dirweigh cannot be created, and so
  // neither can the history.
  WriteBytes(scratch / "state", "a file where the folder would be");
  const ProgramRun run = RunProgram({"--csv", (scratch / "tree").string()}, scratch.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("path,files,bytes"), std::string::npos);
  // The failure is told in one line on standard error that names the path, while the CSV and the
  // exit code stay those of a successful run.
  EXPECT_EQ(run.err.rfind("dirweigh: history " + (scratch / "state").string(), 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace dw::testing
