#include "shell/headless_analysis.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/analysis_history.h"
#include "engine/directory_source.h"
#include "engine/parent_descriptors.h"
#include "engine/read_ahead.h"
#include "engine/run.h"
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

// The scan without a window: no settings written (a report on a server must
// not change what the desktop program offers next), failures as lines on
// standard error, progress on a terminal, each row to the mode.
class HeadlessHost : public ScanHost {
 public:
  HeadlessHost(std::string dir, HeadlessOutput& io, RowSink& rows)
      : dir_(std::move(dir)), io_(io), rows_(rows) {}
  ~HeadlessHost() override { ClearProgress(); }
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    ReportFailureIn(dir_, procedure, number, statement, text);
  }
  // Names the folder that failed, as du does, not the start directory.
  void ReportFailureIn(const std::string& folder, std::string_view procedure, int number,
                       long statement, std::string_view text) override {
    ClearProgress();
    Print(io_.err, "dirweigh: " + TerminalText(folder.empty() ? dir_ : folder) + ": " +
                       std::string(procedure) + ": error " + std::to_string(number) + " (" +
                       std::string(text) + ") in statement " + std::to_string(statement) + "\n");
    ++failures_;
  }
  // Each folder that could not be read, as du says it; it counts 0.
  void FolderUnread(const std::string& path, int error) override {
    ClearProgress();
    Print(io_.err, CannotReadLine(TerminalText(path.empty() ? dir_ : path), error) + "\n");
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
  void RowsComing(std::size_t rows) override { rows_.Expect(rows); }
  void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    rows_.Row(path, files, bytes);
  }

  // Takes the progress line away, before anything else is written.
  void ClearProgress() {
    if (!progressShown_) return;
    Print(io_.err, "\r\x1b[K");
    std::fflush(io_.err);
    progressShown_ = false;
  }

  int failures() const { return failures_; }

 private:
  std::string dir_;
  HeadlessOutput& io_;
  RowSink& rows_;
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

// What opening the start directory found: a failure line ("" when it
// opened) and, for one file system, its device.
struct StartCheck {
  std::string error;
  std::optional<std::uint64_t> device;
};

}  // namespace

InterruptGuard::InterruptGuard() {
  interrupted.store(false);
  ::sigaction(SIGINT, nullptr, &previous_);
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

InterruptGuard::~InterruptGuard() {
  if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
}

bool Interrupted() {
  return interrupted.load();
}

void Print(std::FILE* to, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), to);
}

bool WriteOut(std::string_view bytes, HeadlessOutput& io) {
  Print(io.out, bytes);
  if (std::fflush(io.out) == 0 && !std::ferror(io.out)) return true;
  Print(io.err, "dirweigh: standard output: " + Failure::FromErrno(errno).text() + "\n");
  return false;
}

NumberFormat NumbersOf(const HeadlessOutput& io) {
  return io.numbers ? *io.numbers : SystemNumberFormat();
}

namespace {

// The mode's rows, and for the history the rows themselves.
class KeptRows : public RowSink {
 public:
  KeptRows(RowSink& mode, bool keep) : mode_(mode), keep_(keep) {}
  void Expect(std::size_t rows) override {
    mode_.Expect(rows);
    if (!keep_) return;
    try {
      kept_.reserve(rows);
    } catch (const std::exception&) {
      // They grow as they come.
    }
  }
  void Row(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    mode_.Row(path, files, bytes);
    if (keep_) kept_.push_back({path, files, bytes});
  }
  std::vector<HistoryRow> Take() { return std::move(kept_); }

 private:
  RowSink& mode_;
  bool keep_;
  std::vector<HistoryRow> kept_;
};

}  // namespace

std::optional<Analysis> Analyse(const std::string& dir, HeadlessOutput& io,
                                const ScanOptions& options, RowSink& modeRows,
                                bool wantRecord) {
  const std::optional<StartCheck> start =
      UnlessInterrupted<StartCheck>([dir, oneFileSystem = options.oneFileSystem] {
        StartCheck check{StartDirectoryError(dir), std::nullopt};
        if (check.error.empty() && oneFileSystem) {
          check.device = 0;
          DirReader::DeviceOf(dir.c_str(), *check.device);
        }
        return check;
      });
  Analysis analysis;
  if (!start) return analysis;
  if (!start->error.empty()) {
    Print(io.err, start->error);
    return std::nullopt;
  }
  const bool recording = io.recordHistory && !io.history.empty();
  const bool keepRows = wantRecord || recording;
  KeptRows rows(modeRows, keepRows);
  HeadlessHost host(dir, io, rows);
  std::unique_ptr<DirectorySource> own;
  DirectorySource& source = io.source != nullptr ? *io.source : *(own = NewDirectorySource());
  analysis.walked = RunRows(host, dir, analysis.totals, source, options, start->device);
  const Unread& unread = analysis.totals.unread;
  analysis.incomplete = host.failures() > 0 || unread.any();
  // After the folders' lines, how much they were: the entries have no line of their own.
  if (!interrupted.load() && unread.any()) {
    host.ClearProgress();
    Print(io.err, "dirweigh: " + TerminalText(dir) + ": " + UnreadLine(Language::English, unread) +
                      "\n");
  }
  if (!interrupted.load() && host.failures() == 0 && keepRows) {
    AnalysisRecord record = RecordOf(dir, analysis.totals, rows.Take(), options);
    if (recording) {
      host.ClearProgress();
      RecordAnalysis(io.history, record, io.err);
    }
    if (wantRecord) analysis.record = std::move(record);
  }
  return analysis;
}

}  // namespace dw
