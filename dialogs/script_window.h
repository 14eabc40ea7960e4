// The script window frmScript: the list of start directories that a script
// run analyses one after the other, and a drive and directory list to pick
// them from. A top-level window with a fixed border and no system menu.
#pragma once

#include <QWidget>

#include "dialogs/layout.h"

namespace dw {

class ScriptWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ScriptWindow(QWidget* parent = nullptr);
  const Controls& controls() const { return controls_; }

 private:
  Controls controls_;
};

}  // namespace dw
