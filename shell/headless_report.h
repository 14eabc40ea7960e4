// The modes without a window: --report appends the block that Save writes,
// --csv prints the rows, both from the same run of the engine as the list
// window's, on a machine without a display. Nothing here creates a widget or
// a GUI application.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/history.h"
#include "engine/language.h"
#include "engine/number_format.h"
#include "shell/base/settings.h"
#include "shell/command_line.h"

namespace dw {

// Where the modes write, and the seams of the tests.
struct HeadlessOutput {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool progress = false;  // a progress line on err (set when err is a terminal)
  int columns = 80;       // width of the terminal, for the progress line
  // Digit grouping and decimal separator; unset: the user's, as the window's.
  std::optional<NumberFormat> numbers;
  // The moment of a block as text; empty: CurrentDateText(), as Save does.
  std::function<std::string()> now;
  // Runs at every yield of a scan (tests raise Ctrl+C there).
  std::function<void()> yieldHook;
  // The history of analyses ("": none), and whether completed analyses are
  // recorded in it (TerminalOutput: the user's; RunWithoutWindow clears the
  // flag for --no-history and when the settings turn the history off).
  std::filesystem::path history;
  bool recordHistory = false;
};

// Standard output and error, with progress when standard error is a terminal.
HeadlessOutput TerminalOutput();

// Everything but the window: help, version, a usage error, a report or CSV.
// The report's language is the given one, else the stored one, else English.
// Returns the exit code (exit_code::...). While a report or CSV runs, Ctrl+C
// ends the current scan; nothing more is written and kInterrupted returned.
int RunWithoutWindow(const CommandLine& line, const ProfileFile& settings, HeadlessOutput& io);

// Analyses each of dirs (absolute paths) in turn and appends its block to
// file, which is created when missing. A directory that cannot be analysed
// or a block that cannot be written is one line on io.err; the others are
// still written. kOk when every block was written.
int WriteReports(const std::string& file, Language language, const std::vector<std::string>& dirs,
                 HeadlessOutput& io);

// Analyses dir and writes its rows as RFC 4180 CSV to io.out: a header line,
// then path (UTF-8, as the list shows it), files, bytes (exact), megabytes
// and percent (as the list shows them), largest share first.
int WriteCsv(const std::string& dir, HeadlessOutput& io);

// Analyses dir as --csv does, Ctrl+C included; `now` receives its record
// when the run went to its end. Returns the exit code so far.
int AnalyseForChanges(const std::string& dir, HeadlessOutput& io,
                      std::optional<AnalysisRecord>& now);

// --changes: analyses dir (recording it) and prints the change of every row
// since an earlier analysis of dir (`since`: "" the last one, else as
// ChooseSince reads it) to io.out as a text table, or as CSV with exact
// bytes. No earlier analysis is said on io.out and is kOk.
int WriteChanges(const std::string& dir, const std::string& since, bool csv, HeadlessOutput& io);

// One CSV field: quoted, with inner quotes doubled, when it holds a comma, a
// quote or a line break; else as it is.
std::string CsvField(std::string_view text);

// Text fit for one terminal line: control characters (a newline in a
// folder name) as "?".
std::string OneLine(std::string_view text);
// The number of characters of UTF-8 text (bytes that do not continue one).
std::size_t Characters(std::string_view text);

// After kInterrupted: ends the process by SIGINT, so that a calling shell
// loop stops as it would for any tool ended by Ctrl+C.
[[noreturn]] void EndByInterrupt();

}  // namespace dw
