// The modes without a window: --report appends the block that Save writes,
// --csv prints the rows, both from the same walk as the list window's, on a
// machine without a display; each row is put in its output's form as the
// walk writes it (shell/headless_analysis.h). Nothing here creates a widget
// or a GUI application.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "engine/history.h"
#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/volumes.h"
#include "shell/command_line.h"

namespace dw {

class DirectorySource;

// Where the modes write, and the seams of the tests.
struct HeadlessOutput {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool progress = false;  // a progress line on err (set when err is a terminal)
  bool outTerminal = false;  // out is a terminal: control characters in names escaped
  int columns = 80;       // width of the terminal, for the progress line
  // Digit grouping and decimal separator; unset: the user's, as the window's.
  std::optional<NumberFormat> numbers;
  // The moment of a block as text; empty: CurrentDateText(), as Save does.
  std::function<std::string()> now;
  // Runs at every yield of a scan (tests raise Ctrl+C there).
  std::function<void()> yieldHook;
  // Where the scans read; nullptr: the file system (tests inject failures).
  DirectorySource* source = nullptr;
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
// file, which is created when missing; "-" or a name of io.out (such as
// /dev/stdout) writes the blocks to io.out. A directory that cannot be
// analysed or a block that cannot be written is one line on io.err; the
// others are still written. kOk when every block was written. A file this
// run created is removed again when Ctrl+C comes before its first block.
int WriteReports(const std::string& file, Language language, const std::vector<std::string>& dirs,
                 HeadlessOutput& io, const ScanOptions& options = ScanOptions());

// Analyses dir and writes its rows as RFC 4180 CSV to io.out: a header line,
// then path (UTF-8, as the list shows it; on a terminal with its control
// characters escaped), files, bytes (exact), megabytes and percent of the
// total bytes, both with two decimals, "." and no grouping in every locale
// (0.00 when the tree holds no bytes). Rows by bytes, largest first; equal
// bytes by path.
int WriteCsv(const std::string& dir, HeadlessOutput& io,
             const ScanOptions& options = ScanOptions());

// Analyses dir as --csv does, Ctrl+C included; `now` receives its record
// when the run went to its end. Returns the exit code so far.
int AnalyseForChanges(const std::string& dir, HeadlessOutput& io, const ScanOptions& options,
                      std::optional<AnalysisRecord>& now);

// --filesystems: volumes (MountedVolumes()) with their size, used and free
// space, as df shows them: a text table in `language`, sizes as the drive
// list shows them, or CSV with exact bytes (mount point, type, size, used,
// free). A volume whose space could not be read has no numbers and a line
// on io.err, and makes the result kFailed.
int WriteFileSystems(const std::vector<Volume>& volumes, Language language, bool csv,
                     HeadlessOutput& io);

// One CSV field: quoted, with inner quotes doubled, when it holds a comma, a
// quote, a semicolon, a tab or a line break; else as it is.
std::string CsvField(std::string_view text);
// The same appended to out.
void AppendCsvField(std::string& out, std::string_view text);

// The number of characters of UTF-8 text (bytes that do not continue one).
std::size_t Characters(std::string_view text);

// After kInterrupted: ends the process by SIGINT, so that a calling shell
// loop stops as it would for any tool ended by Ctrl+C.
[[noreturn]] void EndByInterrupt();

}  // namespace dw
