/*
 * Turns SVG resources into pixmaps and icons. A motif is mapped to a file name, the file is read
 * as bytes, and Render paints them at the pixel size asked for. A picture that cannot be read ends
 * as a fully transparent pixmap, not as an error.
 */
#include "dialogs/pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace dw {
namespace {

const char* MotifFile(Motif motif) {
  switch (motif) {
    case Motif::None:
      return nullptr;
    case Motif::Lightning:
      return "lightning.svg";
    case Motif::StopSign:
      return "stop.svg";
    case Motif::PieChart:
      return "pie.svg";
    case Motif::TableWindow:
      return "table.svg";
    case Motif::Floppy:
      return "floppy.svg";
    case Motif::Notebook:
      return "notebook.svg";
    case Motif::PersonDoor:
      return "persondoor.svg";
    case Motif::InfoI:
      return "info.svg";
    case Motif::DoorArrow:
      return "doorarrow.svg";
    case Motif::ArrowLeft:
      return "arrowleft.svg";
    case Motif::ArrowRight:
      return "arrowright.svg";
  }
  return nullptr;
}

QByteArray ReadResource(const QString& path) {
  // The resource is linked into the program; the tests render every picture.
  QFile file(path);
  // Empty bytes make an invalid renderer, which paints nothing.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QPixmap Render(const QByteArray& svg, int size, qreal ratio) {
  // Size 32 at ratio 2 gives 64 x 64 pixels, still shown as 32 x 32.
  const int pixels = qRound(size * ratio);
  QPixmap pixmap(pixels, pixels);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(svg);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, pixels, pixels));
  painter.end();
  // Set only after painting: a painter opened on a pixmap with ratio 2 would scale the rectangle
  // again and draw the picture twice too large.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon IconFrom(const QByteArray& svg, std::initializer_list<int> sizes) {
  QIcon icon;
  for (int size : sizes) {
    icon.addPixmap(Render(svg, size, 1.0));
    icon.addPixmap(Render(svg, size, 2.0));
  }
  return icon;
}

}  // namespace

QByteArray MotifSvg(Motif motif) {
  const char* file = MotifFile(motif);
  if (file == nullptr) return {};
  return ReadResource(QStringLiteral(":/dirweigh/pictures/") + QLatin1String(file));
}

QPixmap MotifPixmap(Motif motif, int size, qreal devicePixelRatio) {
  return Render(MotifSvg(motif), size, devicePixelRatio);
}

QIcon MotifIcon(Motif motif) {
  if (motif == Motif::None) return {};
  return IconFrom(MotifSvg(motif), {32});
}

QIcon FolderIcon(bool open) {
  // Both icons are rendered at the first call, whichever is asked for, and shared afterwards.
  // Being local, they are not built before the application object that pixmaps need.
  static const QIcon opened =
      IconFrom(ReadResource(QStringLiteral(":/dirweigh/pictures/folder-open.svg")), {16});
  static const QIcon closed =
      IconFrom(ReadResource(QStringLiteral(":/dirweigh/pictures/folder-closed.svg")), {16});
  return open ? opened : closed;
}

QIcon UnreadIcon() {
  static const QIcon icon =
      IconFrom(ReadResource(QStringLiteral(":/dirweigh/pictures/unread.svg")), {16});
  return icon;
}

QIcon TrashIcon() {
  static const QIcon icon =
      IconFrom(ReadResource(QStringLiteral(":/dirweigh/pictures/trash.svg")), {16});
  return icon;
}

QIcon ListWindowIcon() {
  // Rendered anew at each call, unlike the icons held in statics above.
  return IconFrom(MotifSvg(Motif::Lightning), {16, 32});
}

QIcon ProgramIcon() {
  return IconFrom(ReadResource(QStringLiteral(":/dirweigh/icons/dirweigh.svg")),
                  {16, 22, 32, 48, 64, 128});
}

}  // namespace dw
