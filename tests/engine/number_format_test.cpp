/*
 * Checks how numbers turn into text and back, using tables that pair an input and a separator set
 * with the exact result. The writing tests cover rounding, grouping, byte counts and values that
 * must raise a failure. The last test reads text with ParseNumber, then sends FormatFixed2 output
 * through it, so both directions must agree on the separators.
 */
#include "engine/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/failure.h"

namespace dw {
namespace {

// The case tables point at these formats instead of copying them, so they live at namespace scope.
const NumberFormat kEnglish = EnglishNumbers();
const NumberFormat kGerman = GermanNumbers();
// French-style: comma decimal, narrow no-break space (U+202F, three bytes) grouping.
const NumberFormat kNarrowSpace{",", "\u202f"};

TEST(NumberFormat, TwoDecimalsRoundHalfAwayFromZeroWithGrouping) {
  struct Case {
    double value;
    const NumberFormat* fmt;
    const char* text;
  };
  for (const Case& c : {
           // Ties follow the decimal form, not the stored bits: 2.675 is held as slightly less,
           // yet gives 2.68. A negative that rounds to zero loses its sign, and 999.995 carries
           // into a new group, so grouping has to follow rounding.
           Case{1.5, &kEnglish, "1.50"},
           Case{1234.5, &kEnglish, "1,234.50"},
           Case{0.004, &kEnglish, "0.00"},
           Case{0.005, &kEnglish, "0.01"},
           Case{1.005, &kEnglish, "1.01"},  // 1.00499999... in binary
           Case{2.675, &kEnglish, "2.68"},
           Case{-1.005, &kEnglish, "-1.01"},
           Case{-0.001, &kEnglish, "0.00"},
           Case{999.995, &kEnglish, "1,000.00"},
           Case{999999.999, &kEnglish, "1,000,000.00"},
           Case{1234567.891, &kGerman, "1.234.567,89"},
           Case{100, &kGerman, "100,00"},
           Case{1e15, &kEnglish, "1,000,000,000,000,000.00"},
           Case{1234567.5, &kNarrowSpace, "1\u202f234\u202f567,50"},
       }) {
    EXPECT_EQ(FormatFixed2(c.value, *c.fmt), c.text) << c.value;
  }
}

TEST(NumberFormat, SingleValuesRoundFromTheirOwnDecimalForm) {
  EXPECT_EQ(FormatFixed2Single(12.345f, kEnglish), "12.35");
  EXPECT_EQ(FormatFixed2Single(33.33332f, kGerman), "33,33");
  EXPECT_EQ(FormatFixed2Single(100.0f, kEnglish), "100.00");
}

TEST(NumberFormat, ValuesThatAreNotFiniteOverflow) {
  for (double v :
       {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    try {
      FormatFixed2(v, kEnglish);
      // Reached only if the call returns, so a missing exception cannot pass unnoticed.
      ADD_FAILURE() << "no failure for " << v;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), err::kOverflow);
    }
  }
}

TEST(NumberFormat, MegabytesAreExactForAnyByteCount) {
  struct Case {
    std::int64_t bytes;
    const NumberFormat* fmt;
    const char* text;
  };
  for (const Case& c : {
           // A megabyte is 1,000,000 bytes here, so 5000 bytes are 0.005 and round up to 0.01,
           // while 4999 stay at 0.00. The largest count leaves no room to add half a unit before
           // dividing.
           Case{0, &kEnglish, "0.00"},
           Case{4999, &kEnglish, "0.00"},
           Case{5000, &kEnglish, "0.01"},
           Case{1234567, &kGerman, "1,23"},
           Case{1234567, &kEnglish, "1.23"},
           Case{1500000, &kGerman, "1,50"},
           Case{1005000, &kEnglish, "1.01"},
           Case{5000000000, &kEnglish, "5,000.00"},
           Case{500000000000000, &kGerman, "500.000.000,00"},
           Case{std::numeric_limits<std::int64_t>::max(), &kEnglish, "9,223,372,036,854.78"},
       }) {
    EXPECT_EQ(FormatMegabytes(c.bytes, *c.fmt), c.text) << c.bytes;
  }
}

TEST(NumberFormat, CountsAndChartLabels) {
  EXPECT_EQ(FormatCount(0), "0");
  EXPECT_EQ(FormatCount(40000), "40000");
  EXPECT_EQ(FormatCount(5000000000), "5000000000");
  struct Case {
    double share;
    const char* text;
  };
  // Halves go up: 12.5 gives 13%, where rounding to even would give 12%.
  for (const Case& c : {Case{45.67, "46%"}, Case{0.5, "1%"}, Case{0.49, "0%"}, Case{0, "0%"},
                        Case{100, "100%"}, Case{12.5, "13%"}}) {
    EXPECT_EQ(FormatPercentLabel(c.share), c.text) << c.share;
  }
}

TEST(NumberFormat, TextsReadBackWithTheSameSeparators) {
  struct Case {
    const char* text;
    const NumberFormat* fmt;
    // Empty means the text is not a number, which keeps it apart from a real 0.
    std::optional<double> value;
  };
  for (const Case& c : {
           Case{"1,234.50", &kEnglish, 1234.5},
           Case{"1.234,50", &kGerman, 1234.5},
           Case{"1,50", &kGerman, 1.5},
           Case{"-0,25", &kGerman, -0.25},
           Case{"1\u202f234,5", &kNarrowSpace, 1234.5},
           Case{"40000", &kEnglish, 40000},
           Case{"", &kEnglish, 0},
           Case{"  7 ", &kEnglish, 7},
           Case{"abc", &kEnglish, std::nullopt},
           Case{"1.2.3", &kEnglish, std::nullopt},
           Case{"-", &kEnglish, std::nullopt},
           Case{"1,5%", &kGerman, std::nullopt},
       }) {
    EXPECT_EQ(ParseNumber(c.text, *c.fmt), c.value) << c.text;
  }
  // Whatever is written reads back as the rounded value.
  for (const NumberFormat* fmt : {&kEnglish, &kGerman, &kNarrowSpace}) {
    for (double v : {0.0, 0.01, 12.35, 1234567.89, 987654321012.34}) {
      // The inputs have at most two decimals, so writing loses nothing. The comparison allows for
      // values such as 0.01 that binary cannot hold exactly.
      EXPECT_DOUBLE_EQ(*ParseNumber(FormatFixed2(v, *fmt), *fmt), v) << v;
    }
  }
}

}  // namespace
}  // namespace dw
