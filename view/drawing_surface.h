// A drawing surface with a persistent image: everything drawn goes into an
// image that the widget shows, so a drawing survives hiding, showing and
// repainting. Nothing clears the image between drawings; only clear() does.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace dw {

class DrawingSurface : public QWidget {
  Q_OBJECT

 public:
  // Light grey background.
  explicit DrawingSurface(QWidget* parent = nullptr);

  // The persistent image at the surface's current size (device pixels, with
  // the widget's pixel ratio and logical DPI, so fonts come out at the size
  // they have on screen). Paint on it, then call update().
  QImage& image();

  // Fills the whole image with the background colour, which newly exposed
  // areas after a resize get too.
  void clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Brings the image to the widget's size, keeping what was drawn.
  void fitImage();

  QImage image_;
  const QColor back_{0xC0, 0xC0, 0xC0};
};

}  // namespace dw
