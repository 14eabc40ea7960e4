// What the history of analyses costs, in a throw-away folder:
//   dirweigh-history-bench DIR
// DIR analysed as a Start does (median of 5), then that analysis recorded
// 1,000 times into a new database, one a day and ten an hour: the size of
// the file, the cost of recording one more (median of 21, against the
// analysis), of reading and comparing with the last one as --changes does,
// and of opening the changes window. Last, recording into no history yet.
// With --quick, only the analysis (median of 3) and the cost of recording
// it into no history and into one of 100 analyses of DIR, for a DIR such as
// / that takes long to analyse. Times in milliseconds on standard output.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/analysis_history.h"
#include "engine/changes.h"
#include "engine/grid_ops.h"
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

// Records `count` copies of scanned into a new database at path, `step`
// seconds apart and ending now, as that many analyses would have.
void Fill(const fs::path& path, const dw::AnalysisRecord& scanned, int count, std::int64_t step) {
  std::error_code ec;
  for (const char* side : {"", "-wal", "-shm"}) fs::remove(path.string() + side, ec);
  for (int i = 0; i < count; ++i) {
    dw::AnalysisRecord copy = scanned;
    copy.time -= (count - 1 - i) * step;
    dw::RecordAnalysis(path, copy, stderr);
  }
}

double FileMegabytes(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0.0 : static_cast<double>(size) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool quick = argc == 3 && std::string(argv[2]) == "--quick";
  if (argc != 2 && !quick) {
    std::fprintf(stderr, "usage: dirweigh-history-bench DIR [--quick]\n");
    return 2;
  }
  char scratch[] = "/tmp/dirweigh-history-bench-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) return 2;
  const fs::path folder = scratch;
  const fs::path history = folder / "history.sqlite";
  const dw::NumberFormat numbers = dw::SystemNumberFormat();

  dw::AnalysisRecord scanned;
  const double scan = Median(quick ? 3 : 5, [&] {
    dw::GridStore grid;
    dw::ResultTable table;
    QuietHost host(argv[1]);
    const dw::ScanTotals totals = dw::Run(
        host, dw::RunTarget{grid, dw::SortOptions{}, table, dw::Language::English, numbers});
    scanned = dw::RecordOf(argv[1], totals, std::move(host.rows), dw::ScanOptions());
  });
  std::printf("analysis of %s (%zu rows, %zu folders below them kept): %.2f ms\n", argv[1],
              scanned.rows.size(), scanned.folders.size(), scan);
  if (quick) {
    // The cost beside a long scan: into no history and into one with 100
    // analyses of DIR, one a day.
    const double empty = Median(
        21,
        [&] {
          dw::AnalysisRecord copy = scanned;
          dw::RecordAnalysis(history, copy, stderr);
        },
        [&] { Fill(history, scanned, 0, 0); });
    Fill(history, scanned, 100, 86400);
    const double busy = Median(21, [&] {
      dw::AnalysisRecord copy = scanned;
      dw::RecordAnalysis(history, copy, stderr);
    });
    std::printf("recording into no history yet: %.3f ms = %.2f %% of the analysis\n", empty,
                100.0 * empty / scan);
    std::printf("recording into 100 analyses of it: %.3f ms = %.2f %% of the analysis\n", busy,
                100.0 * busy / scan);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
  }

  // One a day for 1,000 days (thinned as they come), and 1,000 within a
  // week (all kept, up to the file's bound).
  struct State {
    const char* name;
    std::int64_t step;
  };
  for (const State& state : {State{"one a day", 86400}, State{"ten an hour", 360}}) {
    const fs::path path = folder / (std::string(state.name) + ".sqlite");
    QElapsedTimer clock;
    clock.start();
    Fill(path, scanned, 1000, state.step);
    const double fill = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("1,000 analyses of %s, %s: %.1f MB (%.2f ms each on average)\n", argv[1],
                state.name, FileMegabytes(path), fill / 1000.0);
    const double cost = Median(21, [&] {
      dw::AnalysisRecord copy = scanned;
      dw::RecordAnalysis(path, copy, stderr);
    });
    std::printf("recording one more: %.3f ms = %.2f %% of the analysis\n", cost,
                100.0 * cost / scan);
    dw::AnalysisRecord now = scanned;
    dw::RecordAnalysis(path, now, stderr);
    const double compare = Median(21, [&] {
      const dw::HistoryDatabase database(path);
      const dw::HistoryRead r = database.Read(argv[1]);
      const auto earlier = dw::EarlierAnalyses(r.analyses, now);
      dw::AnalysisRecord then = *earlier.front();
      (void)database.Load(then);
      (void)dw::CompareAnalyses(then, now);
    });
    std::printf("reading and comparing with the last one (as --changes does): %.2f ms\n", compare);
    int rows = 0;
    const double open = Median(21, [&] {
      dw::ChangesWindow window(now, path, dw::Language::English, numbers);
      rows = window.rowCount();
    });
    std::printf("opening the changes window: %.2f ms, %d rows\n", open, rows);
  }
  const double empty = Median(
      21,
      [&] {
        dw::AnalysisRecord copy = scanned;
        dw::RecordAnalysis(history, copy, stderr);
      },
      [&] { Fill(history, scanned, 0, 0); });
  std::printf("recording into no history yet: %.3f ms = %.2f %% of the analysis\n", empty,
              100.0 * empty / scan);

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
