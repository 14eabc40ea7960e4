// The control classes the window tables are built from. Panels, frames and
// shapes paint themselves; options, command buttons, lists and the grid are
// Qt's own widgets, set up by BuildControls.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QStyle>
#include <QWidget>

#include "dialogs/dir_list.h"
#include "dialogs/drive_list.h"
#include "view/colors.h"
#include "view/drawing_surface.h"

namespace dw {

// The font of captions, labels and the grid: a sans font that exists on the
// machine at 7.8 points.
QFont DialogFont();
// The status panels' style of the same font.
QFont StatusFont();

// A 3-D panel: a bevelled area with a caption. In progress mode it fills
// itself from the left in its flood colour and shows the percentage instead
// of the caption.
class Panel3D : public QFrame {
  Q_OBJECT

 public:
  enum class Bevel { Raised, Inset };

  explicit Panel3D(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  // What a screen reader announces while the panel shows no text.
  void setUntitledName(const QString& name);
  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }
  void setBevel(Bevel bevel);

  void setFloodColor(const QColor& color);
  QColor floodColor() const { return floodColor_; }
  // Switches the flood fill on or off; off, the panel shows its caption again.
  void setProgressMode(bool on);
  bool progressMode() const { return progress_; }
  // 0..100; values outside are clamped.
  void setFloodPercent(int percent);
  int floodPercent() const { return percent_; }

  // Where the caption is drawn; a caption that is wider than this wraps onto
  // further lines and is elided only when those do not fit either.
  QRect textRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The accessible name follows what the panel shows: its caption, or the
  // percentage in progress mode.
  void Announce();

  QString text_;
  QString untitledName_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  QColor floodColor_ = QColor(0, 0, 255);
  bool progress_ = false;
  int percent_ = 0;
};

// A 3-D frame: an etched border with a caption in its top edge. Children are
// placed relative to the frame's outer corner, caption area included.
class Frame3D : public QFrame {
  Q_OBJECT

 public:
  explicit Frame3D(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  // What a screen reader announces while the frame has no caption.
  void setUntitledName(const QString& name);
  // The space the caption may take before it is elided.
  int captionRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QString untitledName_;
};

// A rectangle shape filled with one colour (the chart legend's swatches).
class ShapeBox : public QWidget {
  Q_OBJECT

 public:
  explicit ShapeBox(QWidget* parent = nullptr);
  void setFillColor(const QColor& color);
  QColor fillColor() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = Qt::white;
};

// True when w's caption is shown whole at w's present size: options,
// command buttons, plain buttons, labels, panels and frames are measured;
// other widgets have no caption and always fit.
bool CaptionFits(const QWidget* w);

// The style the option buttons use: Qt's own with a tighter gap between the
// indicator and the caption, so that captions fit the narrow design places.
QStyle* OptionStyle();

}  // namespace dw
