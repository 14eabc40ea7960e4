/*
 * Builds its controls from a layout table, fixes the window at the resulting size and centres it
 * when it is shown. Ok reads the option pair, index 0 for German and 1 for English, and passes the
 * choice to the callback before the dialog closes.
 */
#include "dialogs/language_dialog.h"

#include <QPushButton>
#include <QRadioButton>

#include "dialogs/centring.h"

namespace dw {

LanguageDialog::LanguageDialog(std::function<void(Language)> chosen, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      chosen_(std::move(chosen)) {
  controls_ = BuildControls(LanguageDialogLayout(), this);
  // BuildControls has just resized the window to its design size, so this must come after it.
  setFixedSize(size());
  auto* ok = controls_.get<QPushButton>("OkButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &LanguageDialog::Confirm);
}

void LanguageDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

void LanguageDialog::Confirm() {
  if (controls_.get<QRadioButton>("OptionLanguage", 0)->isChecked()) {
    chosen_(Language::German);
  } else if (controls_.get<QRadioButton>("OptionLanguage", 1)->isChecked()) {
    chosen_(Language::English);
  }
  accept();
}

}  // namespace dw
