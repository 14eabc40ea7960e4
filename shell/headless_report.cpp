#include "shell/headless_report.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/analysis_history.h"
#include "shell/headless_changes.h"
#include "dialogs/path_text.h"
#include "engine/parent_descriptors.h"
#include "engine/report.h"
#include "engine/run.h"
#include "shell/save_display.h"
#include "shell/terminal_text.h"
#include "view/system_locale.h"

namespace dw {

namespace {

// Set by the Ctrl+C handler, polled by the scan as the Stop button is.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
  interrupted.store(true);
}

// Ctrl+C stops the scan for as long as the guard lives; the handler before
// it comes back afterwards.
class InterruptGuard {
 public:
  InterruptGuard() {
    interrupted.store(false);
    ::sigaction(SIGINT, nullptr, &previous_);
    // Started with Ctrl+C ignored (nohup, a background job of a script):
    // it stays ignored, as for every other tool.
    if (previous_.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Reading directories goes on until the next poll. Only the first
    // Ctrl+C is ours: a second one ends the program as it would without the
    // handler, even while a thread waits on a file system that hangs.
    action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    ::sigaction(SIGINT, &action, nullptr);
    installed_ = true;
  }
  ~InterruptGuard() {
    if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

void Print(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
}

// Writes bytes to io.out at once; false, with a line on io.err, when they
// did not get there (a full disk, a closed pipe with SIGPIPE ignored).
bool WriteOut(std::string_view bytes, HeadlessOutput& io) {
  Print(io.out, bytes);
  if (std::fflush(io.out) == 0 && !std::ferror(io.out)) return true;
  Print(io.err, "dirweigh: standard output: " + Failure::FromErrno(errno).text() + "\n");
  return false;
}

}  // namespace

// The number of characters of UTF-8 text (bytes that do not continue one).
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

namespace {

// The last `keep` characters of text.
std::string_view Tail(std::string_view text, std::size_t keep) {
  std::size_t count = 0;
  std::size_t at = text.size();
  while (at > 0 && count < keep) {
    --at;
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++count;
  }
  return text.substr(at);
}

// The run without a window: the start directory given, no settings written
// (a report on a server must not change what the desktop program offers
// next), failures as lines on standard error, progress on a terminal.
class HeadlessHost : public WindowlessRunHost {
 public:
  HeadlessHost(std::string dir, HeadlessOutput& io)
      : WindowlessRunHost(std::move(dir)), io_(io) {}
  ~HeadlessHost() override { ClearProgress(); }
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    ReportFailureIn(StartDirectory(), procedure, number, statement, text);
  }
  // Names the folder that failed, as du does, not the start directory.
  void ReportFailureIn(const std::string& folder, std::string_view procedure, int number,
                       long statement, std::string_view text) override {
    ClearProgress();
    Print(io_.err, "dirweigh: " + TerminalText(folder.empty() ? StartDirectory() : folder) + ": " +
                       std::string(procedure) + ": error " + std::to_string(number) + " (" +
                       std::string(text) + ") in statement " + std::to_string(statement) + "\n");
    ++failures_;
  }
  // Each folder that could not be read, as du says it; it counts 0.
  void FolderUnread(const std::string& path, int error) override {
    ClearProgress();
    Print(io_.err,
          CannotReadLine(TerminalText(path.empty() ? StartDirectory() : path), error) + "\n");
  }
  void Yield() override {
    if (io_.yieldHook) io_.yieldHook();
  }
  bool StopRequested() override { return interrupted.load(); }
  void SetProgress(int percent) override { percent_ = percent; }
  void EnteringTopLevel(const std::string& path) override {
    if (!io_.progress) return;
    // "  45% /usr/share", cut at the front so the line never wraps.
    std::string percent = std::to_string(percent_) + "% ";
    percent.insert(0, percent.size() < 6 ? 6 - percent.size() : 0, ' ');
    const std::string name = TerminalText(path);
    const std::size_t room =
        static_cast<std::size_t>(std::max(10, io_.columns - 1)) - percent.size();
    const std::string shown =
        Characters(name) <= room ? name : "..." + std::string(Tail(name, room - 3));
    Print(io_.err, "\r" + percent + shown + "\x1b[K");
    std::fflush(io_.err);
    progressShown_ = true;
  }
  void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    bytes_[path] = bytes;
    rows_.push_back({path, files, bytes});
  }

  // Takes the progress line away, before anything else is written.
  void ClearProgress() {
    if (!progressShown_) return;
    Print(io_.err, "\r\x1b[K");
    std::fflush(io_.err);
    progressShown_ = false;
  }

  int failures() const { return failures_; }
  // What the analysis could not read (set once it has run).
  const Unread& unread() const { return unread_; }
  void setUnread(Unread unread) { unread_ = std::move(unread); }
  // Exit status 1: a failure was reported, or not all of the tree was read.
  bool incomplete() const { return failures_ > 0 || unread_.any(); }
  std::vector<HistoryRow> TakeRows() { return std::move(rows_); }
  // The exact bytes of the row showing path.
  std::int64_t bytesOf(const std::string& path) const {
    const auto found = bytes_.find(path);
    return found == bytes_.end() ? 0 : found->second;
  }

 private:
  HeadlessOutput& io_;
  std::map<std::string, std::int64_t> bytes_;
  std::vector<HistoryRow> rows_;
  Unread unread_;
  int percent_ = 0;
  int failures_ = 0;
  bool progressShown_ = false;
};

// Runs work on a thread of its own while the calling thread waits outside
// any call of the file system: on a mount that stops answering, the first
// call never returns, and a thread inside it cannot take Ctrl+C (the signal
// stays pending, so even a second one would do nothing). nullopt when Ctrl+C
// came first; the thread is then left to finish on its own, holding what it
// uses, and ends with the process at the latest.
template <class Result, class Work>
std::optional<Result> UnlessInterrupted(Work work) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result> result;
    std::exception_ptr failure;
  };
  const auto shared = std::make_shared<Shared>();
  auto body = [shared, work = std::move(work)]() mutable {
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
      result.emplace(work());
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->failure = failure;
    shared->done.notify_one();
  };
  try {
    std::thread([body]() mutable {
      BlockProcessSignals();  // Ctrl+C is for the thread that waits
      body();
    }).detach();
  } catch (const std::system_error&) {
    body();  // no thread to be had (a limit on processes): here, as before
  }
  std::unique_lock lock(shared->mutex);
  while (!shared->result && !shared->failure) {
    if (interrupted.load()) return std::nullopt;
    // The handler cannot wake a condition: the flag is looked at every 10 ms.
    shared->done.wait_for(lock, std::chrono::milliseconds(10));
  }
  if (shared->failure) std::rethrow_exception(shared->failure);
  return std::move(shared->result);
}

NumberFormat NumbersOf(const HeadlessOutput& io) {
  return io.numbers ? *io.numbers : SystemNumberFormat();
}

// One analysis as a new list window would hold it (sorted by percent,
// largest first), its totals line in `language`; when it went to its end,
// recorded in the history and its record given to `completed`. False, with a
// line on io.err, when dir cannot be opened; true without a scan when Ctrl+C
// came while dir was being opened.
bool Analyse(const std::string& dir, Language language, const NumberFormat& numbers,
             HeadlessHost& host, GridStore& grid, HeadlessOutput& io,
             const ScanOptions& options, std::optional<AnalysisRecord>* completed = nullptr) {
  const std::optional<std::string> error =
      UnlessInterrupted<std::string>([dir] { return StartDirectoryError(dir); });
  if (!error) return true;
  if (!error->empty()) {
    Print(io.err, *error);
    return false;
  }
  ResultTable table;
  const RunTarget target{grid, SortOptions{}, table, language, numbers, options};
  const ScanTotals totals = io.source != nullptr ? Run(host, target, *io.source) : Run(host, target);
  host.setUnread(totals.unread);
  // After the folders' lines, how much they were: the entries have no line of their own.
  if (!interrupted.load() && totals.unread.any()) {
    host.ClearProgress();
    Print(io.err, "dirweigh: " + TerminalText(dir) + ": " +
                      UnreadLine(Language::English, totals.unread) + "\n");
  }
  if (!interrupted.load() && host.failures() == 0) {
    AnalysisRecord record = RecordOf(dir, totals, host.TakeRows(), options);
    if (io.recordHistory && !io.history.empty()) {
      host.ClearProgress();
      RecordAnalysis(io.history, record, io.err);
    }
    if (completed != nullptr) *completed = std::move(record);
  }
  return true;
}

// True when path is "-" or names the file that out writes to.
bool NamesStandardOutput(const std::string& path, std::FILE* out) {
  if (path == "-") return true;
  struct stat named {}, opened {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(::fileno(out), &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Removes path when it is still the empty file this run created.
void RemoveIfEmpty(const std::string& path, const FileIdentity& created) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
  if (st.st_dev == created.device && st.st_ino == created.inode) ::unlink(path.c_str());
}

}  // namespace

HeadlessOutput TerminalOutput() {
  HeadlessOutput io;
  io.history = DefaultHistoryPath();
  io.recordHistory = true;
  io.progress = ::isatty(STDERR_FILENO) == 1;
  io.outTerminal = ::isatty(STDOUT_FILENO) == 1;
  winsize size{};
  if (io.progress && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    io.columns = size.ws_col;
  }
  return io;
}

int WriteReports(const std::string& file, Language language, const std::vector<std::string>& dirs,
                 HeadlessOutput& io, const ScanOptions& options) {
  // "-" or a name of standard output (/dev/stdout, /dev/fd/1): the blocks go
  // there, whatever it is (a pipe, a terminal), and no file is opened.
  const bool toOut = NamesStandardOutput(file, io.out);
  ReportWriter writer;
  std::optional<FileIdentity> created;  // the file, when this run created it
  if (!toOut) {
    struct stat before {};
    const bool existed = ::lstat(file.c_str(), &before) == 0;
    try {
      writer.OpenForAppend(file);
    } catch (const Failure& f) {
      Print(io.err, "dirweigh: " + TerminalText(file) + ": " + f.text() + "\n");
      return exit_code::kFailed;
    }
    if (!existed) created = IdentityOf(file);
  }
  const InterruptGuard guard;
  const NumberFormat numbers = NumbersOf(io);
  bool failed = false;
  bool written = false;
  for (const std::string& dir : dirs) {
    GridStore grid;
    std::string block;
    {
      HeadlessHost host(dir, io);
      if (!Analyse(dir, language, numbers, host, grid, io, options)) {
        failed = true;
        continue;
      }
      if (interrupted.load()) {
        // Ended before anything was written: no empty file stays behind.
        if (!written && created) RemoveIfEmpty(file, *created);
        return exit_code::kInterrupted;
      }
      failed = failed || host.incomplete();
      const std::string date = io.now ? io.now() : CurrentDateText();
      ListSnapshot snapshot = SnapshotOf(grid, dir, host.totals(), numbers);
      snapshot.options = options;
      snapshot.unread = host.unread();
      block = ReportBlock(language, snapshot, date);
    }
    if (toOut) {
      if (!WriteOut(block, io)) return exit_code::kFailed;
      written = true;
      continue;
    }
    try {
      writer.Append(block, language);
      written = true;
    } catch (const Failure& f) {
      Print(io.err, "dirweigh: " + TerminalText(file) + ": " + f.text() + "\n");
      failed = true;
    }
  }
  return failed ? exit_code::kFailed : exit_code::kOk;
}

std::string CsvField(std::string_view text) {
  // ';' and tab too: spreadsheets that split at them would otherwise take
  // what follows as a cell of its own, and a cell "=..." as a formula.
  if (text.find_first_of(",\";\t\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

int WriteCsv(const std::string& dir, HeadlessOutput& io, const ScanOptions& options) {
  const InterruptGuard guard;
  GridStore grid;
  HeadlessHost host(dir, io);
  if (!Analyse(dir, Language::English, NumbersOf(io), host, grid, io, options)) {
    return exit_code::kFailed;
  }
  // Standard output may be the same terminal.
  host.ClearProgress();
  if (interrupted.load()) return exit_code::kInterrupted;
  // Rows by exact bytes, largest first, so that equal shares keep one order
  // from run to run.
  struct CsvRow {
    std::string path;
    std::string files;
    std::int64_t bytes;
  };
  std::vector<CsvRow> rows;
  std::int64_t total = 0;
  for (int r = 1; r < grid.rowCount() - 1; ++r) {
    const std::string& path = grid.text(r, 0);
    rows.push_back({path, grid.text(r, 1), host.bytesOf(path)});
    total += rows.back().bytes;
  }
  std::sort(rows.begin(), rows.end(), [](const CsvRow& a, const CsvRow& b) {
    return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
  });
  // Numbers as programs read them, whatever the user's locale: "." and no
  // grouping; a tree without bytes has no shares.
  const NumberFormat machine{".", ""};
  std::string csv = "path,files,bytes,megabytes,percent\r\n";
  for (const CsvRow& row : rows) {
    const double percent = total > 0 ? static_cast<double>(row.bytes) * 100.0 /
                                           static_cast<double>(total)
                                     : 0.0;
    // A file or a pipe gets the name as it is; a terminal must not obey it.
    const std::string name = DisplayText(row.path).toStdString();
    csv += CsvField(io.outTerminal ? TerminalText(name) : name) + ',' + row.files + ',' +
           std::to_string(row.bytes) + ',' + FormatMegabytes(row.bytes, machine) + ',' +
           FormatFixed2(percent, machine) + "\r\n";
  }
  if (!WriteOut(csv, io)) return exit_code::kFailed;
  return host.incomplete() ? exit_code::kFailed : exit_code::kOk;
}

int AnalyseForChanges(const std::string& dir, HeadlessOutput& io, const ScanOptions& options,
                      std::optional<AnalysisRecord>& now) {
  const InterruptGuard guard;
  GridStore grid;
  HeadlessHost host(dir, io);
  if (!Analyse(dir, Language::English, NumbersOf(io), host, grid, io, options, &now)) {
    return exit_code::kFailed;
  }
  host.ClearProgress();
  if (interrupted.load()) return exit_code::kInterrupted;
  return host.incomplete() ? exit_code::kFailed : exit_code::kOk;
}

int RunWithoutWindow(const CommandLine& line, const ProfileFile& settings, HeadlessOutput& io) {
  if (line.noHistory || !ReadHistoryOn(settings)) io.recordHistory = false;
  std::vector<std::string> dirs;
  for (const std::string& dir : line.dirs) dirs.push_back(ResolveStartDirectory(dir));
  switch (line.action) {
    case CommandLine::Action::Help:
      Print(io.out, HelpText());
      return exit_code::kOk;
    case CommandLine::Action::Version:
      Print(io.out, VersionText());
      return exit_code::kOk;
    case CommandLine::Action::Report:
      return WriteReports(
          line.reportFile,
          line.language ? *line.language : ReadLanguage(settings).value_or(Language::English),
          dirs, io, line.options);
    case CommandLine::Action::Csv:
      return WriteCsv(dirs.front(), io, line.options);
    case CommandLine::Action::Changes:
      return WriteChanges(dirs.front(), ChangesChoiceOf(line, settings), io);
    case CommandLine::Action::FileSystems:
      return WriteFileSystems(
          MountedVolumes(),
          line.language ? *line.language : ReadLanguage(settings).value_or(Language::English),
          line.csv, io);
    case CommandLine::Action::UsageError:
    case CommandLine::Action::Window:
      break;
  }
  Print(io.err, UsageErrorText(line.error.empty() ? "a window is needed" : line.error));
  return exit_code::kUsage;
}

void EndByInterrupt() {
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(exit_code::kInterrupted);  // SIGINT was blocked or ignored by the caller
}

}  // namespace dw
