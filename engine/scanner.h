// The directory scanner: one row for the files directly in the start
// directory, one row per immediate subdirectory with its whole subtree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/failure.h"
#include "engine/grid_store.h"
#include "engine/number_format.h"
#include "engine/scan_options.h"
#include "engine/deep_folders.h"
#include "engine/unread.h"

namespace dw {

// What the scan needs from whoever runs it. Everything is called on the
// scanning thread.
class ScanHost : public ErrorReporter {
 public:
  // Called before every subdirectory at every depth; may process pending
  // user-interface events (Stop, painting).
  virtual void Yield() = 0;
  // Polled right after every Yield.
  virtual bool StopRequested() = 0;
  // Called every few milliseconds while the walk waits for a directory that
  // is still being read (a slow or hung file system); true: stop the walk.
  // By default the events of a Yield and the stop poll.
  virtual bool Waiting() {
    Yield();
    return StopRequested();
  }
  // Per top-level subdirectory, 0..100.
  virtual void SetProgress(int percent) = 0;
  // The top-level subdirectory the walk enters next, by the path its row
  // will show; called right after SetProgress. For progress displays.
  virtual void EnteringTopLevel(const std::string& path) { (void)path; }
  // How many rows the walk will write, once it knows (the start directory's
  // listing read), so that they get room at once.
  virtual void RowsComing(std::size_t rows) { (void)rows; }
  // A row has been written with these exact totals (the grid keeps only the
  // rounded megabytes).
  virtual void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) {
    (void)path, (void)files, (void)bytes;
  }
  // A failure of the walk in `folder` (the start directory or a folder
  // below it, by the path the walk took; "" when there was no memory to
  // name it). By default it is reported as any other failure.
  virtual void ReportFailureIn(const std::string& folder, std::string_view procedure, int number,
                               long statement, std::string_view text) {
    (void)folder;
    ReportError(procedure, number, statement, text);
  }  // A folder that could not be read (error: its errno, or kUnreadLoop), by
  // the path the walk took, as the walk meets it; it counts 0 as before.
  // The totals' `unread` keeps the count and the first few.
  virtual void FolderUnread(const std::string& path, int error) { (void)path, (void)error; }
};

// The run's accumulators. Bytes and files are 64-bit.
struct ScanTotals {
  std::int64_t dirBytes = 0;
  std::int64_t totalBytes = 0;
  std::int64_t branchBytes = 0;
  std::int64_t totalFiles = 0;
  std::int64_t branchFiles = 0;
  // The exact bytes of every row written, in grid order (grid row r at
  // r - 1): the shares are worked out from these, not from the rounded text.
  std::vector<std::int64_t> rowBytes;
  // The files of every row whose texts were all written, in the same order:
  // while there is one for every row, the table is made from these numbers
  // instead of from the texts.
  std::vector<std::int64_t> rowFiles;
  // What could not be read: the folders and entries that count 0, and the
  // rows they lie in. Nothing of it changes the rows or totals above.
  Unread unread;
  // The folders below the rows that hold a good part of the tree, for the
  // history; filled as the walk leaves each folder.
  DeepFolders deep;
};

// Walks `path` and everything below it. Inserts the rows in front of the
// grid's trailing empty row (the caller cleared the grid first), updates the
// totals, and ends early when the host's stop flag is seen after a yield.
// Failures follow the scanner's rules: a file whose length cannot be read
// counts with 0 bytes; a directory that cannot be opened or listed counts 0
// and is not entered (both are counted in totals.unread and the folder told
// to the host's FolderUnread); anything else is reported as "GetFileSpace"
// or "GetDirSpace".
// `options` leave out what they exclude: an excluded folder gets no row.
void GetDirSpace(const std::string& path, ScanTotals& totals, GridStore& grid, ScanHost& host,
                 const NumberFormat& fmt, const ScanOptions& options = ScanOptions());

class DirectorySource;

// The same walk with its answers taken from `source`, which the walk asks in
// depth-first preorder. Rows, yields, stop polls, progress and failure
// reports all happen here, on the calling thread.
void GetDirSpace(const std::string& path, ScanTotals& totals, GridStore& grid, ScanHost& host,
                 const NumberFormat& fmt, DirectorySource& source,
                 const ScanOptions& options = ScanOptions());

// The same walk for a host that keeps the rows itself (the modes without a
// window): each row goes to host.RowWritten alone, in the walk's order; no
// grid, and neither totals.rowBytes nor totals.rowFiles, is filled.
// startDevice: for options.oneFileSystem, the start directory's device as the
// caller has read it already, off a thread that must not wait on the file
// system (nullopt: read here).
void GetDirSpaceRows(const std::string& path, ScanTotals& totals, ScanHost& host,
                     DirectorySource& source, const ScanOptions& options = ScanOptions(),
                     std::optional<std::uint64_t> startDevice = std::nullopt);

// The path a top-level row shows: the start directory and the name joined by
// one "/".
std::string ChildPath(const std::string& parent, std::string_view name);
// The same in place: path becomes the path of its entry `name`.
void AppendName(std::string& path, std::string_view name);

// The progress of the top level before its subdirectory i of count:
// 100 x (i + 1) / count rounded to a whole percent.
int TopLevelProgress(std::size_t i, std::size_t count);

}  // namespace dw
