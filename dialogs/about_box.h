// The about box Form2: program, version, documentation file and who to
// reach. Built afresh for every showing; OK closes it.
#pragma once

#include <QDialog>

#include "dialogs/layout.h"
#include "engine/language.h"

namespace dw {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  AboutBox(Language language, QWidget* parent = nullptr);
  const Controls& controls() const { return controls_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Controls controls_;
};

}  // namespace dw
