// An option's round indicator is part of what must show whole: the caption
// check notices one that its place cuts, and the options of the windows keep
// their design places with the indicator inside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QStyleOption>
#include <set>

#include "dialogs/controls.h"
#include "dialogs/layout.h"

namespace dw::testing {
namespace {

TEST(OptionIndicator, ACutIndicatorCountsAsClipped) {
  QWidget window;
  window.setFont(DialogFont());
  QRadioButton option("Ok", &window);  // Qt's own style, not the compact one
  option.setGeometry(0, 0, 200, 10);
  EXPECT_FALSE(CaptionFits(&option));
  option.setGeometry(0, 0, 200, 30);
  EXPECT_TRUE(CaptionFits(&option));
}

TEST(OptionIndicator, FitsEveryDesignPlace) {
  for (const WindowLayout* design : {&ListWindowLayout(), &LanguageDialogLayout()}) {
    QWidget window;
    const Controls controls = BuildControls(*design, &window);
    std::set<int> sizes;
    for (const ControlLayout& c : design->controls) {
      auto* option = qobject_cast<QRadioButton*>(controls.find(c.name, c.index));
      if (option == nullptr) continue;
      SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.index) + ")");
      EXPECT_EQ(option->height(), Twips(c.height));
      QStyleOptionButton o;
      o.initFrom(option);
      const QRect indicator =
          option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, option);
      EXPECT_TRUE(option->rect().contains(indicator));
      // Shrunk no more than the place and the caption's line need.
      const int natural =
          QApplication::style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &o, nullptr);
      EXPECT_EQ(indicator.height(),
                std::min({natural, Twips(c.height), option->fontMetrics().height()}));
      sizes.insert(indicator.height());
    }
    // Low places and higher ones alike: one size in a window.
    EXPECT_EQ(sizes.size(), 1u);
  }
}

}  // namespace
}  // namespace dw::testing
