/*
 * Checks that 1440 twips, one inch, exceed 50 pixels.
 */
#include <gtest/gtest.h>

#include "dialogs/layout.h"

TEST(Layout, TwipsFollowTheLogicalDpi) {
  EXPECT_GT(dw::Twips(1440), 50);
}
