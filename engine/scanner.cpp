#include "engine/scanner.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "engine/directory_source.h"
#include "engine/read_ahead.h"

namespace dw {

namespace {

constexpr const char* kDirProcedure = "GetDirSpace";
constexpr const char* kFileProcedure = "GetFileSpace";

// One level of the walk: what a recursive call would hold on its stack.
struct Frame {
  NameList subdirs;
  std::size_t next = 0;       // the subdirectory being or to be visited
  bool childPending = false;  // subdirs[next] has been entered and has returned
  long statement = 0;
  // The folder's own files and those of the subdirectories it has left.
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

class Walk {
 public:
  // grid nullptr: the rows go to the host alone.
  Walk(const std::string& path, ScanTotals& totals, GridStore* grid, ScanHost& host,
       const NumberFormat& fmt, DirectorySource& source, ScanFilter* filter)
      : path_(path),
        totals_(totals),
        grid_(grid),
        host_(host),
        fmt_(fmt),
        source_(source),
        filter_(filter) {}

  void Run();

 private:
  void Enter(DirListing listing, std::size_t depth);
  void Step();
  // Inserts a row in front of the trailing empty row (without a grid, hands
  // it to the host); `steps` are the statement numbers of the insertion and
  // of the two cells.
  void WriteRow(std::string path, std::int64_t files, std::int64_t bytes, long& statement,
                const long (&steps)[3]);

  // The folder `levels` below the start directory on the way the walk is
  // taking, as the failure lines name it.
  std::string FolderAt(std::size_t levels) const;
  // Reports the exception being handled as a failure in that folder.
  void ReportIn(std::size_t levels, long statement);
  // Counts what the listing of the folder `levels` below the start could
  // not read, for the totals and the row it lies in.
  void CountUnread(const DirListing& listing, std::size_t levels);
  // The branch's row, showing rowPath, has been written: marked when
  // something in it was not read.
  void EndBranch(const std::string& rowPath);
  // The folder `levels` below the start has been left with its whole
  // subtree: its totals go to the folder above, and into the deep folders.
  void FolderDone(std::size_t levels, std::int64_t files, std::int64_t bytes);
  // Shows the progress of the top level, never less than shown before.
  void ShowProgress(int percent);
  // Where the source has read more of the top level than the walk has
  // passed: the share of top-level subdirectories read whole, in any order.
  void ProgressAhead();

  const std::string& path_;
  ScanTotals& totals_;
  GridStore* grid_;
  ScanHost& host_;
  const NumberFormat& fmt_;
  DirectorySource& source_;
  ScanFilter* filter_;  // nullptr: every entry counts as listed
  std::vector<Frame> stack_;  // one frame per level that still has subdirectories to visit
  // The path of the top-level subdirectory being visited, made for the
  // progress display and kept for its row ("" once the row has it).
  std::string topPath_;
  // Folders and entries not read in the current top-level branch.
  std::int64_t branchUnread_ = 0;
  std::size_t topLevel_ = 0;  // the start directory's subdirectories
  int doneSeen_ = 0;          // of them read whole, as the source said last
  int shown_ = -1;            // the progress shown last
};

void Walk::Run() {
  source_.SetWaitHook([this] {
    ProgressAhead();
    return host_.Waiting();
  });
  try {
    Enter(source_.ReadStart(path_), 0);
  } catch (const std::exception&) {
    ReportIn(0, 0);
    stack_.clear();
  }
  while (!stack_.empty()) {
    try {
      Step();
    } catch (const std::exception&) {
      // This level returns; its caller carries on with its next subdirectory.
      // While a subdirectory is being read, the failure is that one's.
      const Frame& top = stack_.back();
      ReportIn(stack_.size() - (top.childPending ? 0 : 1), top.statement);
      stack_.pop_back();
    }
  }
  source_.Close();
  source_.SetWaitHook(nullptr);
}

std::string Walk::FolderAt(std::size_t levels) const {
  std::string folder = path_;
  for (std::size_t i = 0; i < levels && i < stack_.size(); ++i) {
    folder = ChildPath(folder, stack_[i].subdirs[stack_[i].next]);
  }
  return folder;
}

// Hands the failures of one folder to the host with that folder.
class FolderReporter : public ErrorReporter {
 public:
  FolderReporter(ScanHost& host, std::string folder) : host_(host), folder_(std::move(folder)) {}
  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    host_.ReportFailureIn(folder_, procedure, number, statement, text);
  }

 private:
  ScanHost& host_;
  std::string folder_;
};

void Walk::ReportIn(std::size_t levels, long statement) {
  std::string folder;
  try {
    folder = FolderAt(levels);
  } catch (const std::bad_alloc&) {
    // Reported all the same, without the folder ("").
  }
  FolderReporter reporter(host_, std::move(folder));
  ReportActiveException(reporter, kDirProcedure, statement);
}

void Walk::CountUnread(const DirListing& listing, std::size_t levels) {
  Unread& unread = totals_.unread;
  unread.entries += listing.unreadEntries;
  branchUnread_ += listing.unreadEntries;
  if (listing.outcome != DirListing::Outcome::Unreadable || listing.unreadError == 0) return;
  ++unread.folders;
  ++branchUnread_;
  std::string path;
  try {
    path = FolderAt(levels);
    if (unread.first.size() < Unread::kKept) unread.first.push_back({path, listing.unreadError});
  } catch (const std::bad_alloc&) {
    // Counted all the same, without its path.
  }
  host_.FolderUnread(path, listing.unreadError);
}

void Walk::EndBranch(const std::string& rowPath) {
  if (branchUnread_ > 0) {
    branchUnread_ = 0;
    try {
      totals_.unread.rows.push_back(rowPath);
    } catch (const std::bad_alloc&) {
      // The row goes unmarked; the count still says it.
    }
  }
}

void Walk::ShowProgress(int percent) {
  shown_ = std::max(shown_, percent);
  host_.SetProgress(shown_);
}

void Walk::ProgressAhead() {
  if (topLevel_ == 0) return;
  const int done = source_.TopLevelDone();
  if (done <= doneSeen_) return;
  doneSeen_ = done;
  const int percent = TopLevelProgress(static_cast<std::size_t>(done) - 1, topLevel_);
  if (percent > shown_) ShowProgress(percent);
}

void Walk::WriteRow(std::string path, std::int64_t files, std::int64_t bytes, long& statement,
                    const long (&steps)[3]) {
  statement = steps[0];
  if (grid_ == nullptr) {
    EndBranch(path);
    host_.RowWritten(path, files, bytes);
    return;
  }
  const int row = grid_->rowCount() - 1;
  grid_->insertRow(row, std::move(path));
  totals_.rowBytes.push_back(bytes);
  statement = steps[1];
  grid_->setText(row, 1, FormatCount(files));
  statement = steps[2];
  grid_->setText(row, 2, FormatMegabytes(bytes, fmt_));
  try {
    totals_.rowFiles.push_back(files);
  } catch (const std::exception&) {
    // One short for good: the table is read back from the texts.
  }
  const std::string& shown = grid_->text(row, 0);
  EndBranch(shown);
  host_.RowWritten(shown, files, bytes);
}

// A directory just read: its files go into the totals, the start directory
// gets its row, and a directory with subdirectories becomes a level.
void Walk::Enter(DirListing listing, std::size_t depth) {
  long statement = 0;
  try {
    if (listing.outcome == DirListing::Outcome::Failed) {
      host_.ReportFailureIn(FolderAt(depth), kFileProcedure, listing.number, listing.statement,
                            listing.text);
    }
    CountUnread(listing, depth);
    // In the walk's order, so that both readers count the same name.
    if (filter_ && filter_->countLinksOnce()) filter_->CountLinksOnce(listing);
    totals_.dirBytes = listing.bytes;
    totals_.totalBytes += listing.bytes;
    totals_.branchBytes += listing.bytes;
    totals_.totalFiles += listing.files;
    totals_.branchFiles += listing.files;
    statement = 2010;
    if (depth == 0) {
      // One row for the start directory and one per subdirectory, known now:
      // room for them all at once instead of moving the rows as they come.
      const std::size_t rows = 1 + listing.subdirs.size();
      host_.RowsComing(rows);
      if (grid_ != nullptr) {
        grid_->reserve(static_cast<int>(
            std::min<std::size_t>(rows + static_cast<std::size_t>(grid_->rowCount()), INT_MAX)));
        try {
          totals_.rowBytes.reserve(totals_.rowBytes.size() + rows);
          totals_.rowFiles.reserve(totals_.rowFiles.size() + rows);
        } catch (const std::exception&) {
          // They grow as they come.
        }
      }
      WriteRow(path_, totals_.branchFiles, totals_.dirBytes, statement, {2020, 2060, 20100});
      statement = 20140;
      totals_.branchBytes = 0;
      totals_.branchFiles = 0;
    }
    statement = 20170;
    if (depth == 0) topLevel_ = listing.subdirs.size();
    if (listing.subdirs.empty()) {
      FolderDone(depth, listing.files, listing.bytes);
      return;
    }
    Frame frame;
    frame.subdirs = std::move(listing.subdirs);
    frame.statement = statement;
    frame.files = listing.files;
    frame.bytes = listing.bytes;
    stack_.push_back(std::move(frame));
  } catch (const std::exception&) {
    ReportIn(depth, statement);
  }
}

void Walk::FolderDone(std::size_t levels, std::int64_t files, std::int64_t bytes) {
  if (levels >= 1 && !stack_.empty()) {
    stack_.back().files += files;
    stack_.back().bytes += bytes;
  }
  // The rows hold the first level already.
  if (levels < 2 || !totals_.deep.Offer(bytes, totals_.totalBytes)) return;
  try {
    totals_.deep.Add(FolderAt(levels), files, bytes);
  } catch (const std::exception&) {
    totals_.deep.Forgo(bytes);  // the analysis goes on without it
  }
}

// One step of the innermost level: finish the subdirectory that returned,
// then go into the next one.
void Walk::Step() {
  const std::size_t depth = stack_.size() - 1;
  Frame& top = stack_.back();
  if (top.childPending) {
    top.childPending = false;
    top.statement = 20270;
    if (depth == 0) {
      top.statement = 20280;
      std::string path = topPath_.empty() ? ChildPath(path_, top.subdirs[top.next])
                                          : std::move(topPath_);
      topPath_.clear();
      WriteRow(std::move(path), totals_.branchFiles, totals_.branchBytes, top.statement,
               {20290, 20330, 20370});
      top.statement = 20410;
      totals_.branchBytes = 0;
      totals_.branchFiles = 0;
    }
    top.statement = 20440;
    ++top.next;
  }
  if (top.next >= top.subdirs.size()) {
    const std::int64_t files = top.files, bytes = top.bytes;
    stack_.pop_back();
    FolderDone(depth, files, bytes);
    return;
  }
  top.statement = 20190;
  if (depth == 0) {
    top.statement = 20200;
    ShowProgress(TopLevelProgress(top.next, top.subdirs.size()));
    topPath_ = ChildPath(path_, top.subdirs[top.next]);
    host_.EnteringTopLevel(topPath_);
  }
  top.statement = 20240;
  ProgressAhead();
  host_.Yield();
  top.statement = 20250;
  if (host_.StopRequested()) {
    stack_.pop_back();
    return;
  }
  top.statement = 20260;
  top.childPending = true;
  DirListing listing = source_.ReadChild(static_cast<int>(depth + 1), top.subdirs[top.next]);
  Enter(std::move(listing), depth + 1);  // may add a level: `top` is not used after this
}

}  // namespace

std::string ChildPath(const std::string& parent, std::string_view name) {
  std::string path = parent;
  AppendName(path, name);
  return path;
}

void AppendName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

int TopLevelProgress(std::size_t i, std::size_t count) {
  if (count == 0) return 0;
  return static_cast<int>((200 * (static_cast<std::uint64_t>(i) + 1) + count) / (2 * count));
}

namespace {

// The walk with its filter, into grid or (nullptr) to the host alone.
void Scan(const std::string& path, ScanTotals& totals, GridStore* grid, ScanHost& host,
          const NumberFormat& fmt, DirectorySource& source, const ScanOptions& options,
          std::optional<std::uint64_t> startDevice) {
  if (!options.any()) {
    Walk(path, totals, grid, host, fmt, source, nullptr).Run();
    return;
  }
  // A start directory that cannot be reached fails on its own when it is read.
  if (options.oneFileSystem && !startDevice) {
    startDevice = 0;
    DirReader::DeviceOf(path.c_str(), *startDevice);
  }
  ScanFilter filter(options, startDevice.value_or(0));
  source.SetFilter(&filter);
  Walk(path, totals, grid, host, fmt, source, &filter).Run();
  source.SetFilter(nullptr);
}

}  // namespace

void GetDirSpace(const std::string& path, ScanTotals& totals, GridStore& grid, ScanHost& host,
                 const NumberFormat& fmt, DirectorySource& source, const ScanOptions& options) {
  Scan(path, totals, &grid, host, fmt, source, options, std::nullopt);
}

void GetDirSpaceRows(const std::string& path, ScanTotals& totals, ScanHost& host,
                     DirectorySource& source, const ScanOptions& options,
                     std::optional<std::uint64_t> startDevice) {
  Scan(path, totals, nullptr, host, EnglishNumbers(), source, options, startDevice);
}

void GetDirSpace(const std::string& path, ScanTotals& totals, GridStore& grid, ScanHost& host,
                 const NumberFormat& fmt, const ScanOptions& options) {
  const std::unique_ptr<DirectorySource> source = NewDirectorySource();
  GetDirSpace(path, totals, grid, host, fmt, *source, options);
}

}  // namespace dw
