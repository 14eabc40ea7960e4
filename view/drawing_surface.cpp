/*
 * Keeps the drawing in an image that paintEvent merely copies to the screen. Every path to the
 * image goes through fitImage first, so its size and pixel ratio match the widget before it is
 * used.
 */
#include "view/drawing_surface.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace dw {

DrawingSurface::DrawingSurface(QWidget* parent) : QWidget(parent) {
  // The image covers every pixel, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& DrawingSurface::image() {
  fitImage();
  return image_;
}

void DrawingSurface::clear() {
  fitImage();
  image_.fill(back_);
  update();
}

void DrawingSurface::fitImage() {
  const qreal ratio = devicePixelRatioF();
  // At least one pixel each way, since a QImage of zero size is null and could not be painted on.
  const QSize pixels(std::max(1, static_cast<int>(std::lround(width() * ratio))),
                     std::max(1, static_cast<int>(std::lround(height() * ratio))));
  if (image_.size() == pixels && qFuzzyCompare(image_.devicePixelRatio(), ratio)) return;

  QImage fresh(pixels, QImage::Format_RGB32);
  fresh.setDevicePixelRatio(ratio);
  const int dotsPerMeter = static_cast<int>(std::lround(logicalDpiX() / 0.0254));
  fresh.setDotsPerMeterX(dotsPerMeter);
  fresh.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
  fresh.fill(back_);
  if (!image_.isNull()) {
    QPainter painter(&fresh);
    // The old drawing stays unscaled at the top left; what a smaller size cuts off is lost.
    painter.drawImage(QPointF(0, 0), image_);
  }
  image_ = std::move(fresh);
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
  fitImage();
  QPainter painter(this);
  // The source rectangle is in image pixels: at ratio 2, a point at (10, 5) reads from (20, 10).
  painter.drawImage(event->rect(), image_,
                    QRectF(event->rect().topLeft() * image_.devicePixelRatio(),
                           event->rect().size() * image_.devicePixelRatio()));
}

void DrawingSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitImage();
}

}  // namespace dw
