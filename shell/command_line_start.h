// `dirweigh DIR`: the window opens at DIR and analyses it at once, as if the
// user had chosen DIR in the selection window and pressed Start.
#pragma once

#include <string>

namespace dw {

class MainWindow;

// Call before window.Load(). Load then opens `dir` (absolute) in the
// selection window instead of the stored start directory; once the window is
// shown (after the language dialog on a first start), the Start command runs
// into the first list window. A dir that cannot be opened is reported by Load
// as a stored directory that is gone would be, and nothing starts.
void StartWhenShown(MainWindow& window, const std::string& dir);

}  // namespace dw
