/*
 * Compares one analysis with an earlier one of the same start directory and shows the result as a
 * tree, a size chart and a forecast. The constructor reads the history once into records_, picks
 * the candidates into earlier_ and builds the widgets. Choosing a date runs ShowSince, which
 * compares, refills the model and selects a row; that selection in turn runs ShowSizesOf, which
 * draws the chart for the path. ShowTrend depends on no chosen date and runs once. Sizes are
 * worked out last, because they depend on the texts and on which labels are hidden.
 */
#include "shell/changes_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "base/analysis_history.h"
#include "dialogs/path_text.h"
#include "engine/growth_trend.h"
#include "engine/volumes.h"
#include "shell/changes_model.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/save_display.h"
#include "view/size_chart.h"

namespace dw {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The date follows the user's system locale, while the words around it follow the program's
// language. The time is in seconds since the epoch.
QString DateText(std::int64_t time) {
  return Q(ReportDateText(QDateTime::fromSecsSinceEpoch(time), QLocale::system()));
}

}  // namespace

const char* ChangesMenuText(Language language) {
  return Tr(language, "Änderungen seit ...", "Changes since ...");
}

namespace {

QString NoEarlierText(const std::string& start, Language language) {
  return Q(Tr(language, "Keine frühere Analyse von ", "No earlier analysis of ")) +
         OneLineText(DisplayText(start)) + Q(Tr(language, " gespeichert.", " is recorded."));
}

}  // namespace

// Returns an empty string when there is an earlier analysis to compare with, otherwise the reason
// to show. It applies the same EarlierAnalyses test as the window, so both agree on whether there
// is anything to compare.
std::string WhyNoChanges(const std::filesystem::path& history, const AnalysisRecord& now,
                         Language language) {
  const HistoryRead read = HistoryDatabase(history).Read(now.start);
  PrintHistoryLines(read.lines, stderr);
  if (!EarlierAnalyses(read.analyses, now).empty()) return {};
  return NoEarlierText(now.start, language).toStdString();
}

ChangesWindow::ChangesWindow(AnalysisRecord now, const std::filesystem::path& history,
                             Language language, NumberFormat numbers, QWidget* parent)
    : QWidget(parent),
      now_(std::move(now)),
      history_(history),
      language_(language),
      numbers_(std::move(numbers)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(
      PlainTitle(Q(Tr(language, "Änderungen in ", "Changes in ")) + DisplayText(now_.start)));
  HistoryRead read = HistoryDatabase(history).Read(now_.start);
  PrintHistoryLines(read.lines, stderr);
  // earlier_ holds pointers chosen from records_, so records_ gets its final content first and
  // must not change while the window lives. The position in earlier_ is also the position in the
  // dates_ box.
  records_ = std::move(read.analyses);
  earlier_ = EarlierAnalyses(records_, now_);

  auto* label = NewPlainLabel(Q(Tr(language, "&Verglichen mit:", "&Compared with:")), this);
  dates_ = new QComboBox(this);
  label->setBuddy(dates_);
  dates_->setAccessibleName(Q(Tr(language, "Verglichen mit:", "Compared with:")));
  for (const AnalysisRecord* record : earlier_) {
    QString text = DateText(record->time);
    // Such an analysis can still be chosen, but its differences may come from the options rather
    // than from growth, so the entry says so.
    if (!SameScanOptions(record->options, now_.options)) {
      text += Q(Tr(language, " (andere Scan-Optionen)", " (other scan options)"));
    }
    dates_->addItem(text);
  }
  dates_->setEnabled(!earlier_.empty());
  dates_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  table_ = new QTreeView(this);
  table_->setObjectName("ChangesTable");
  table_->setAccessibleName(Q(Tr(language, "Änderungen", "Changes")));
  QStringList headings;
  for (int c = 0; c < kChangeColumns; ++c) headings << Q(ChangeHeading(c, language));
  model_ = new ChangesModel(headings, this);
  table_->setModel(model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setUniformRowHeights(true);
  table_->setWordWrap(false);
  // The numbers always whole; a long path gives way and keeps its end.
  table_->setTextElideMode(Qt::ElideLeft);
  table_->header()->setStretchLastSection(false);
  // The path column takes whatever width the number columns leave over, so FitColumns sets only
  // the sizes of the others.
  table_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->header()->setDefaultAlignment(Qt::AlignCenter);

  notes_ = NewPlainLabel(QString(), this);
  notes_->setObjectName("ChangesNotes");
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  notes_->hide();
  totals_ = NewPlainLabel(QString(), this);
  totals_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  chart_ = new SizeChart(this);
  chart_->setObjectName("ChangesChart");
  trend_ = NewPlainLabel(QString(), this);
  trend_->setObjectName("ChangesTrend");
  trend_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  trend_->hide();
  // setModel gives the view a new selection model, so this connection has to come after it. The
  // chart exists by now, since the handler writes to it.
  connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { ShowSizesOf(current); });

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(dates_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(notes_);
  layout->addWidget(table_, 1);
  layout->addWidget(chart_);
  layout->addWidget(totals_);
  layout->addWidget(trend_);
  setTabOrder(dates_, table_);

  // Connected only after the box is filled: adding the first item already makes it current, and
  // that would start a comparison too early.
  connect(dates_, &QComboBox::currentIndexChanged, this, &ChangesWindow::ShowSince);
  if (earlier_.empty()) {
    totals_->setText(NoEarlierText(now_.start, language));
  } else {
    ShowSince(DefaultEarlier(earlier_, now_));
  }
  ShowTrend();
  resize(PreferredSize());
}

void ChangesWindow::FitColumns() {
  // Measured from the texts: asking the view for each cell's size hint would
  // cost more than everything else of opening the window.
  const QFontMetrics metrics = table_->fontMetrics();
  // Room on both sides of a text, as the style's focus margin asks, and a little more. A margin of
  // 2 gives 2 * 3 + 4 = 10 pixels.
  const int padding = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
  QHeaderView* header = table_->header();
  for (int c = 0; c < kChangeColumns; ++c) {
    // Starting from the heading's own width keeps the heading readable above short texts.
    int width = header->sectionSizeHint(c);
    const std::vector<ChangesModel::Texts>& all = model_->allTexts();
    for (std::size_t n = 0; n < all.size(); ++n) {
      // A folder's name stands in from its row's by a step a level.
      const int indent =
          c == 0 && model_->hasFolders() ? (model_->depthOf(n) + 1) * table_->indentation() : 0;
      width = std::max(
          width, metrics.horizontalAdvance(all[n][static_cast<std::size_t>(c)]) + padding + indent);
    }
    // Column 0 is remembered too, although it is not resized here: PreferredSize adds up these
    // widths to find a window in which the longest path fits.
    widths_[static_cast<std::size_t>(c)] = width;
    if (c > 0) header->resizeSection(c, width);
  }
}

QSize ChangesWindow::PreferredSize() const {
  const QHeaderView* header = table_->header();
  int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (const int column : widths_) width += column;
  const QMargins margins = layout()->contentsMargins();
  width = std::max(width, totals_->sizeHint().width()) + margins.left() + margins.right();
  // The title whole in the frame's title bar, beside its icon and buttons.
  const QFontMetrics metrics = fontMetrics();
  width = std::max(width, metrics.horizontalAdvance(windowTitle()) + 6 * metrics.height());
  int shown = 0;
  // Walks the lines as the view has them opened, so folders inside a closed row do not count. The
  // result is held between 3 and 12: 2 lines still get room for 3, and 40 lines scroll within 12.
  for (QModelIndex at = model_->index(0, 0); at.isValid(); at = table_->indexBelow(at)) ++shown;
  const int rows = std::clamp(shown, 3, 12);
  const int rowHeight = std::max(table_->fontMetrics().height() + 6, table_->sizeHintForRow(0));
  // The notes wrap, so their height can be asked only once the width is settled. isHidden is used
  // because isVisible is false for every child until the window itself is shown.
  const int notes =
      notes_->isHidden()
          ? 0
          : notes_->heightForWidth(width - margins.left() - margins.right()) + layout()->spacing();
  // The date line, table, chart and totals are always there and have 3 gaps between them; the
  // notes and the trend bring their own gap when they are shown.
  const int height = dates_->sizeHint().height() + notes + header->sizeHint().height() +
                     rows * rowHeight + 2 * table_->frameWidth() + totals_->sizeHint().height() +
                     chart_->sizeHint().height() +
                     (trend_->isHidden() ? 0 : trend_->sizeHint().height() + layout()->spacing()) +
                     3 * layout()->spacing() + margins.top() + margins.bottom();
  return {width, height};
}

void ChangesWindow::ShowSince(int index) {
  // The box reports -1 when it has no current entry.
  if (index < 0 || index >= static_cast<int>(earlier_.size())) return;
  // Called directly with another index, this first moves the box, whose signal runs the
  // comparison. When the box already stands there, no signal would come, so the work is done
  // below.
  if (dates_->currentIndex() != index) {
    dates_->setCurrentIndex(index);  // comes back here through its signal
    return;
  }
  // Load gets a copy, so the entry in records_ stays as the history first returned it, and the
  // loaded details go when this call ends.
  AnalysisRecord then = *earlier_[static_cast<std::size_t>(index)];
  PrintHistoryLines(HistoryDatabase(history_).Load(then), stderr);
  const Changes changes = CompareAnalyses(then, now_);
  model_->Show(changes, language_, numbers_);
  // Without folders below the rows, a plain list as ever.
  table_->setRootIsDecorated(model_->hasFolders());
  // Opened down to the folders where it grew, the largest one chosen.
  const std::vector<const ChangeRow*> grew = WhereItGrew(changes);
  // Starts at the parent and climbs to the top row, so the folder that grew becomes visible
  // without being opened itself. A path with no place in the tree gives an invalid index, and the
  // loop does nothing.
  for (const ChangeRow* row : grew) {
    for (QModelIndex at = model_->parent(model_->indexOf(row->path)); at.isValid();
         at = model_->parent(at)) {
      table_->expand(at);
    }
  }
  const QModelIndex first =
      grew.empty() ? model_->index(0, 0) : model_->indexOf(grew.front()->path);
  if (first.isValid()) table_->setCurrentIndex(first);
  // Needs the new texts and depths, so it follows model_->Show.
  FitColumns();
  std::vector<std::string> lines = NotesOf(then, now_, language_).lines();
  if (const std::string below = BelowLimitNote(changes, language_, numbers_); !below.empty()) {
    lines.push_back(below);
  }
  const QString notes = Q(Join(lines));
  notes_->setText(notes);
  notes_->setAccessibleName(notes);
  notes_->setVisible(!notes.isEmpty());
  totals_->setText(Q(ChangeTotalsLine(changes.totals, language_, numbers_)));
  table_->setAccessibleDescription(totals_->text());
}

namespace {

// The bytes of path in record: a row's, else a kept folder's.
std::optional<std::int64_t> BytesOf(const AnalysisRecord& record, const std::string& path) {
  // Rows are searched before folders, so a row wins where both lists have the path. No value means
  // the analysis kept no size for it, which is different from a size of 0.
  for (const std::vector<HistoryRow>* list : {&record.rows, &record.folders}) {
    for (const HistoryRow& row : *list) {
      if (row.path == path) return row.bytes;
    }
  }
  return std::nullopt;
}

}  // namespace

// Runs whenever the current line of the table changes. An invalid index gives an empty path, which
// empties the chart and its accessible texts.
void ChangesWindow::ShowSizesOf(const QModelIndex& index) {
  const std::string path = model_->pathOf(index);
  std::vector<SizeChartPoint> points;
  if (!path.empty()) {
    std::vector<std::string> lines;
    for (const HistoryDatabase::Size& size :
         HistoryDatabase(history_).Sizes(now_.start, path, lines)) {
      points.push_back({size.time, size.bytes});
    }
    PrintHistoryLines(lines, stderr);
    // An analysis that was not recorded is shown all the same.
    if (now_.id == 0) points.push_back({now_.time, BytesOf(now_, path)});
  }
  chart_->SetPoints(points, numbers_);
  chart_->setAccessibleName(path.empty() ? QString()
                                         : Q(Tr(language_, "Größe von ", "Size of ")) +
                                               OneLineText(DisplayText(path)) +
                                               Q(Tr(language_, " über die Zeit", " over time")));
  // What the chart shows, for a screen reader: from the first size to the last.
  QString summary;
  const auto first = std::find_if(points.begin(), points.end(),
                                  [](const SizeChartPoint& p) { return p.bytes.has_value(); });
  const auto last = std::find_if(points.rbegin(), points.rend(),
                                 [](const SizeChartPoint& p) { return p.bytes.has_value(); });
  // With one known size, first and last are the same point; if a first exists, so does a last. The
  // count covers points without a size too: unknown, 100 MB, 120 MB reads "From 100 to 120" with
  // "3 analyses".
  if (first != points.end()) {
    summary = Q(Tr(language_, "Von ", "From ")) + Q(FormatMegabytes(*first->bytes, numbers_)) +
              Q(Tr(language_, " MB am ", " MB on ")) + DateText(first->time) +
              Q(Tr(language_, " auf ", " to ")) + Q(FormatMegabytes(*last->bytes, numbers_)) +
              Q(Tr(language_, " MB am ", " MB on ")) + DateText(last->time) + ", " +
              QString::number(points.size()) + Q(Tr(language_, " Analysen", " analyses"));
  }
  chart_->setAccessibleDescription(summary);
}

void ChangesWindow::ShowTrend() {
  std::vector<SizeAt> sizes;
  for (const AnalysisRecord& record : records_) {
    // The shown analysis is left out here and added once after the loop, so it is the last point
    // whether it was recorded or not. Later analyses do not belong to the trend that led up to it.
    if (record.id == now_.id || record.time > now_.time) continue;
    // Totals taken under other scan options could jump without any growth and would bend the
    // forecast.
    if (SameScanOptions(record.options, now_.options)) sizes.push_back({record.time, record.bytes});
  }
  sizes.push_back({now_.time, now_.bytes});
  VolumeSpace space;
  // Without the volume's free space there is nothing to count down to, so a failed read hides the
  // line just as a missing forecast does. The free space is today's, even when now_ is an older
  // analysis.
  const std::optional<double> days =
      ReadSpace(now_.start, space) == 0
          ? DaysUntilFull(sizes, static_cast<std::int64_t>(space.free))
          : std::nullopt;
  trend_->setText(days ? Q(FullInText(*days, language_)) : QString());
  trend_->setVisible(days.has_value());
}

namespace {

// Escape counts only without modifiers, and F4 only with Ctrl alone. event and keyPressEvent share
// this test, so the keys claimed in the first are the ones handled in the second.
bool ClosesTheWindow(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) ||
         (key.key() == Qt::Key_F4 && key.modifiers() == Qt::ControlModifier);
}

}  // namespace

bool ChangesWindow::event(QEvent* event) {
  // Taken as a key of this window, not as a shortcut of the main window.
  if (event->type() == QEvent::ShortcutOverride &&
      ClosesTheWindow(*static_cast<QKeyEvent*>(event))) {
    // Accepting the override makes Qt deliver the key as an ordinary key press, which then arrives
    // in keyPressEvent.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void ChangesWindow::keyPressEvent(QKeyEvent* event) {
  if (!ClosesTheWindow(*event)) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Inside the main window the parent is the frame around this widget. Closing the frame closes
  // the widget with it; without a frame the widget closes itself.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub != nullptr) {
    sub->close();
  } else {
    close();
  }
}

// Counts the top rows only, not the folders below them; rowTexts takes its row number from the
// same range.
int ChangesWindow::rowCount() const {
  return model_->rowCount();
}

QStringList ChangesWindow::rowTexts(int r) const {
  return textsOf(model_->index(r, 0));
}

QStringList ChangesWindow::textsOf(const QModelIndex& index) const {
  QStringList texts;
  if (!index.isValid()) return texts;
  for (const QString& text : model_->texts(index)) texts << text;
  return texts;
}

QModelIndex ChangesWindow::indexOf(const std::string& path) const {
  return model_->indexOf(path);
}

std::string ChangesWindow::currentPath() const {
  return model_->pathOf(table_->currentIndex());
}

// The sub-window takes over the new window, and both are deleted on closing, so the returned
// pointer must not be used after that.
ChangesWindow* OpenChangesWindow(MainWindow& main, ListWindow& list) {
  auto* window =
      new ChangesWindow(list.analysis(), main.historyPath(), main.state().language, main.numbers());
  QMdiArea* area = main.mdiArea();
  QMdiSubWindow* sub = area->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Shown before it is measured, because the difference between the outer and inner size below is
  // taken as the thickness of the frame.
  sub->show();
  // The whole table when the area has room for it; the frame comes on top.
  const QSize want = window->PreferredSize() + (sub->size() - window->size());
  const QSize areaSize = area->viewport()->size();
  sub->resize(std::min(want.width(), areaSize.width()), std::min(want.height(), areaSize.height()));
  // Beside the list window, as far as the area allows.
  if (const QMdiSubWindow* beside = main.subWindowOf(&list)) {
    // The largest left edge at which the whole frame still fits. In an area 1,000 wide with a
    // frame of 600 this is 400, so beside a list window ending at 499 it goes to 400, not 500, and
    // overlaps. A negative room becomes 0.
    const int room = area->viewport()->width() - sub->width();
    sub->move(std::max(0, std::min(beside->geometry().right() + 1, room)), beside->y());
  }
  area->setActiveSubWindow(sub);
  return window;
}

}  // namespace dw
