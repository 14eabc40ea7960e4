#include "shell/changes_window.h"

#include <QAbstractTableModel>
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
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/save_display.h"

namespace dw {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Headings on two lines, so the number columns are as narrow as their numbers.
constexpr int kColumnCount = kChangeColumns;

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

QString DateText(std::int64_t time) {
  return Q(ReportDateText(QDateTime::fromSecsSinceEpoch(time), QLocale::system()));
}

}  // namespace

// The rows as texts, made once per choice of date: a thousand rows show at
// once, where a widget per cell would take a good part of a second.
class ChangesModel : public QAbstractTableModel {
 public:
  using Row = std::array<QString, kColumnCount>;
  ChangesModel(QStringList headings, QObject* parent)
      : QAbstractTableModel(parent), headings_(std::move(headings)) {}

  void setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const Row& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      return row(index.row())[static_cast<std::size_t>(index.column())];
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return headings_[section];
    return {};
  }

 private:
  QStringList headings_;
  std::vector<Row> rows_;
};

const char* ChangesMenuText(Language language) {
  return Tr(language, "Änderungen seit ...", "Changes since ...");
}

namespace {

QString NoEarlierText(const std::string& start, Language language) {
  return Q(Tr(language, "Keine frühere Analyse von ", "No earlier analysis of ")) +
         OneLineText(DisplayText(start)) + Q(Tr(language, " gespeichert.", " is recorded."));
}

}  // namespace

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
  records_ = std::move(read.analyses);
  earlier_ = EarlierAnalyses(records_, now_);

  auto* label = NewPlainLabel(Q(Tr(language, "&Verglichen mit:", "&Compared with:")), this);
  dates_ = new QComboBox(this);
  label->setBuddy(dates_);
  dates_->setAccessibleName(Q(Tr(language, "Verglichen mit:", "Compared with:")));
  for (const AnalysisRecord* record : earlier_) {
    QString text = DateText(record->time);
    if (!SameScanOptions(record->options, now_.options)) {
      text += Q(Tr(language, " (andere Scan-Optionen)", " (other scan options)"));
    }
    dates_->addItem(text);
  }
  dates_->setEnabled(!earlier_.empty());
  dates_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

  table_ = new QTableView(this);
  table_->setObjectName("ChangesTable");
  table_->setAccessibleName(Q(Tr(language, "Änderungen", "Changes")));
  QStringList headings;
  for (int c = 0; c < kColumnCount; ++c) headings << Q(ChangeHeading(c, language));
  model_ = new ChangesModel(headings, this);
  table_->setModel(model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->setWordWrap(false);
  // The numbers always whole; a long path gives way and keeps its end.
  table_->setTextElideMode(Qt::ElideLeft);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

  notes_ = NewPlainLabel(QString(), this);
  notes_->setObjectName("ChangesNotes");
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  notes_->hide();
  totals_ = NewPlainLabel(QString(), this);
  totals_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(dates_);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(notes_);
  layout->addWidget(table_, 1);
  layout->addWidget(totals_);
  setTabOrder(dates_, table_);

  connect(dates_, &QComboBox::currentIndexChanged, this, &ChangesWindow::ShowSince);
  if (earlier_.empty()) {
    totals_->setText(NoEarlierText(now_.start, language));
  } else {
    ShowSince(DefaultEarlier(earlier_, now_));
  }
  resize(PreferredSize());
}

void ChangesWindow::FitColumns() {
  // Measured from the texts: asking the view for each cell's size hint would
  // cost more than everything else of opening the window.
  const QFontMetrics metrics = table_->fontMetrics();
  const int padding = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
  QHeaderView* header = table_->horizontalHeader();
  for (int c = 0; c < kColumnCount; ++c) {
    int width = header->sectionSizeHint(c);
    for (int r = 0; r < model_->rowCount(); ++r) {
      width = std::max(
          width, metrics.horizontalAdvance(model_->row(r)[static_cast<std::size_t>(c)]) + padding);
    }
    widths_[static_cast<std::size_t>(c)] = width;
    if (c > 0) header->resizeSection(c, width);
  }
}

QSize ChangesWindow::PreferredSize() const {
  const QHeaderView* header = table_->horizontalHeader();
  int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  for (const int column : widths_) width += column;
  const QMargins margins = layout()->contentsMargins();
  width = std::max(width, totals_->sizeHint().width()) + margins.left() + margins.right();
  // The title whole in the frame's title bar, beside its icon and buttons.
  const QFontMetrics metrics = fontMetrics();
  width = std::max(width, metrics.horizontalAdvance(windowTitle()) + 6 * metrics.height());
  const int rows = std::clamp(model_->rowCount(), 3, 12);
  const int notes =
      notes_->isHidden()
          ? 0
          : notes_->heightForWidth(width - margins.left() - margins.right()) + layout()->spacing();
  const int height = dates_->sizeHint().height() + notes + header->sizeHint().height() +
                     rows * table_->verticalHeader()->defaultSectionSize() +
                     2 * table_->frameWidth() + totals_->sizeHint().height() +
                     2 * layout()->spacing() + margins.top() + margins.bottom();
  return {width, height};
}

void ChangesWindow::ShowSince(int index) {
  if (index < 0 || index >= static_cast<int>(earlier_.size())) return;
  if (dates_->currentIndex() != index) {
    dates_->setCurrentIndex(index);  // comes back here through its signal
    return;
  }
  AnalysisRecord then = *earlier_[static_cast<std::size_t>(index)];
  PrintHistoryLines(HistoryDatabase(history_).Load(then), stderr);
  const Changes changes = CompareAnalyses(then, now_);
  std::vector<ChangesModel::Row> rows;
  rows.reserve(changes.rows.size());
  for (const ChangeRow& row : changes.rows) {
    const ChangeTexts t = TextsOf(row, language_, numbers_);
    rows.push_back({DisplayText(row.path), Q(t.filesThen), Q(t.filesNow), Q(t.megabytesThen),
                    Q(t.megabytesNow), Q(t.changeMegabytes), Q(t.changePercent)});
  }
  model_->setRows(std::move(rows));
  FitColumns();
  const QString notes = Q(Join(NotesOf(then, now_, language_).lines()));
  notes_->setText(notes);
  notes_->setAccessibleName(notes);
  notes_->setVisible(!notes.isEmpty());
  totals_->setText(Q(ChangeTotalsLine(changes.totals, language_, numbers_)));
  table_->setAccessibleDescription(totals_->text());
}

namespace {

bool ClosesTheWindow(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) ||
         (key.key() == Qt::Key_F4 && key.modifiers() == Qt::ControlModifier);
}

}  // namespace

bool ChangesWindow::event(QEvent* event) {
  // Taken as a key of this window, not as a shortcut of the main window.
  if (event->type() == QEvent::ShortcutOverride &&
      ClosesTheWindow(*static_cast<QKeyEvent*>(event))) {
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
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub != nullptr) {
    sub->close();
  } else {
    close();
  }
}

int ChangesWindow::rowCount() const {
  return model_->rowCount();
}

QStringList ChangesWindow::rowTexts(int r) const {
  QStringList texts;
  if (r < 0 || r >= model_->rowCount()) return texts;
  for (const QString& text : model_->row(r)) texts << text;
  return texts;
}

ChangesWindow* OpenChangesWindow(MainWindow& main, ListWindow& list) {
  auto* window =
      new ChangesWindow(list.analysis(), main.historyPath(), main.state().language, main.numbers());
  QMdiArea* area = main.mdiArea();
  QMdiSubWindow* sub = area->addSubWindow(window);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
  // The whole table when the area has room for it; the frame comes on top.
  const QSize want = window->PreferredSize() + (sub->size() - window->size());
  const QSize areaSize = area->viewport()->size();
  sub->resize(std::min(want.width(), areaSize.width()), std::min(want.height(), areaSize.height()));
  // Beside the list window, as far as the area allows.
  if (const QMdiSubWindow* beside = main.subWindowOf(&list)) {
    const int room = area->viewport()->width() - sub->width();
    sub->move(std::max(0, std::min(beside->geometry().right() + 1, room)), beside->y());
  }
  area->setActiveSubWindow(sub);
  return window;
}

}  // namespace dw
