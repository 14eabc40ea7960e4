// The program's names for the window system and the desktop.
#pragma once

#include <QLocale>

namespace dw {

// The title of a message box that brings no title of its own.
inline constexpr char kProgramName[] = "Dirweigh";

// Names the running application: window class, desktop entry, the fallback
// title of message boxes. It sets no display name, because Qt appends a
// display name to every window title on X11, and the captions must read
// exactly as the windows set them.
void NameApplication();

// Qt's own texts (the buttons of message boxes, the save dialog) in the
// language of the user's locale, as the system's dialogs speak it; the
// program's texts keep the language chosen in the settings. Nothing happens
// when no translation for that language is installed.
void InstallQtTranslations(const QLocale& locale = QLocale());

}  // namespace dw
