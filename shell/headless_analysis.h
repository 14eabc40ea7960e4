// What the modes without a window share: Ctrl+C, the host of the scan
// (progress, failure lines) and one analysis whose rows go to the mode as the
// walk writes them, so that each mode makes its output's form of a row once,
// while the scan is still reading, and is left with only the totals and its
// order at the end. For the files of the windowless modes alone.
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/history.h"
#include "engine/number_format.h"
#include "engine/scanner.h"
#include "shell/headless_report.h"

namespace dw {

// Ctrl+C stops the current analysis for as long as the guard lives (see
// Interrupted); the handler before it comes back afterwards. A run started
// with Ctrl+C ignored (nohup, a background job of a script) keeps ignoring it.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

// Whether Ctrl+C came since the guard began.
bool Interrupted();

void Print(std::FILE* to, std::string_view text);
// Writes bytes to io.out at once; false, with a line on io.err, when they
// did not get there (a full disk, a closed pipe with SIGPIPE ignored).
bool WriteOut(std::string_view bytes, HeadlessOutput& io);

// Digit grouping and decimal separator: io's, else the user's.
NumberFormat NumbersOf(const HeadlessOutput& io);

// What a mode makes of the rows of an analysis, as the walk writes them.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // How many rows will come, once the walk knows: room for them at once.
  virtual void Expect(std::size_t rows) { (void)rows; }
  // The next row in the walk's order: the path it shows (bytes), the files
  // and the exact bytes of its part of the tree.
  virtual void Row(const std::string& path, std::int64_t files, std::int64_t bytes) = 0;
};

struct Analysis {
  ScanTotals totals;
  // False where the run itself failed (reported): the rows so far are all
  // there is, and the list would keep them unsorted, without shares or a
  // totals line.
  bool walked = true;
  // Exit status 1: a failure was reported, or not all of the tree was read.
  bool incomplete = false;
  // When asked for and the analysis went to its end: its record (recorded
  // in the history where that is on).
  std::optional<AnalysisRecord> record;
};

// Analyses dir (absolute), each row to `rows` as it comes, progress and
// failures on io.err; when it went to its end without a failure, recorded in
// the history where io says so, and its record kept when wantRecord. nullopt, with a line on io.err, when
// dir cannot be opened. After Ctrl+C (while dir is opened too) it ends early
// with what it has, and Interrupted() is true. Opening dir, as every call
// of the file system, happens off the calling thread, so that Ctrl+C is
// taken at once even on a mount that no longer answers.
std::optional<Analysis> Analyse(const std::string& dir, HeadlessOutput& io,
                                const ScanOptions& options, RowSink& rows,
                                bool wantRecord = false);

}  // namespace dw
