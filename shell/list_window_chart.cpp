// The chart side of a list window: drawing its two charts and laying out the
// legend for the chosen chart type.
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>

#include "dialogs/controls.h"
#include "dialogs/path_text.h"
#include "engine/grid_ops.h"
#include "shell/accessibility.h"
#include "shell/list_window.h"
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
  label.setText(
      label.fontMetrics().elidedText(OneLineText(full), Qt::ElideLeft, std::max(room, 0)));
  SetPlainToolTip(label, label.text() == full ? QString() : full);
}

void SetLegendEntry(const Controls& controls, int i, const LegendEntry& entry, Language language) {
  auto* swatch = controls.get<ShapeBox>("PictureLegende", i);
  auto* text = controls.get<QLabel>("Legende", i);
  swatch->setFillColor(ColorFromBgr(entry.color));
  swatch->setVisible(entry.visible);
  const QString full = QString::fromStdString(entry.text);
  swatch->setAccessibleName(LegendColourName(language, entry.visible ? full : QString()));
  text->setProperty(kFullText, full);
  // Announced whole, as the tip shows it, though the label may be cut.
  text->setAccessibleName(full);
  FitLegendText(*text);
  text->setVisible(entry.visible);
}

}  // namespace

// The options are set without their click handling: that re-sorts whichever
// window is active and nothing while this one is being filled, while this
// window's rows are the ones that must be in order now.
void ListWindow::SortByShare(ResultTable& table, const NumberFormat& numbers,
                             ErrorReporter& reporter) {
  {
    const QSignalBlocker quiet(this);
    SelectSortOption(SortOrder::Descending);
    SelectSortOption(SortField::Percent);
  }
  Resort(table, numbers, reporter);
}

void ListWindow::DrawChart(ResultTable& table, Language language, const NumberFormat& numbers,
                           ErrorReporter& reporter) {
  ChartTarget target;
  target.pie = controls_.get<DrawingSurface>("Picture1");
  target.bar = controls_.get<DrawingSurface>("Picture2");
  target.language = language;
  target.sortByShare = [&] { SortByShare(table, numbers, reporter); };
  std::array<LegendEntry, chart::kSlices> legend;
  bool drawn = false;
  target.setLegendEntry = [&](int i, const LegendEntry& e) {
    SetLegendEntry(controls_, i, e, language);
    legend[static_cast<std::size_t>(i)] = e;
    drawn = true;
  };
  dw::DrawChart(table, target, reporter);
  // What the slices show, for a screen reader; a chart that was not drawn
  // anew keeps the words of the one still shown.
  if (drawn) {
    const QString words = QString::fromStdString(ChartDescription(legend, numbers));
    for (const char* surface : {"Picture1", "Picture2"}) {
      controls_.find(surface)->setAccessibleDescription(words);
    }
  }
}

void ListWindow::LayOutChart(ErrorReporter& reporter) {
  const Controls& controls = controls_;
  Guarded(reporter, "ShowChart", [&](long& statement) {
    // A window always has one of the two selected; should neither be, the
    // bar stands in, as for an unknown default chart type.
    const bool pie = selectedChartType() == ChartType::Pie;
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

void ListWindow::ShowChart(ResultTable& table, Language language, const NumberFormat& numbers,
                           ErrorReporter& reporter) {
  controls_.find("FrameListe")->hide();
  repaint();
  controls_.find("Picture1")->hide();
  controls_.find("Picture2")->hide();
  // DrawChart reads the grid into the table itself.
  DrawChart(table, language, numbers, reporter);
  LayOutChart(reporter);
  controls_.find("FrameChart")->show();
  controls_.find("FrameOptionChart")->show();
}

}  // namespace dw
