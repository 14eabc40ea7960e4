#include "shell/list_window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "dialogs/controls.h"
#include "dialogs/path_text.h"
#include "dialogs/pictures.h"
#include "shell/row_actions.h"
#include "view/grid_delegate.h"

namespace dw {

namespace {

QButtonGroup* GroupOf(const Controls& controls, const char* name, int count, QObject* owner) {
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  for (int i = 0; i < count; ++i) group->addButton(controls.get<QAbstractButton>(name, i), i);
  return group;
}

}  // namespace

ListWindow::ListWindow(int slot, QWidget* parent) : QWidget(parent), slot_(slot) {
  controls_ = BuildControls(ListWindowLayout(), this);
  setWindowIcon(ListWindowIcon());

  gridView_ = controls_.get<QTableView>("Grid1");
  model_ = new GridModel(grid_, this);
  gridView_->setModel(model_);
  gridView_->setItemDelegate(new GridDelegate(gridView_));
  gridView_->verticalHeader()->hide();
  // One line of text per row, as a grid shows it.
  const int rowHeight = gridView_->fontMetrics().height() + 4;
  gridView_->verticalHeader()->setMinimumSectionSize(rowHeight);
  gridView_->verticalHeader()->setDefaultSectionSize(rowHeight);
  gridView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  gridView_->horizontalHeader()->setStretchLastSection(false);
  gridView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridView_->setWordWrap(false);
  // Arrow keys move between cells; Tab goes on to the sort options.
  gridView_->setTabKeyNavigation(false);

  sortField_ = GroupOf(controls_, "fctlSortField", 4, this);
  sortOrder_ = GroupOf(controls_, "fctlSortOrder", 2, this);
  chartType_ = GroupOf(controls_, "OptionChart", 2, this);
  // Selecting an option, by a click or by the program, runs its handler, as
  // the option groups of the list window always did.
  for (QButtonGroup* group : {sortField_, sortOrder_}) {
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
      if (!checked) return;
      ShowSortIndicator();  // also when the chart selects its sort quietly
      emit sortOptionClicked();
    });
  }
  connect(chartType_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit chartOptionClicked(id);
  });

  for (const char* frame : {"FrameListe", "FrameChart"}) {
    QWidget* w = controls_.find(frame);
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

ListWindow::~ListWindow() {
  // The row actions filter the grid's events and call into this window: they
  // end first, not while the widgets below are destroyed after this window.
  delete RowActions::Of(*this);
}

void ListWindow::setStartDirectory(const std::string& path) {
  startDirectory_ = path;
  setWindowTitle(PlainTitle(DisplayText(path)));
  // The window is announced by what its title shows.
  setAccessibleName(DisplayText(path));
}

bool ListWindow::listFrameVisible() const {
  return !controls_.find("FrameListe")->isHidden();
}
bool ListWindow::chartFrameVisible() const {
  return !controls_.find("FrameChart")->isHidden();
}

void ListWindow::ShowEmpty() {
  controls_.find("FrameChart")->hide();
  controls_.find("FrameListe")->show();
  gridView_->hide();
  controls_.find("Frame1")->hide();
  controls_.find("fctlSortOrder", 0)->hide();
  controls_.find("fctlSortOrder", 1)->hide();
}

void ListWindow::ShowList() {
  controls_.find("FrameChart")->hide();
  controls_.find("FrameListe")->show();
  controls_.find("FrameOptionChart")->hide();
}

void ListWindow::HideGrid() {
  gridView_->hide();
  repaint();
}

void ListWindow::ShowGridControls() {
  gridView_->show();
  controls_.find("Frame1")->show();
  controls_.find("fctlSortOrder", 0)->show();
  controls_.find("fctlSortOrder", 1)->show();
}

void ListWindow::setTotalsLine(const std::string& totals) {
  totalsLine_ = totals;
  const QString text = QString::fromStdString(totals);
  controls_.get<Frame3D>("FrameChart")->setText(text);
  controls_.get<Frame3D>("FrameListe")->setText(text);
}

SortOptions ListWindow::sortOptions() const {
  SortOptions options;
  // Field and order as the selected elements give them; a group with none
  // selected keeps the defaults of a new window.
  if (sortField_->checkedId() >= 0) options.field = static_cast<SortField>(sortField_->checkedId());
  if (sortOrder_->checkedId() == 0) options.order = SortOrder::Ascending;
  if (sortOrder_->checkedId() == 1) options.order = SortOrder::Descending;
  return options;
}

void ListWindow::ShowSortIndicator() {
  QHeaderView* header = gridView_->horizontalHeader();
  if (!header->isSortIndicatorShown()) return;
  const SortOptions sort = sortOptions();
  header->setSortIndicator(static_cast<int>(sort.field), sort.order == SortOrder::Ascending
                                                             ? Qt::AscendingOrder
                                                             : Qt::DescendingOrder);
}

void ListWindow::Resort(ResultTable& table, const NumberFormat& numbers,
                        ErrorReporter& reporter) {
  GridToArray(table, grid_, numbers);
  if (ShowGrid(table, grid_, sortOptions(), numbers, reporter)) ShowGridControls();
}

void ListWindow::SelectSortOption(SortField field) {
  sortField_->button(static_cast<int>(field))->setChecked(true);
}

void ListWindow::SelectSortOption(SortOrder order) {
  sortOrder_->button(order == SortOrder::Ascending ? 0 : 1)->setChecked(true);
}

ChartType ListWindow::selectedChartType() const {
  switch (chartType_->checkedId()) {
    case 0:
      return ChartType::Bar;
    case 1:
      return ChartType::Pie;
    default:
      return ChartType::None;
  }
}

void ListWindow::selectChartType(ChartType chartType) {
  chartType_->button(chartType == ChartType::Pie ? 1 : 0)->setChecked(true);
}

void ListWindow::setColumnWidths(const ColumnWidths& twips) {
  QHeaderView* header = gridView_->horizontalHeader();
  for (int c = 0; c < GridStore::kColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    appliedTwips_[i] = twips[i];
    appliedPixels_[i] = std::max(0, Twips(twips[i]));
    header->resizeSection(c, appliedPixels_[i]);
  }
}

ColumnWidths ListWindow::columnWidths() const {
  const QHeaderView* header = gridView_->horizontalHeader();
  const double twipsPerPixel = 1440.0 / std::max(1, logicalDpiX());
  ColumnWidths twips{};
  for (int c = 0; c < GridStore::kColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    const int pixels = header->sectionSize(c);
    twips[i] = pixels == appliedPixels_[i] ? appliedTwips_[i]
                                           : static_cast<int>(std::lround(pixels * twipsPerPixel));
  }
  return twips;
}

void ListWindow::WidenNumberColumns() {
  // Stored widths come from another font or screen and may cut a count to
  // "11…"; a number that cannot be read is worth a wider column.
  QHeaderView* header = gridView_->horizontalHeader();
  const QAbstractItemView* view = gridView_;
  for (int c = 1; c < GridStore::kColumns; ++c) {
    const int needed = std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
    if (header->sectionSize(c) < needed) header->resizeSection(c, needed);
  }
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    emit framesHovered();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace dw
