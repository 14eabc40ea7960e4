// The program's message boxes and its save dialog, shown with Qt.
#pragma once

#include <QPointer>
#include <QWidget>

#include "base/prompt.h"

namespace dw {

class QtPrompt : public Prompt {
 public:
  // The boxes are centred over parent (nullptr: over the screen).
  explicit QtPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  // Plain text (a name with "<" is never read as markup); the first button
  // is the default, Escape answers Cancel where there is one. An empty
  // title shows the program's name.
  Answer Message(const std::string& text, const std::string& title, Buttons buttons,
                 bool stopIcon) override;
  // Qt's own (non-native) save dialog; it asks before overwriting a file.
  std::optional<std::string> SaveFile(const SaveDialogRequest& request) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace dw
