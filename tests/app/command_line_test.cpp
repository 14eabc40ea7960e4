// The command line: what each line asks for, how start directories are
// resolved, and the built program run without any display.
#include "shell/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "tests/support/file_fixtures.h"

extern char** environ;

namespace dw::testing {
namespace {

using Action = CommandLine::Action;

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
  for (const std::string& arg : c.args) *os << " '" << arg << "'";
}

class CommandLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, GiveTheirAction) {
  const LineCase& c = GetParam();
  std::vector<std::string> args{"dirweigh"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandLine line = ParseCommandLine(args);
  EXPECT_EQ(line.action, c.action) << line.error;
  EXPECT_EQ(line.dirs, c.dirs);
  EXPECT_EQ(line.reportFile, c.reportFile);
  EXPECT_EQ(line.language, c.language);
  EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  if (c.action != Action::UsageError) {
    EXPECT_EQ(line.error, "");
  }
}

const auto D = Language::German;
const auto E = Language::English;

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
        LineCase{{"--csv", "--report", "r", "a"}, Action::UsageError, {}, "", {}, "combined"}));

// Characters beyond the BMP whose low surrogate lies in U+DC80..U+DCFF, where
// the escape of a byte that is not UTF-8 lies too: they are no bytes.
TEST(CommandLine, NamesBeyondTheBmpComeBackByteForByteInEveryMode) {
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
    EXPECT_EQ(ParseCommandLine({"dirweigh", "--report=" + name, "d"}).reportFile, name);
    const CommandLine csv = ParseCommandLine({"dirweigh", "--csv", name});
    EXPECT_EQ(csv.action, Action::Csv);
    EXPECT_EQ(csv.dirs, std::vector<std::string>{name});
  }
}

// An unknown option is echoed with the bytes it had, its control characters
// escaped: the usage error goes to a terminal.
TEST(CommandLine, AnUnknownOptionIsEchoedWithItsControlCharactersEscaped) {
  const CommandLine line = ParseCommandLine({"dirweigh", "--x\x1b]0;title\x07\xff"});
  ASSERT_EQ(line.action, Action::UsageError);
  EXPECT_NE(line.error.find("x\x1b]0;title\x07\xff"), std::string::npos) << line.error;
  EXPECT_EQ(
      UsageErrorText(line.error).rfind("dirweigh: Unknown option 'x\\033]0;title\\a\\377'.\n", 0),
      0u)
      << UsageErrorText(line.error);
}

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
  int exitCode = -1;
  std::string out, err;
};

ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  const std::vector<std::string> dropped = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "LC_ALL="};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (std::none_of(dropped.begin(), dropped.end(),
                     [&](const std::string& d) { return entry.rfind(d, 0) == 0; })) {
      env.push_back(entry);
    }
  }
  env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
  env.push_back("LC_ALL=C");
  std::vector<std::string> argv{DIRWEIGH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argvp = pointers(argv), envp = pointers(env);
  const std::string outPath = (scratch / "stdout").string(),
                    errPath = (scratch / "stderr").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProgramRun run;
  if (posix_spawn(&pid, argvp[0], &files, nullptr, argvp.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  return run;
}

TEST(Program, RunsEveryModeButTheWindowWithoutADisplay) {
  const TempDir scratch;
  std::filesystem::create_directories(scratch / "tree" / "sub");
  WriteBytes(scratch / "tree" / "file", std::string(1500000, 'x'));
  WriteBytes(scratch / "tree" / "sub" / "f", "abc");
  const std::string tree = (scratch / "tree").string();
  const std::string report = (scratch / "report.txt").string();
  const std::string folder = tree + "/\xf0\x9f\x93\x81 P";  // U+1F4C1 folder
  std::filesystem::create_directories(folder);
  const std::string named = (scratch / "\xf0\x9f\x92\xbe backup.txt").string();
  const std::string kNoDisplay =
      "dirweigh: no display to open the window on (--report and --csv need none)\n";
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
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << "\n" << run.err;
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
  EXPECT_NE(ReadBytes(report).find("Gesamt: 1.50 Megabyte in 2 Dateien\r\n"), std::string::npos);
  EXPECT_NE(ReadBytes(named).find("Total: 0.00 Megabyte in 0 Files\r\n"), std::string::npos);
}

}  // namespace
}  // namespace dw::testing
