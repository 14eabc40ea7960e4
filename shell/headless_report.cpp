#include "shell/headless_report.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "engine/report_rows.h"
#include "engine/run.h"
#include "shell/headless_analysis.h"
#include "shell/headless_changes.h"
#include "shell/save_display.h"
#include "shell/terminal_text.h"

namespace dw {

// The number of characters of UTF-8 text (bytes that do not continue one).
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

namespace {

// A block's rows as the walk writes them.
class BlockRows : public RowSink {
 public:
  explicit BlockRows(ReportRows& rows) : rows_(rows) {}
  void Expect(std::size_t rows) override { rows_.Reserve(rows); }
  void Row(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    rows_.Add(path, files, bytes);
  }

 private:
  ReportRows& rows_;
};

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
    // Each row's line made as the walk writes it; shares and order at the end.
    ReportRows rows(numbers);
    BlockRows sink(rows);
    const std::optional<Analysis> analysis = Analyse(dir, io, options, sink);
    if (!analysis) {
      failed = true;
      continue;
    }
    if (Interrupted()) {
      // Ended before anything was written: no empty file stays behind.
      if (!written && created) RemoveIfEmpty(file, *created);
      return exit_code::kInterrupted;
    }
    failed = failed || analysis->incomplete;
    const ScanTotals& totals = analysis->totals;
    ListSnapshot head;
    head.caption = dir;
    if (analysis->walked) {
      head.totalsLine = TotalsLine(totals.totalBytes, totals.totalFiles, language, numbers);
    }
    head.options = options;
    head.unread = totals.unread;
    const std::string date = io.now ? io.now() : CurrentDateText();
    const std::string block =
        rows.Block(language, std::move(head),
                   analysis->walked ? std::optional(totals.totalBytes) : std::nullopt, date);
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
