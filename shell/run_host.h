// The window side of one analysis: what the run asks of the main window and
// of the list window it fills.
#pragma once

#include <QElapsedTimer>
#include <functional>

#include "engine/history.h"
#include "engine/run.h"

namespace dw {

class ListWindow;
class MainWindow;

// Lets the event loop run at most about every 15 ms while a scan yields, so a
// tree of a million directories is not slowed by a million event-loop rounds,
// while Stop, painting and the progress bar still answer within a frame.
class YieldThrottle {
 public:
  static constexpr int kIntervalMs = 15;
  YieldThrottle() { clock_.start(); }
  // True when the events are due; the interval then starts again.
  bool Due() {
    if (clock_.elapsed() < kIntervalMs) return false;
    clock_.restart();
    return true;
  }

 private:
  QElapsedTimer clock_;
};

class WindowRunHost : public RunHost {
 public:
  WindowRunHost(MainWindow& main, ListWindow& list) : main_(main), list_(list) {}

  void Yield() override;
  bool StopRequested() override;
  void SetProgress(int percent) override;
  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override;

  std::string StartDirectory() override;
  void SetListCaption(const std::string& path) override;
  void SetProgressMode(bool on) override;
  void StoreLastPath(const std::string& path) override;
  void HideGrid() override;
  void SetTotalsLine(const std::string& totals) override;
  void ShowGridControls() override;
  bool ChartVisible() override;
  void DrawChart(ResultTable& table) override;
  void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) override;

  // The rows written so far with their exact totals, for the history.
  const std::vector<HistoryRow>& rows() const { return rows_; }
  std::vector<HistoryRow> TakeRows() { return std::move(rows_); }
  int failures() const { return failures_; }

 private:
  MainWindow& main_;
  ListWindow& list_;
  YieldThrottle throttle_;
  std::vector<HistoryRow> rows_;
  int failures_ = 0;
};

}  // namespace dw
