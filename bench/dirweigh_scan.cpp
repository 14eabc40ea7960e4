// Runs the program's scan and run code over one directory without a window
// and prints the list as a list window holds it afterwards, for measuring and
// for checking totals against other tools.
//
//   dirweigh-scan [--lang D|E] [--single-thread | --workers N]
//                 [--exclude PATTERN]... [-x] [--count-links-once] DIR
//
// Output: one line per row (path, files, megabytes, percent, tab-separated,
// in the user's number conventions), the totals line, then
// "files=N bytes=N" with the exact totals. Failures go to stderr, and so
// does "unread folders=N entries=N" when not all of the tree could be read.
// --single-thread reads every directory on the spot, without read-ahead;
// --workers N uses N read-ahead workers instead of one per core. The scan
// options are the program's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/read_ahead.h"
#include "engine/run.h"
#include "view/system_locale.h"

namespace {

// Does nothing but count what the scan asks of a window.
class CountingHost : public dw::WindowlessRunHost {
 public:
  using WindowlessRunHost::WindowlessRunHost;
  long yields = 0;
  long reports = 0;

  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    ++reports;
    std::cerr << procedure << ": error " << number << " (" << text << ") in statement " << statement
              << "\n";
  }
  void Yield() override { ++yields; }
  bool StopRequested() override { return false; }
  void SetProgress(int) override {}
};

int Usage() {
  std::cerr << "usage: dirweigh-scan [--lang D|E] [--single-thread | --workers N]\n"
               "                     [--exclude PATTERN]... [-x] [--count-links-once] DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dw::Language language = dw::Language::English;
  std::string dir;
  bool singleThread = false;
  int workers = -1;
  dw::ScanOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lang" && i + 1 < argc) {
      language = dw::LanguageFromCode(argv[++i]);
    } else if (arg == "--single-thread") {
      singleThread = true;
    } else if (arg == "--workers" && i + 1 < argc) {
      workers = std::atoi(argv[++i]);
      if (workers < 0) return Usage();
    } else if (arg == "--exclude" && i + 1 < argc) {
      options.exclude.emplace_back(argv[++i]);
    } else if (arg == "-x") {
      options.oneFileSystem = true;
    } else if (arg == "--count-links-once") {
      options.countLinksOnce = true;
    } else if (arg.rfind("-", 0) == 0 || !dir.empty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Usage();

  dw::GridStore grid;
  dw::ResultTable table;
  CountingHost host(dir);
  std::unique_ptr<dw::DirectorySource> source;
  if (workers >= 0 && !singleThread) {
    source = std::make_unique<dw::ReadAheadSource>(workers);
  } else {
    source = dw::NewDirectorySource(singleThread);
  }
  const dw::ScanTotals totals = dw::Run(
      host,
      dw::RunTarget{grid, dw::SortOptions{}, table, language, dw::SystemNumberFormat(), options},
      *source);

  // Written in pieces as it is made: a whole list held at once, or grown
  // row by row, cost more than the formatting.
  std::string out;
  out.reserve(1 << 16);
  const auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  for (int r = 1; r <= grid.rowCount() - 2; ++r) {
    for (int c = 0; c < dw::GridStore::kColumns; ++c) {
      out += grid.text(r, c);
      out += c + 1 < dw::GridStore::kColumns ? '\t' : '\n';
    }
    if (out.size() >= (1 << 16) - 4096) flush();
  }
  out += host.totals() + "\n";
  out += "files=" + std::to_string(totals.totalFiles) +
         " bytes=" + std::to_string(totals.totalBytes) + "\n";
  flush();
  if (totals.unread.any()) {
    std::cerr << "unread folders=" << totals.unread.folders << " entries=" << totals.unread.entries
              << "\n";
  }
  return 0;
}
