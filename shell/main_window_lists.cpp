// The main window's list windows: opening, the run into one, sorting,
// closing with their settings.
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <new>

#include "base/analysis_history.h"
#include "dialogs/captions.h"
#include "engine/run.h"
#include "shell/accessibility.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/row_actions.h"
#include "shell/run_host.h"

namespace dw {

int MainWindow::IniNewChild() {
  long statement = 0;
  int n = 0;
  try {
    statement = 6010;
    n = state_.listWindows.upperBound() + 1;
    state_.currentList = n;
    if (n > ListWindowTable::kLastSlot) throw Failure(err::kOverflow);
    statement = 6020;
    state_.listWindows.Grow(n);
    statement = 6030;
    std::unique_ptr<ListWindow> list(listFactory_ ? listFactory_(n) : new ListWindow(n));
    // Everything is set up before the window is shown, so that its
    // activation finds the list frame and the texts in place.
    statement = 6050;
    list->setColumnWidths(state_.columnWidths);
    statement = 6060;
    list->ShowEmpty();
    {
      // The default chart type is no click on the window active meanwhile.
      const QSignalBlocker quiet(list.get());
      list->selectChartType(state_.defaultChart);
    }
    statement = 6070;
    SetCaptionsChild(list->controls(), state_.language, *reporter_);
    SyncAccessibleNames(ListWindowLayout(), list->controls(), state_.language);
    NameUntitledWindow(*list, ListWindowLayout(), state_.language);
    list->setWindowTitle(QString());

    ListWindow* window = list.get();
    connect(window, &ListWindow::sortOptionClicked, this,
            [this, window] { OnSortOptionClicked(*window); });
    connect(window, &ListWindow::chartOptionClicked, this,
            [this, window](int index) { OnChartOptionClicked(*window, index); });
    connect(window, &ListWindow::framesHovered, this, [this] {
      if (texts_) ShowHelp(texts_->listHelp);
    });
    new RowActions(*window, RowServicesOf(*this));
    statement = 6040;
    auto* sub = new FixedSubWindow(list.release());
    sub->setTabOut([this](bool forward) { TabIntoButtonBar(forward); });
    mdi_->addSubWindow(sub);
    state_.listWindows.Set(n, window);
    sub->show();
    sub->FitFrame();
    mdi_->setActiveSubWindow(sub);
    return n;
  } catch (const std::bad_alloc&) {
  } catch (const Failure& f) {
    if (f.number() != err::kOutOfMemory) {
      reporter_->ReportError("IniNewChild", f.number(), statement, f.text());
      return 0;
    }
  } catch (const std::exception& e) {
    reporter_->ReportError("IniNewChild", err::kInternalError, statement, e.what());
    return 0;
  }
  prompt_.Message(Tr(state_.language, "Na bitte, geschafft: OUT OF MEMORY",
                     "i told you so, now: OUT OF MEMORY"),
                  "", Buttons::Ok, false);
  return n - 1;
}

void MainWindow::RunInto(int slot) {
  ListWindow* list = listWindow(slot);
  if (list == nullptr) return;
  // Cannot be closed while filling; the guard is for safety all the same.
  const QPointer<ListWindow> alive(list);
  const SortOptions sortedBy = list->sortOptions();
  list->setFilling(true);
  list->setAnalysis({});
  list->setRowTotals({});
  WindowRunHost host(*this, *list);
  // The menu stays usable during the run; the run keeps what it began with.
  const ScanOptions options = state_.scanOptions;
  list->setScanOptions(options, state_.language);
  list->setUnread({}, state_.language);
  try {
    const RunTarget target{list->grid(),    sortedBy, state_.resultTable,
                           state_.language, numbers_, options};
    lastTotals_ = source_ != nullptr ? Run(host, target, *source_) : Run(host, target);
  } catch (...) {
    if (!alive.isNull()) list->setFilling(false);
    throw;
  }
  if (alive.isNull()) return;
  list->setFilling(false);
  list->setRowTotals(host.rows());
  list->setUnread(lastTotals_.unread, state_.language);
  // Only a run that went to its end is an analysis to remember.
  if (!state_.stopRequested && host.failures() == 0) {
    AnalysisRecord record =
        RecordOf(list->startDirectory(), lastTotals_, host.TakeRows(), options);
    if (!historyPath_.empty() && ReadHistoryOn(settings_)) {
      RecordAnalysis(historyPath_, record, stderr);
    }
    list->setAnalysis(std::move(record));
  }
  // A sort option chosen while the window was filled takes effect now.
  const SortOptions chosen = list->sortOptions();
  if (chosen.field != sortedBy.field || chosen.order != sortedBy.order) Resort(*list);
}

void MainWindow::OnSortOptionClicked(ListWindow& list) {
  if (list.filling()) return;
  ListWindow* target = activeListWindow();
  if (target == nullptr || target->filling()) return;
  state_.currentList = target->tag();
  Resort(*target);
}

void MainWindow::Resort(ListWindow& list) {
  Guarded(*reporter_, "fctlSortField_Click",
          [&](long&) { list.Resort(state_.resultTable, numbers_, *reporter_); });
}

void MainWindow::OnChartOptionClicked(ListWindow&, int) {
  state_.currentList = ActiveTag();
  // The chart is not redrawn: both surfaces already hold their drawing.
  if (ListWindow* list = listWindow(state_.currentList)) list->LayOutChart(*reporter_);
}

bool MainWindow::CloseListWindow(ListWindow* list) {
  if (list == nullptr || list->filling()) return false;
  QMdiSubWindow* sub = subWindowOf(list);
  UnloadListWindow(*list);
  if (state_.listWindows.At(list->tag()) == list) state_.listWindows.Set(list->tag(), nullptr);
  if (auto* fixed = qobject_cast<FixedSubWindow*>(sub)) {
    fixed->allowClose();
    fixed->close();
  }
  return true;
}

void MainWindow::UnloadListWindow(ListWindow& list) {
  Guarded(*reporter_, "ChildForm_Unload", [&](long& statement) {
    statement = 12010;
    std::optional<ColumnWidths> widths;
    if (const ListWindow* active = activeListWindow()) widths = active->columnWidths();
    IniSchreibenSpalte(settings_, *reporter_, widths);
    if (const ChartType type = list.selectedChartType(); type != ChartType::None) {
      state_.defaultChart = type;
    }
    statement = 12011;
    settings_.WritePrivateProfileString(ini::kDefaultChart.section, ini::kDefaultChart.key,
                                        std::to_string(static_cast<int>(state_.defaultChart)));
  });
}

}  // namespace dw
