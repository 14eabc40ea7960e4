// The program's pictures: our own SVG artwork, kept in a Qt resource and
// rendered with QSvgRenderer.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>

#include "dialogs/motif.h"

namespace dw {

// The SVG text of a button motif; empty for Motif::None.
QByteArray MotifSvg(Motif motif);
// The motif rendered at size x size pixels (times the device pixel ratio).
QPixmap MotifPixmap(Motif motif, int size = 32, qreal devicePixelRatio = 1.0);
// The motif as a 32 x 32 button icon (with a sharper pixmap for HiDPI).
QIcon MotifIcon(Motif motif);

// The directory list's folders: open for the chain of the current path.
QIcon FolderIcon(bool open);
// The mark of a list row whose part of the tree could not all be read: a
// small warning triangle.
QIcon UnreadIcon();
// The mark of a list row whose folder was moved to the trash: a small bin.
QIcon TrashIcon();
// The list windows' icon: a yellow lightning bolt.
QIcon ListWindowIcon();
// The program icon (the main window's and the desktop entry's).
QIcon ProgramIcon();

}  // namespace dw
