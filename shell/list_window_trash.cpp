// A list window after a row's folder went to the trash: the row stays with
// nothing in it, the totals and shares follow, until the next analysis
// shows the tree as it is.
#include <algorithm>

#include "dialogs/pictures.h"
#include "engine/emptied_rows.h"
#include "engine/run.h"
#include "shell/list_window.h"

namespace dw {

void ListWindow::setRowTotals(std::vector<HistoryRow> rows) {
  rowTotals_ = std::move(rows);
  movedToTrash_.clear();
  model_->setMarkedRows(GridModel::Mark::MovedToTrash, {}, {}, {});
}

bool ListWindow::CanShowMovedToTrash(const std::string& path) const {
  if (path.empty() || path == startDirectory_ || movedToTrash(path)) return false;
  if (rowTotals_.size() + 2 != static_cast<std::size_t>(grid_.rowCount())) return false;
  return std::any_of(rowTotals_.begin(), rowTotals_.end(),
                     [&path](const HistoryRow& row) { return row.path == path; });
}

bool ListWindow::ShowMovedToTrash(const std::string& path, ResultTable& table, Language language,
                                  const NumberFormat& numbers, ErrorReporter& reporter) {
  std::unordered_set<std::string> moved = movedToTrash_;
  moved.insert(path);
  const std::optional<ListTotals> totals = EmptyRows(grid_, rowTotals_, moved, numbers);
  if (!totals) return false;
  movedToTrash_ = std::move(moved);
  model_->setMarkedRows(GridModel::Mark::MovedToTrash,
                        std::vector<std::string>(movedToTrash_.begin(), movedToTrash_.end()),
                        TrashIcon(),
                        QString::fromUtf8(Tr(language, "In den Papierkorb verschoben",
                                             "Moved to the trash")));
  setTotalsLine(TotalsLine(totals->bytes, totals->files, language, numbers));
  Resort(table, numbers, reporter);
  if (chartFrameVisible()) DrawChart(table, language, numbers, reporter);
  return true;
}

}  // namespace dw
