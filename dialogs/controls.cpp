#include "dialogs/controls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>

namespace dw {

QFont DialogFont() {
  // Liberation Sans and Arimo have the widths of the classic sans fonts the
  // windows were laid out for; DejaVu Sans is wider (a few captions then no
  // longer fit) but nearly always there.
  static const QFont font = [] {
    const QStringList families = QFontDatabase::families();
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    for (const char* name : {"Liberation Sans", "Arimo", "DejaVu Sans"}) {
      if (families.contains(QLatin1String(name))) {
        f.setFamily(QLatin1String(name));
        break;
      }
    }
    f.setPointSizeF(7.8);
    return f;
  }();
  return font;
}

QFont StatusFont() {
  QFont f = DialogFont();
  f.setItalic(true);
  return f;
}

// ---- Panel3D ---------------------------------------------------------------

Panel3D::Panel3D(QWidget* parent) : QFrame(parent) {
  setBevel(Bevel::Raised);
  setAutoFillBackground(true);
}

void Panel3D::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  Announce();
  update();
}

void Panel3D::setUntitledName(const QString& name) {
  untitledName_ = name;
  Announce();
}

void Panel3D::Announce() {
  QString shown = text_;
  if (progress_) shown = QString::number(percent_) + QLatin1Char('%');
  setAccessibleName(shown.isEmpty() ? untitledName_ : shown);
}

void Panel3D::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Panel3D::setBevel(Bevel bevel) {
  setFrameStyle(QFrame::Panel | (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
  setLineWidth(1);
}

void Panel3D::setFloodColor(const QColor& color) {
  floodColor_ = color;
  update();
}

void Panel3D::setProgressMode(bool on) {
  progress_ = on;
  Announce();
  update();
}

void Panel3D::setFloodPercent(int percent) {
  const int clamped = std::clamp(percent, 0, 100);
  if (clamped == percent_) return;
  percent_ = clamped;
  if (progress_) {
    Announce();
    update();
  }
}

QRect Panel3D::textRect() const {
  const int margin = std::max(2, fontMetrics().averageCharWidth() / 2);
  return contentsRect().adjusted(margin, 0, -margin, 0);
}

void Panel3D::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  if (progress_) {
    const QRect inner = contentsRect();
    QRect filled = inner;
    filled.setWidth(inner.width() * percent_ / 100);
    painter.fillRect(filled, floodColor_);
    painter.drawText(inner, Qt::AlignCenter, QString::number(percent_) + QLatin1Char('%'));
    return;
  }
  if (text_.isEmpty()) return;
  const QRect r = textRect();
  const QFontMetrics fm(font());
  if (fm.horizontalAdvance(text_) <= r.width()) {
    painter.drawText(r, static_cast<int>(alignment_) | Qt::TextSingleLine, text_);
    return;
  }
  // Too long for one line: wrap, and elide the last line that fits.
  const int flags = static_cast<int>(alignment_) | Qt::TextWordWrap;
  if (fm.boundingRect(r, flags, text_).height() <= r.height()) {
    painter.drawText(r, flags, text_);
  } else {
    painter.drawText(r, static_cast<int>(alignment_) | Qt::TextSingleLine,
                     fm.elidedText(text_, Qt::ElideRight, r.width()));
  }
}

// ---- Frame3D ---------------------------------------------------------------

Frame3D::Frame3D(QWidget* parent) : QFrame(parent) {
  setAutoFillBackground(true);
}

void Frame3D::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text.isEmpty() ? untitledName_ : text);
  update();
}

void Frame3D::setUntitledName(const QString& name) {
  untitledName_ = name;
  if (text_.isEmpty()) setAccessibleName(name);
}

int Frame3D::captionRoom() const {
  // The caption starts a little in from the left edge and keeps as much
  // room on the right.
  return width() - 2 * fontMetrics().averageCharWidth() * 2;
}

void Frame3D::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics fm(font());
  const int top = text_.isEmpty() ? 0 : fm.height() / 2;
  const QRect box = rect().adjusted(0, top, -1, -1);
  // Etched line: a dark line with a light one beside it.
  const QColor dark = palette().color(QPalette::Dark);
  const QColor light = palette().color(QPalette::Light);
  painter.setPen(dark);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setPen(light);
  painter.drawRect(box.adjusted(1, 1, 0, 0));
  if (text_.isEmpty()) return;
  const int indent = fm.averageCharWidth() * 2;
  const QString shown = fm.elidedText(text_, Qt::ElideRight, captionRoom());
  const QRect caption(indent, 0, fm.horizontalAdvance(shown) + fm.averageCharWidth(), fm.height());
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// ---- ShapeBox --------------------------------------------------------------

ShapeBox::ShapeBox(QWidget* parent) : QWidget(parent) {}

void ShapeBox::setFillColor(const QColor& color) {
  fill_ = color;
  update();
}

void ShapeBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), fill_);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Caption fit ------------------------------------------------------------

namespace {
// Width and height that text needs, line by line.
QSize TextSize(const QFontMetrics& fm, const QString& text) {
  int width = 0;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  return {width, static_cast<int>(lines.size()) * fm.lineSpacing()};
}
}  // namespace

bool CaptionFits(const QWidget* w) {
  const QFontMetrics fm(w->font());
  if (const auto* option = qobject_cast<const QRadioButton*>(w)) {
    const QSize need = option->sizeHint();
    const QSize text = TextSize(fm, option->text());
    QStyleOptionButton o;
    o.initFrom(option);
    o.text = option->text();
    const QRect indicator =
        option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, option);
    return need.width() <= w->width() && text.height() <= w->height() + 2 &&
           option->rect().contains(indicator);
  }
  if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
    if (tool->text().isEmpty()) return true;
    const QSize text = TextSize(fm, tool->text());
    const int bevel = 2;
    return text.width() + 2 * bevel <= w->width() &&
           tool->iconSize().height() + text.height() + 2 * bevel <= w->height();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(w)) {
    const QSize text = TextSize(fm, button->text());
    return text.width() + 6 <= w->width() && text.height() + 4 <= w->height();
  }
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    const QSize text = TextSize(fm, label->text());
    return text.width() <= w->width() && text.height() <= w->height();
  }
  if (const auto* panel = qobject_cast<const Panel3D*>(w)) {
    // Panels wrap a long caption, so it fits when its wrapped lines do.
    const QRect r = panel->textRect();
    const QRect need =
        fm.boundingRect(r, static_cast<int>(panel->alignment()) | Qt::TextWordWrap, panel->text());
    return need.width() <= r.width() && need.height() <= r.height();
  }
  if (const auto* frame = qobject_cast<const Frame3D*>(w)) {
    return fm.horizontalAdvance(frame->text()) <= frame->captionRoom();
  }
  return true;
}

// ---- Option style ----------------------------------------------------------

namespace {
class CompactOptionStyle : public QProxyStyle {
 public:
  CompactOptionStyle() : QProxyStyle(QApplication::style()->name()) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_RadioButtonLabelSpacing) return std::max(2, base / 2);
    // Some design places are lower than today's indicators, whose lower
    // edge they would cut (by 2 device pixels at a scale of 2): the round
    // indicator shrinks to the place instead, which keeps its row. It is
    // never taller than its caption's line either, so that the options of
    // one window, in low places or in higher ones, show one size.
    if ((metric == PM_ExclusiveIndicatorHeight || metric == PM_ExclusiveIndicatorWidth) &&
        widget != nullptr && widget->height() > 0) {
      return std::min({base, widget->height(), widget->fontMetrics().height()});
    }
    return base;
  }
};
}  // namespace

QStyle* OptionStyle() {
  // Owned by the application object, so it lives as long as any widget.
  static QStyle* style = [] {
    auto* s = new CompactOptionStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

}  // namespace dw
