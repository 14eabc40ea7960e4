// The program's command line: what to do (a window, optionally started on a
// directory; a report or CSV without any window; help or version), read
// before any application object exists, so that nothing but the window mode
// needs a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/language.h"
#include "engine/scan_options.h"

namespace dw {

struct CommandLine {
  enum class Action { Window, Help, Version, UsageError, Report, Csv, Changes, FileSystems };
  Action action = Action::Window;
  // Start directories as the user gave them (bytes; not yet resolved).
  std::vector<std::string> dirs;
  std::string reportFile;            // --report FILE
  std::optional<Language> language;  // --lang; unset: the stored one, else English
  std::string error;                 // for UsageError: what was wrong, one line
  // --exclude, -x, --count-links-once: for every mode.
  ScanOptions options;
  std::string since;                 // --since DATE|N of --changes; "" the last analysis
  bool changesCsv = false;           // --changes with --csv
  // --alert SIZE of --changes: print (and exit 3) only when the tree grew
  // by more than this many bytes.
  std::optional<std::int64_t> alertBytes;
  bool noHistory = false;            // --no-history: this run is not recorded
  bool csv = false;                  // --csv with --filesystems
};

// Reads the arguments (args[0] is the program). Names need not be UTF-8: each
// argument's bytes come back unchanged in dirs and reportFile.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
CommandLine ParseCommandLine(int argc, const char* const* argv);

// A size as --alert takes it: a number of bytes, with a fraction and a
// unit of 1,000 (K, M, G, T; a B after it may follow, any case): "5G",
// "1.5M", "700000"; nullopt when the text is none.
std::optional<std::int64_t> ParseSize(std::string_view text);

// What --help prints: the usage lines, the options and the arguments.
std::string HelpText();
// What --version prints: "dirweigh " and the version text, one line.
std::string VersionText();
// What a usage error prints to standard error: the error (its control
// characters escaped), the usage lines and a pointer to --help.
std::string UsageErrorText(std::string_view error);

// Exit codes shared by every mode without a window.
namespace exit_code {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;         // some directory or the output failed
inline constexpr int kUsage = 2;          // the command line was wrong
inline constexpr int kGrew = 3;           // --changes --alert: the tree grew by more
inline constexpr int kInterrupted = 130;  // 128 + SIGINT, as shells report Ctrl+C
}  // namespace exit_code

// The one line standard error shows when dir (absolute) cannot be opened as
// a directory: "dirweigh: DIR: Path not found\n"; "" when it can.
std::string StartDirectoryError(const std::string& dir);

// A start directory as an absolute path: a relative one is taken from
// `current` (the process's current directory); "." and ".." are resolved by
// name and the trailing "/" is dropped, as the directory list shows paths.
std::string ResolveStartDirectory(std::string_view dir, std::string_view current);
// The same against the process's current directory.
std::string ResolveStartDirectory(std::string_view dir);

}  // namespace dw
