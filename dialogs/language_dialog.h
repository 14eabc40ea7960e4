// The language dialog Form3, shown at the first start: German or English,
// English preselected. Its texts are the same in both languages.
#pragma once

#include <QDialog>
#include <functional>

#include "dialogs/layout.h"
#include "engine/language.h"

namespace dw {

class LanguageDialog : public QDialog {
  Q_OBJECT

 public:
  // chosen is called once, when Ok is pressed, with the language whose
  // option is set; the dialog then closes. Closing it any other way calls
  // nothing.
  explicit LanguageDialog(std::function<void(Language)> chosen, QWidget* parent = nullptr);
  const Controls& controls() const { return controls_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Confirm();

  Controls controls_;
  std::function<void(Language)> chosen_;
};

}  // namespace dw
