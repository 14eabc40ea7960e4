#include "dialogs/script_window.h"

namespace dw {

ScriptWindow::ScriptWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  controls_ = BuildControls(ScriptWindowLayout(), this);
  setFixedSize(size());
}

}  // namespace dw
