// Colours as the window tables and the chart write them.
#pragma once

#include <QColor>

namespace dw {

// &H00BBGGRR&: red in the low byte, blue in the third.
QColor ColorFromBgr(unsigned bgr);

}  // namespace dw
