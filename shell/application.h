// The program's names for the window system and the desktop.
#pragma once

#include <QLocale>

#include "engine/language.h"

namespace dw {

// The title of a message box that brings no title of its own.
inline constexpr char kProgramName[] = "Dirweigh";

// Names the running application: window class, desktop entry, the fallback
// title of message boxes. It sets no display name, because Qt appends a
// display name to every window title on X11, and the captions must read
// exactly as the windows set them.
void NameApplication();

// Qt aborts the program (status 134) when the window's display cannot be
// reached. While an object of this class lives (around the construction of
// the application object), that failure prints one line on standard error
// and ends the program with status 1 instead; Qt's other messages of that
// time are held and passed on when the object ends.
class NoDisplayExit {
 public:
  NoDisplayExit();
  ~NoDisplayExit();
  NoDisplayExit(const NoDisplayExit&) = delete;
  NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

// Qt's own texts (the buttons of message boxes, the save dialog) in the
// language of locale. It replaces the translation installed by an earlier
// call; when none is installed for that language, Qt's texts are English.
void InstallQtTranslations(const QLocale& locale);
// The same for the program's language, so that Qt's dialogs speak it too:
// German for German, English otherwise, whatever the user's locale says.
void InstallQtTranslations(Language language);

}  // namespace dw
