// The list of exclusions in force: what the analyses leave out, one shell
// pattern a line, to look at, remove from and add to. Its OK hands the list
// back; Cancel leaves everything as it was.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "engine/language.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace dw {

class ExclusionsDialog : public QDialog {
  Q_OBJECT

 public:
  // `accepted` gets the list when OK is pressed.
  ExclusionsDialog(const std::vector<std::string>& patterns, Language language,
                   std::function<void(const std::vector<std::string>&)> accepted,
                   QWidget* parent = nullptr);

  // The list as it stands in the dialog.
  std::vector<std::string> patterns() const;
  QListWidget* list() const { return list_; }
  QLineEdit* patternEdit() const { return edit_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* addButton() const { return add_; }

  // The two commands of the buttons.
  void RemoveSelected();
  void AddPattern();

 private:
  void UpdateButtons();

  QListWidget* list_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace dw
