// The chart side of a list window, and the Chart and List commands.
#include "shell/chart_switching.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>

#include "dialogs/controls.h"
#include "engine/grid_ops.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/run_host.h"
#include "view/chart_painter.h"

namespace dw {

namespace {

constexpr const char* kFullText = "dwFullText";

// Legend layouts in twips: entry i stands at firstTop - i * step.
struct LegendLayout {
  int swatchLeft, textLeft, firstTop, step;
};
constexpr LegendLayout kBarLegend{1620, 1920, 4260, 180};
constexpr LegendLayout kPieLegend{540, 900, 2820, -180};

// A legend text as long as it fits the room up to the chart frame's right
// edge; a long path loses its beginning, and the whole of it is the tip.
void FitLegendText(QLabel& label) {
  const QString full = label.property(kFullText).toString();
  const QWidget* frame = label.parentWidget();
  const int room = std::min(label.width(), frame->width() - label.x() - Twips(60));
  label.setText(label.fontMetrics().elidedText(full, Qt::ElideLeft, std::max(room, 0)));
  label.setToolTip(label.text() == full ? QString() : full);
}

void SetLegendEntry(const Controls& controls, int i, const LegendEntry& entry) {
  auto* swatch = controls.get<ShapeBox>("PictureLegende", i);
  auto* text = controls.get<QLabel>("Legende", i);
  swatch->setFillColor(ColorFromBgr(entry.color));
  swatch->setVisible(entry.visible);
  const QString full = QString::fromStdString(entry.text);
  text->setProperty(kFullText, full);
  // Announced whole, as the tip shows it, though the label may be cut.
  text->setAccessibleName(full);
  FitLegendText(*text);
  text->setVisible(entry.visible);
}

// Percent, largest first, in the options and in the grid. The options are
// set without their click handling: that re-sorts whichever window is
// active and nothing while this one is being filled, while this window's
// rows are the ones that must be in order now.
void SortByShare(ListWindow& list, ResultTable& table, const NumberFormat& numbers,
                 ErrorReporter& reporter) {
  {
    const QSignalBlocker quiet(list);
    list.controls().get<QAbstractButton>("fctlSortOrder", 1)->setChecked(true);
    list.controls().get<QAbstractButton>("fctlSortField", sort::kPercent)->setChecked(true);
  }
  GridToArray(table, list.grid(), numbers);
  if (ShowGrid(table, list.grid(), list.sortOptions(), numbers, reporter)) ShowGridControls(list);
}

}  // namespace

void DrawListChart(ListWindow& list, ResultTable& table, Language language,
                   const NumberFormat& numbers, ErrorReporter& reporter) {
  const Controls& controls = list.controls();
  ChartTarget target;
  target.pie = controls.get<DrawingSurface>("Picture1");
  target.bar = controls.get<DrawingSurface>("Picture2");
  target.language = language;
  target.sortByShare = [&] { SortByShare(list, table, numbers, reporter); };
  target.setLegendEntry = [&](int i, const LegendEntry& e) { SetLegendEntry(controls, i, e); };
  DrawChart(table, target, reporter);
}

void ShowChart(ListWindow& list, ErrorReporter& reporter) {
  const Controls& controls = list.controls();
  Guarded(reporter, "ShowChart", [&](long& statement) {
    // A window always has one of the two selected; should neither be, the
    // bar stands in, as for an unknown default chart type.
    const bool pie = list.selectedChartType() == 2;
    LegendLayout layout{};
    statement = 7010;
    if (!pie) {
      statement = 7020;
      controls.find("Picture1")->hide();
      statement = 7030;
      layout = kBarLegend;
      statement = 7070;
    }
    statement = 7080;
    if (pie) {
      statement = 7090;
      layout = kPieLegend;
      controls.find("Picture2")->hide();
    }
    QWidget* frame = controls.find("FrameChart");
    frame->hide();
    for (int i = 0; i < chart::kSlices; ++i) {
      const int top = Twips(layout.firstTop - i * layout.step);
      controls.find("PictureLegende", i)->move(Twips(layout.swatchLeft), top);
      auto* text = controls.get<QLabel>("Legende", i);
      text->move(Twips(layout.textLeft), top);
      FitLegendText(*text);
    }
    controls.find(pie ? "Picture1" : "Picture2")->show();
    frame->show();
  });
}

void MainWindow::ChartCommand() {
  // The buttons swap before the checks; the next activation of a list
  // window sets them right should a check stop the command.
  SetCommandEnabled("ChartButton", false);
  SetCommandVisible("ChartButton", false);
  SetCommandVisible("ListeButton", true);
  SetCommandEnabled("ListeButton", true);
  state_.currentList = ActiveTag();
  ListWindow* list = listWindow(state_.currentList);
  if (list == nullptr || CheckResources()) return;
  SetCommandVisible("ListeButton", true);
  SetCommandVisible("ChartButton", false);

  const Controls& controls = list->controls();
  controls.find("FrameListe")->hide();
  list->repaint();
  controls.find("Picture1")->hide();
  controls.find("Picture2")->hide();
  // DrawListChart reads the grid into the Result table itself.
  DrawListChart(*list, state_.resultTable, state_.language, numbers_, *reporter_);
  ShowChart(*list, *reporter_);
  controls.find("FrameChart")->show();
  controls.find("FrameOptionChart")->show();
}

void MainWindow::ListCommand() {
  SetCommandEnabled("ListeButton", false);
  SetCommandVisible("ListeButton", false);
  SetCommandVisible("ChartButton", true);
  SetCommandEnabled("ChartButton", true);
  state_.currentList = ActiveTag();
  ListWindow* list = listWindow(state_.currentList);
  if (list == nullptr) return;
  list->controls().find("FrameChart")->hide();
  list->controls().find("FrameListe")->show();
  list->controls().find("FrameOptionChart")->hide();
}

void MainWindow::OnChartOptionClicked(ListWindow&, int) {
  if (state_.suppressChartOptionClick) return;
  state_.currentList = ActiveTag();
  // The chart is not redrawn: both surfaces already hold their drawing.
  if (ListWindow* list = listWindow(state_.currentList)) ShowChart(*list, *reporter_);
}

void WindowRunHost::DrawChart(ResultTable& table) {
  const ProgramState& state = main_.state();
  DrawListChart(list_, table, state.language, main_.numbers(), main_.reporter());
}

}  // namespace dw
