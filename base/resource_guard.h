// The resource guard: warns before the program's window budget runs out and
// refuses new work when it is nearly spent.
#pragma once

#include <functional>

#include "base/prompt.h"
#include "engine/language.h"

namespace dw {

// Where the free-resource percentage comes from (tests set it directly).
class FreeResourceSource {
 public:
  virtual ~FreeResourceSource() = default;
  virtual int FreePercent() = 0;
};

// True when the requested work is to be abandoned. Below 20 percent free the
// user is warned and may go on (OK) or abandon (Cancel); below 9 percent the
// work is refused after the warning. Reads the source once per call.
bool CheckFreeResources(Prompt& prompt, FreeResourceSource& source, Language language);

// There is no system-wide pool of graphics resources here: the free
// percentage is what is left of a budget of 100 open list windows.
class ListWindowBudget : public FreeResourceSource {
 public:
  static constexpr int kBudget = 100;
  explicit ListWindowBudget(std::function<int()> openListWindows)
      : openListWindows_(std::move(openListWindows)) {}
  int FreePercent() override;

 private:
  std::function<int()> openListWindows_;
};

}  // namespace dw
