// The changes of a list window's start directory since an earlier analysis
// ("Changes since ..." in a row's context menu): every row now and then with
// its files and megabytes, the change in megabytes and in percent, new, gone
// and excluded rows marked, largest growth first, as a tree that opens to
// the folders below each row that the analyses kept (at first down to the
// folders where it grew), and a totals line of the change. Below the tree,
// the size of the chosen row or folder over every recorded analysis as a
// small chart, and how soon the file system is full at the rate the tree
// grew. The analyses of the start directory are read when the window
// opens; the list of dates picks the earlier one (the last one made with
// the same scan options at first).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTreeView>
#include <QWidget>
#include <array>
#include <filesystem>

#include "engine/changes.h"
#include "engine/history.h"
#include "engine/language.h"
#include "engine/number_format.h"

namespace dw {

class ListWindow;
class MainWindow;
class ChangesModel;
class SizeChart;

class ChangesWindow : public QWidget {
  Q_OBJECT

 public:
  // now: the list window's last completed analysis. A damaged history is
  // one line on standard error; what could be read is shown.
  ChangesWindow(AnalysisRecord now, const std::filesystem::path& history, Language language,
                NumberFormat numbers, QWidget* parent = nullptr);

  // The earlier analyses of the start directory, latest first.
  const std::vector<const AnalysisRecord*>& earlier() const { return earlier_; }
  // Shows the changes since earlier()[index], as choosing its date does.
  void ShowSince(int index);

  QComboBox* dates() const { return dates_; }
  QTreeView* table() const { return table_; }
  QLabel* totals() const { return totals_; }
  // The scan options of the analysis, how the earlier one's differed, and
  // which of the two is incomplete; hidden when there is none of these.
  QLabel* notes() const { return notes_; }
  // The chosen row's or folder's size over the analyses.
  SizeChart* chart() const { return chart_; }
  // "At this rate the file system is full in about N days"; hidden with
  // fewer than three analyses of the last 30 days or without growth.
  QLabel* trend() const { return trend_; }
  // The rows at the top of the tree, and the texts of row r, column by
  // column.
  int rowCount() const;
  QStringList rowTexts(int r) const;
  // The texts of any row or folder, and the index of a path ("" invalid).
  QStringList textsOf(const QModelIndex& index) const;
  QModelIndex indexOf(const std::string& path) const;
  // The path of the row or folder chosen in the tree.
  std::string currentPath() const;
  // Wide enough for every column, tall enough for a dozen rows.
  QSize PreferredSize() const;

 protected:
  // Esc and Ctrl+F4 close the window (before the main window's Esc, which
  // stops an analysis, can take them).
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Each number column as wide as its widest text; the path column takes
  // what is left.
  void FitColumns();
  // The chart of the row or folder at index.
  void ShowSizesOf(const QModelIndex& index);
  // The line of the trend, from the analyses made with now's options.
  void ShowTrend();

  AnalysisRecord now_;
  std::filesystem::path history_;
  std::vector<AnalysisRecord> records_;
  std::vector<const AnalysisRecord*> earlier_;
  Language language_;
  NumberFormat numbers_;
  QComboBox* dates_ = nullptr;
  QTreeView* table_ = nullptr;
  ChangesModel* model_ = nullptr;
  QLabel* notes_ = nullptr;
  QLabel* totals_ = nullptr;
  SizeChart* chart_ = nullptr;
  QLabel* trend_ = nullptr;
  std::array<int, 7> widths_{};
};

// Opens the changes of list's last analysis in a new child window of main,
// beside the list window, and makes it the active one.
ChangesWindow* OpenChangesWindow(MainWindow& main, ListWindow& list);

// "Änderungen seit ..." / "Changes since ...": the context menu's item.
const char* ChangesMenuText(Language language);

// Why the changes of now cannot be shown: "Keine frühere Analyse von X
// gespeichert" / "No earlier analysis of X is recorded"; "" when one is.
std::string WhyNoChanges(const std::filesystem::path& history, const AnalysisRecord& now,
                         Language language);

}  // namespace dw
