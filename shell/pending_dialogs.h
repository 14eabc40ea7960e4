// Temporary stand-ins for the caption tables, the selection window, the
// language dialog and the about box until their real versions arrive.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "dialogs/controls.h"
#include "dialogs/dir_list.h"
#include "dialogs/layout.h"
#include "engine/failure.h"
#include "engine/language.h"
#include "shell/prompt.h"

namespace dw {
namespace interim {

struct MainTexts {
  std::string windowCaption;
  std::string programTitle;
  std::string saveDialogTitle;
  std::string buttonBarLine;
  std::string listHelp;
  std::string selectHelp;
  // Returns the button's own name as its help, so "StartButton" gives "StartButton". The result is
  // a copy and does not depend on the view's lifetime.
  std::string HelpFor(std::string_view button) const { return std::string(button); }
};

// Fills in windowCaption alone, as the text for the language followed by kVersionText; the other
// strings stay empty and the controls keep their captions.
inline MainTexts SetCaptionsParent(const Controls&, Language language, ErrorReporter&) {
  MainTexts t;
  t.windowCaption = std::string(Tr(language, "Berechnen Speicherverbrauch im Baum, Version ",
                                   "Compute used Diskspace in Directory, Version ")) +
                    kVersionText;
  return t;
}
inline void SetCaptionsChild(const Controls&, Language, ErrorReporter&) {}

// The start directory has no field of its own: it lives in the "Dir1" control, which both
// accessors go through, so a directory picked there is what startDirectory returns.
class SelectWindow : public QWidget {
  Q_OBJECT
 public:
  SelectWindow(Prompt&, ErrorReporter&, std::function<Language()>) {
    controls_ = BuildControls(SelectWindowLayout(), this);
  }
  std::string startDirectory() const { return controls_.get<DirList>("Dir1")->path(); }
  void setStartDirectory(const std::string& path) { controls_.get<DirList>("Dir1")->setPath(path); }
  const Controls& controls() const { return controls_; }
 signals:
  void dirListHovered();

 private:
  Controls controls_;
};

// Reports a choice only through the Ok button, and that choice is English; closing the dialog in
// another way does not run the callback.
class LanguageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LanguageDialog(std::function<void(Language)> chosen) : chosen_(std::move(chosen)) {
    auto* ok = new QPushButton("Ok", this);
    connect(ok, &QPushButton::clicked, this, [this] {
      // The callback runs before close. In AskLanguage it loads and shows the main window, so a
      // window is already visible when the dialog goes; by default Qt quits once the last visible
      // one closes.
      chosen_(Language::English);
      close();
    });
  }

 private:
  std::function<void(Language)> chosen_;
};

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  AboutBox(Language, QWidget* parent) : QDialog(parent) {}
};

}  // namespace interim

using interim::AboutBox;
using interim::LanguageDialog;
using interim::MainTexts;
using interim::SelectWindow;
using interim::SetCaptionsChild;
using interim::SetCaptionsParent;

}  // namespace dw
