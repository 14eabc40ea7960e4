/*
 * Builds the dialog and edits the patterns directly in its list widget, which holds the sole
 * working copy. Items are filled from the caller's patterns, added or removed by the two commands,
 * and turned back into strings by patterns(), which reads the stored bytes and not the shown text.
 * The caller hears of changes only through the callback on OK. UpdateButtons follows each change
 * of text or row, so that the buttons fit the current state.
 */
#include "dialogs/exclusions_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/path_text.h"

namespace dw {

namespace {
// Each item keeps its pattern's bytes: a path from the row menu need not be UTF-8.
constexpr int kBytesRole = Qt::UserRole;
}  // namespace

ExclusionsDialog::ExclusionsDialog(const std::vector<std::string>& patterns, Language language,
                                   std::function<void(const std::vector<std::string>&)> accepted,
                                   QWidget* parent)
    : QDialog(parent) {
  setObjectName("ExclusionsDialog");
  setWindowTitle(QString::fromUtf8(Tr(language, "Ausnahmen", "Exclusions")));
  auto* layout = new QVBoxLayout(this);

  auto* caption = NewPlainLabel(QString::fromUtf8(
      Tr(language, "&Von der Analyse ausgenommen (Namen und Pfade, Shell-Muster):",
         "&Excluded from analysis (names and paths, shell patterns):")));
  caption->setObjectName("ExclusionListLabel");
  list_ = new QListWidget;
  list_->setObjectName("ExclusionList");
  caption->setBuddy(list_);
  list_->setAccessibleName(caption->text().remove('&'));
  for (const std::string& p : patterns) {
    // Passing list_ appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(DisplayText(p), list_);
    item->setData(kBytesRole, PathBytes(p));
  }
  layout->addWidget(caption);
  layout->addWidget(list_);
  remove_ = new QPushButton(QString::fromUtf8(Tr(language, "E&ntfernen", "&Remove")));
  remove_->setObjectName("RemoveButton");
  layout->addWidget(remove_, 0, Qt::AlignLeft);

  auto* row = new QHBoxLayout;
  auto* patternLabel = NewPlainLabel(QString::fromUtf8(Tr(language, "&Muster:", "&Pattern:")));
  patternLabel->setObjectName("PatternLabel");
  // Measured with the '&' still in the text, so the result is a little wider than what is shown.
  patternLabel->setMinimumWidth(patternLabel->fontMetrics().horizontalAdvance(patternLabel->text()));
  edit_ = new QLineEdit;
  edit_->setObjectName("PatternEdit");
  patternLabel->setBuddy(edit_);
  edit_->setAccessibleName(patternLabel->text().remove('&'));
  add_ = new QPushButton(QString::fromUtf8(Tr(language, "&Hinzufügen", "&Add")));
  add_->setObjectName("AddButton");
  row->addWidget(patternLabel);
  row->addWidget(edit_, 1);
  row->addWidget(add_);
  layout->addLayout(row);

  // Room for the caption beside the style's bevel in either language.
  for (QPushButton* b : {remove_, add_}) {
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) +
                       4 * b->fontMetrics().averageCharWidth());
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
  layout->addWidget(buttons);
  resize(480, 320);

  connect(remove_, &QPushButton::clicked, this, &ExclusionsDialog::RemoveSelected);
  connect(add_, &QPushButton::clicked, this, &ExclusionsDialog::AddPattern);
  connect(edit_, &QLineEdit::textChanged, this, &ExclusionsDialog::UpdateButtons);
  connect(list_, &QListWidget::currentRowChanged, this, &ExclusionsDialog::UpdateButtons);
  // The callback runs while the dialog is still open; an empty one is skipped and the dialog
  // closes all the same. this-> is needed because plain patterns would name the constructor's
  // argument.
  connect(buttons, &QDialogButtonBox::accepted, this, [this, accepted = std::move(accepted)] {
    if (accepted) accepted(this->patterns());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (list_->count() > 0) list_->setCurrentRow(0);
  // With no patterns no row change has been signalled, so the first state of the buttons is set by
  // hand.
  UpdateButtons();
}

std::vector<std::string> ExclusionsDialog::patterns() const {
  std::vector<std::string> out;
  for (int k = 0; k < list_->count(); ++k) {
    out.push_back(PathFromBytes(list_->item(k)->data(kBytesRole).toByteArray()));
  }
  return out;
}

void ExclusionsDialog::RemoveSelected() {
  const int row = list_->currentRow();
  if (row < 0) return;
  // takeItem only detaches the item and passes its ownership on; without the delete it would leak.
  delete list_->takeItem(row);
  UpdateButtons();
}

void ExclusionsDialog::AddPattern() {
  // Only the ends are trimmed: "  my file* " becomes "my file*".
  const QString text = edit_->text().trimmed();
  if (text.isEmpty()) return;
  const std::string bytes = text.toStdString();
  const std::vector<std::string> now = patterns();
  // Bytes are compared, not shown text: a stored name that is not UTF-8 may look like the typed
  // one and still count as different. A duplicate adds nothing and leaves the selection alone, but
  // the field is cleared as after a success.
  if (std::find(now.begin(), now.end(), bytes) == now.end()) {
    auto* item = new QListWidgetItem(text, list_);
    item->setData(kBytesRole, PathBytes(bytes));
    list_->setCurrentItem(item);
  }
  edit_->clear();
  UpdateButtons();
}

void ExclusionsDialog::UpdateButtons() {
  remove_->setEnabled(list_->currentRow() >= 0);
  // Trimmed as in AddPattern, so a field of blanks cannot enable a button that would do nothing.
  add_->setEnabled(!edit_->text().trimmed().isEmpty());
  // Return in the pattern field adds it rather than closing the dialog.
  add_->setDefault(!edit_->text().trimmed().isEmpty());
}

}  // namespace dw
