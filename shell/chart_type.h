// The chart a list window shows, numbered as the settings file stores the
// default chart ("DefaultChart": 1 bar, 2 pie). A stored number that is
// neither stays as it is until a list window closes with its own choice.
#pragma once

namespace dw {

enum class ChartType : int { None = 0, Bar = 1, Pie = 2 };

}  // namespace dw
