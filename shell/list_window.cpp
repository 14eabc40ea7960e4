#include "shell/list_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "dialogs/pictures.h"
#include "shell/tab_chain.h"

namespace dw {

namespace {

constexpr const char* kTagProperty = "dwTag";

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
      if (checked) emit sortOptionClicked();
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

void ListWindow::setStartDirectory(const std::string& path) {
  startDirectory_ = path;
  setWindowTitle(QString::fromStdString(path));
}

bool ListWindow::listFrameVisible() const {
  return !controls_.find("FrameListe")->isHidden();
}
bool ListWindow::chartFrameVisible() const {
  return !controls_.find("FrameChart")->isHidden();
}

SortOptions ListWindow::sortOptions() const {
  SortOptions options;
  // Field and order as the selected elements give them; a group with none
  // selected keeps the defaults of a new window.
  if (sortField_->checkedId() >= 0) options.field = sortField_->checkedId();
  if (sortOrder_->checkedId() == 0) options.order = sort::kAscending;
  if (sortOrder_->checkedId() == 1) options.order = sort::kDescending;
  return options;
}

int ListWindow::selectedChartType() const {
  switch (chartType_->checkedId()) {
    case 0:
      return 1;
    case 1:
      return 2;
    default:
      return 0;
  }
}

void ListWindow::selectChartType(int chartType) {
  chartType_->button(chartType == 2 ? 1 : 0)->setChecked(true);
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

FixedSubWindow::FixedSubWindow(QWidget* content, QWidget* parent) : QMdiSubWindow(parent) {
  const QSize contentSize = content->size();
  setWidget(content);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowIcon(content->windowIcon());
  if (QVariant tag = content->property(kTagProperty); tag.isValid()) {
    setProperty(kTagProperty, tag);
  }
  // The content keeps the client area its layout table gave it.
  content->setFixedSize(contentSize);
}

void FixedSubWindow::FitFrame() {
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(sizeHint());
  setFixedSize(size());
}

void FixedSubWindow::closeEvent(QCloseEvent* event) {
  if (!closeAllowed_) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

bool FixedSubWindow::focusNextPrevChild(bool next) {
  // Stepped here, not by Qt: its Shift+Tab runs on through the frame's
  // whole focus chain into the next child window.
  if (tabOut_) {
    if (QWidget* stop = NextTabStop(this, focusWidget(), next)) {
      stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
      tabOut_(next);
    }
    return true;
  }
  return QMdiSubWindow::focusNextPrevChild(next);
}

int TagOf(const QMdiSubWindow* sub) {
  if (sub == nullptr) return kNoTag;
  if (const ListWindow* list = ListWindowOf(sub)) return list->tag();
  const QVariant tag = sub->property(kTagProperty);
  return tag.isValid() ? tag.toInt() : kNoTag;
}

ListWindow* ListWindowOf(const QMdiSubWindow* sub) {
  return sub == nullptr ? nullptr : qobject_cast<ListWindow*>(sub->widget());
}

}  // namespace dw
