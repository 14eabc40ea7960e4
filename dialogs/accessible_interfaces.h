// What screen readers are told about two kinds of our windows that Qt's own
// accessible interfaces describe wrongly on Linux: a drive list is named by
// its accessible name ("Drive") and tells the shown drive as its value (Qt
// names a combo box by its value there), and the script window, a top-level
// window of its own, is announced as a window.
#pragma once

namespace dw {

// Installs the interfaces once per process; every constructor of those
// windows calls it, so that no caller has to remember it.
void InstallAccessibleInterfaces();

}  // namespace dw
