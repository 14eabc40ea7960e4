// Accessible names: every control of a window is announced by its caption.
#pragma once

#include "dialogs/layout.h"

namespace dw {

// Sets each control's accessible name to its current caption (without the
// mnemonic "&"); a control without a caption that has no name yet gets its
// table name.
void SyncAccessibleNames(const WindowLayout& design, const Controls& controls);

}  // namespace dw
