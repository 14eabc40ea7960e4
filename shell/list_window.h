// A list window (Form1): one analysis as a grid with sort options, or as a
// chart. It lives in an MDI child without close box, minimise or resize; it
// closes only through the main window (Close command, program end).
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/settings.h"
#include "dialogs/layout.h"
#include "engine/grid_ops.h"
#include "engine/grid_store.h"
#include "engine/history.h"
#include "engine/scan_options.h"
#include "engine/unread.h"
#include "shell/chart_type.h"
#include "view/grid_model.h"

namespace dw {

class ListWindow : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its layout table in the design state (chart frame
  // shown, list frame hidden); tag = slot.
  explicit ListWindow(int slot, QWidget* parent = nullptr);
  ~ListWindow() override;

  int tag() const { return slot_; }
  const Controls& controls() const { return controls_; }
  GridStore& grid() { return grid_; }
  const GridStore& grid() const { return grid_; }
  QTableView* gridView() const { return gridView_; }

  // The start directory of the last analysis, as bytes (the title shows it
  // with replacement characters where it is not UTF-8).
  const std::string& startDirectory() const { return startDirectory_; }
  void setStartDirectory(const std::string& path);

  bool listFrameVisible() const;
  bool chartFrameVisible() const;

  // The window's views. ShowEmpty: the list frame of a window without an
  // analysis (no grid, no sort options). ShowList: the list frame, as the
  // List command shows it. ShowChart: the Chart command's view: the list
  // frame hidden, both charts drawn (DrawChart) and the selected one laid
  // out (LayOutChart), with the chart options.
  void ShowEmpty();
  void ShowList();
  void ShowChart(ResultTable& table, Language language, const NumberFormat& numbers,
                 ErrorReporter& reporter);
  // The grid is hidden while an analysis fills it; then it is shown with
  // its sort options.
  void HideGrid();
  void ShowGridControls();
  // Sorts the grid's rows by the chosen options through `table` and shows
  // the grid controls again when that worked.
  void Resort(ResultTable& table, const NumberFormat& numbers, ErrorReporter& reporter);

  // The totals line of the last analysis ("" before the first), the caption
  // of both frames and the last line of a saved block.
  const std::string& totalsLine() const { return totalsLine_; }
  void setTotalsLine(const std::string& totals);

  // Draws the pie and the stacked bar of the analysis and fills in the
  // legend. First selects "descending" and "percent" and re-sorts by them,
  // so the slices are the largest directories and the list stays sorted that
  // way; table receives the sorted rows. Failures are reported as
  // "DrawChart". Leaves the legend's place and the shown surface as they are.
  void DrawChart(ResultTable& table, Language language, const NumberFormat& numbers,
                 ErrorReporter& reporter);
  // Shows the surface of the selected chart type and moves the legend beside
  // the bar (entry 0 lowest) or under the pie (entry 0 highest), with the
  // chart frame hidden meanwhile. Failures are reported as "ShowChart" with
  // steps 7010..7090.
  void LayOutChart(ErrorReporter& reporter);

  // The sort choice of the option groups.
  SortOptions sortOptions() const;
  // Once the grid's headings show a sort indicator (after a heading was
  // clicked), it follows the sort options; before, nothing.
  void ShowSortIndicator();
  // Selects a sort option as a click on it does, so its handler runs.
  void SelectSortOption(SortField field);
  void SelectSortOption(SortOrder order);
  // Bar when OptionChart(0) (stacked bar) is selected, Pie for
  // OptionChart(1), None when neither is.
  ChartType selectedChartType() const;
  // OptionChart(0) for Bar and any other value, OptionChart(1) for Pie; the
  // other option is cleared.
  void selectChartType(ChartType chartType);

  // Applies widths in twips to the grid's four columns.
  void setColumnWidths(const ColumnWidths& twips);
  // The grid's widths in twips. A column the user left alone gives back the
  // exact width applied, so storing it does not drift by rounding.
  ColumnWidths columnWidths() const;
  // Widens each number column that is too narrow for its heading or one of
  // its texts; never narrows one, and leaves the path column alone.
  void WidenNumberColumns();

  // The scan options in force for the window's analysis, said in a line
  // under the grid (all off: no line, the grid as tall as ever).
  const ScanOptions& scanOptions() const { return scanOptions_; }
  void setScanOptions(const ScanOptions& options, Language language);
  // What the window's analysis could not read: said in a line under the
  // grid (its tip names the first folders), and the rows it lies in marked
  // with an icon in their name cell (nothing unread: no line, no marks).
  const Unread& unread() const { return unread_; }
  void setUnread(const Unread& unread, Language language);
  // The start directory, totals and rows with exact bytes of the last
  // completed analysis; an empty start before one and after a stopped run.
  const AnalysisRecord& analysis() const { return analysis_; }
  void setAnalysis(AnalysisRecord analysis) { analysis_ = std::move(analysis); }

  // Each data row's exact files and bytes of the window's last analysis
  // (a stopped one too), in the scan's order. Setting them forgets which
  // folders went to the trash.
  const std::vector<HistoryRow>& rowTotals() const { return rowTotals_; }
  void setRowTotals(std::vector<HistoryRow> rows);
  // Whether the folder of the row showing path was moved to the trash since
  // the analysis.
  bool movedToTrash(const std::string& path) const { return movedToTrash_.count(path) > 0; }
  // Whether the row showing path can be emptied so: one of a subdirectory,
  // not yet in the trash, and the rows those of the analysis.
  bool CanShowMovedToTrash(const std::string& path) const;
  // The folder of the row showing path is in the trash now: the row shows 0
  // files and 0.00 MB with a mark ("moved to trash"), the totals line and
  // every share follow, the list is sorted again by its options and a chart
  // shown is drawn again. False, with nothing changed, when the rows are not
  // those of the analysis (nothing to take the folder out of).
  bool ShowMovedToTrash(const std::string& path, ResultTable& table, Language language,
                        const NumberFormat& numbers, ErrorReporter& reporter);

  // True while an analysis fills this window: it cannot be re-sorted or
  // closed meanwhile.
  bool filling() const { return filling_; }
  void setFilling(bool on) { filling_ = on; }

 signals:
  // An option of fctlSortField or fctlSortOrder became selected.
  void sortOptionClicked();
  // OptionChart(index) became selected.
  void chartOptionClicked(int index);
  // The mouse moves over the list frame or the chart frame.
  void framesHovered();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Percent, largest first, in the options and in the grid.
  void SortByShare(ResultTable& table, const NumberFormat& numbers, ErrorReporter& reporter);

  int slot_;
  Controls controls_;
  GridStore grid_;
  GridModel* model_ = nullptr;
  QTableView* gridView_ = nullptr;
  QButtonGroup* sortField_ = nullptr;
  QButtonGroup* sortOrder_ = nullptr;
  QButtonGroup* chartType_ = nullptr;
  ColumnWidths appliedTwips_{};
  std::array<int, 4> appliedPixels_{};
  std::string startDirectory_;
  std::string totalsLine_;
  // Shows, updates or hides one of the lines under the grid (line "": hidden).
  void SetNote(QLabel*& note, const char* name, const QString& line, const QString& details);
  // Places the shown lines at the grid's foot and the grid above them.
  void LayOutNotes();

  ScanOptions scanOptions_;
  Unread unread_;
  QLabel* optionsNote_ = nullptr;
  QLabel* unreadNote_ = nullptr;
  QRect gridDesign_;  // the grid's place without the notes
  AnalysisRecord analysis_;
  std::vector<HistoryRow> rowTotals_;
  std::unordered_set<std::string> movedToTrash_;
  bool filling_ = false;
};

}  // namespace dw
