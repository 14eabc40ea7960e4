// Accessible names: a control that shows a text is announced by that text,
// whenever it changes; a control that shows none is announced by a name a
// person understands, in the program's language.
#pragma once

#include <QString>
#include <QWidget>

#include "dialogs/layout.h"
#include "engine/language.h"

namespace dw {

// Buttons, options and labels are left to Qt, which takes the name from
// their text as it is now; panels and frames follow their caption
// themselves. Here each control that shows no text (drawing surfaces,
// lists, the grid, a frame or panel without a caption) gets its name.
void SyncAccessibleNames(const WindowLayout& design, const Controls& controls, Language language);

// The name of a window that shows no title (the selection window; a list
// window until its analysis names it by the start directory).
void NameUntitledWindow(QWidget& window, const WindowLayout& design, Language language);

// A legend's colour box, named after its entry: "Legend colour of /usr/share"
// ("Legend colour" for an entry without text).
QString LegendColourName(Language language, const QString& entry);

}  // namespace dw
