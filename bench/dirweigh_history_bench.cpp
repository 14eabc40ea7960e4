// What the history of analyses costs, in a throw-away folder:
//   dirweigh-history-bench DIR
// 1. DIR analysed as a Start does (median of 5), against recording one such
//    analysis into histories of three sizes (median of 21 each): none yet, a
//    busy user's (30 analyses of DIR and of 100 other directories), and one
//    at the 64 MiB bound.
// 2. Opening the changes window of a directory with 30 recorded analyses of
//    1,000 rows each, beside that busy history (median of 21).
// Times in milliseconds on standard output.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/analysis_history.h"
#include "engine/grid_ops.h"
#include "engine/history.h"
#include "engine/run.h"
#include "shell/changes_window.h"
#include "view/system_locale.h"

namespace fs = std::filesystem;

namespace {

class QuietHost : public dw::WindowlessRunHost {
 public:
  using WindowlessRunHost::WindowlessRunHost;
  void ReportError(std::string_view, int, long, std::string_view) override {}
  void Yield() override {}
  bool StopRequested() override { return false; }
  void SetProgress(int) override {}
  void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    rows.push_back({path, files, bytes});
  }
  std::vector<dw::HistoryRow> rows;
};

// The median time of what, with prepare run untimed before each round.
double Median(int runs, const std::function<void()>& what,
              const std::function<void()>& prepare = {}) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    QElapsedTimer clock;
    clock.start();
    what();
    ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

dw::AnalysisRecord Synthetic(const std::string& start, int rows, std::int64_t time) {
  dw::AnalysisRecord record{time, start, 0, 0, {}};
  for (int r = 0; r < rows; ++r) {
    const std::int64_t bytes = 1'000'000 + r * 7919 + time;
    record.rows.push_back({start + "/directory number " + std::to_string(r), r + 1, bytes});
    record.files += r + 1;
    record.bytes += bytes;
  }
  return record;
}

// Writes the whole file at once, as many appends would have left it.
void WriteHistory(const fs::path& path, const std::vector<dw::AnalysisRecord>& records) {
  std::string text = "dirweigh history 1\n";
  for (const dw::AnalysisRecord& r : records) text += dw::EncodeRecord(r);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::vector<dw::AnalysisRecord> BusyUser(const dw::AnalysisRecord& scanned) {
  std::vector<dw::AnalysisRecord> records;
  for (int day = 0; day < 29; ++day) {
    dw::AnalysisRecord earlier = scanned;
    earlier.time -= (29 - day) * 86400;
    records.push_back(earlier);
    for (int other = 0; other < 100; ++other) {
      records.push_back(Synthetic("/home/user/folder " + std::to_string(other), 20, day));
    }
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dirweigh-history-bench DIR\n");
    return 2;
  }
  char scratch[] = "/tmp/dirweigh-history-bench-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) return 2;
  const fs::path folder = scratch;
  const fs::path history = folder / "history";
  const dw::NumberFormat numbers = dw::SystemNumberFormat();

  dw::AnalysisRecord scanned;
  const double scan = Median(5, [&] {
    dw::GridStore grid;
    dw::ResultTable table;
    QuietHost host(argv[1]);
    const dw::ScanTotals totals = dw::Run(
        host, dw::RunTarget{grid, dw::SortOptions{}, table, dw::Language::English, numbers});
    scanned = dw::RecordOf(argv[1], totals, std::move(host.rows));
  });
  std::printf("analysis of %s (%zu rows): %.2f ms\n", argv[1], scanned.rows.size(), scan);

  struct State {
    const char* name;
    std::vector<dw::AnalysisRecord> records;
  };
  std::vector<State> states;
  states.push_back({"no history yet", {}});
  states.push_back({"a busy user's history", BusyUser(scanned)});
  // Records of 2,000 rows of 200 other directories, up to 40 MiB, and up to
  // the bound, where this record makes the file compact itself.
  const auto scannedSize = static_cast<std::int64_t>(dw::EncodeRecord(scanned).size());
  for (const std::int64_t bound :
       {std::int64_t{40} << 20, dw::history::kMaxBytes - scannedSize}) {
    std::vector<dw::AnalysisRecord> full;
    for (std::int64_t size = 0, i = 0; size <= bound; ++i) {
      full.push_back(Synthetic("/data/set " + std::to_string(i % 200), 2000, i));
      size += static_cast<std::int64_t>(dw::EncodeRecord(full.back()).size());
    }
    states.push_back({bound == std::int64_t{40} << 20 ? "a 40 MiB history"
                                                       : "a history at the bound (compacted)",
                      std::move(full)});
  }
  for (const State& state : states) {
    const double cost = Median(
        21,
        [&] {
          dw::AnalysisRecord copy = scanned;
          dw::RecordAnalysis(history, copy, stderr);
        },
        [&] { WriteHistory(history, state.records); });
    std::printf("recording into %s (%.1f MB): %.3f ms = %.2f %% of the analysis\n", state.name,
                static_cast<double>(fs::file_size(history)) / 1e6, cost, 100.0 * cost / scan);
  }

  // 30 analyses of 1,000 rows of one directory among the busy user's others.
  std::vector<dw::AnalysisRecord> records = BusyUser(scanned);
  dw::AnalysisRecord now;
  for (int day = 0; day < 30; ++day) {
    now = Synthetic("/srv", 1000, 1'766'000'000 + day * 86400);
    records.push_back(now);
  }
  now.recorded = true;
  WriteHistory(history, records);
  const double read = Median(21, [&] {
    const dw::HistoryRead r = dw::HistoryFile(history).Read("/srv");
    const auto earlier = dw::EarlierAnalyses(r.records, now);
    (void)dw::CompareAnalyses(*earlier.front(), now);
  });
  std::printf("reading and comparing them: %.2f ms\n", read);
  int rows = 0;
  const double open = Median(21, [&] {
    dw::ChangesWindow window(now, history, dw::Language::English, numbers);
    rows = window.rowCount();
  });
  std::printf("opening the changes of 30 analyses of 1,000 rows (%.1f MB history): %.2f ms, %d rows\n",
              static_cast<double>(fs::file_size(history)) / 1e6, open, rows);

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
