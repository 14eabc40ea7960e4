// The fixed number patterns of the program, implemented once: "#0" for counts,
// "#,##0.00" / "#,###0.00" for megabytes and percentages (the same texts), and
// "##%" for chart labels. Separators come from the user's locale; the shell
// fills NumberFormat from it (C and POSIX locales give "." and ",").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dw {

struct NumberFormat {
  std::string decimal = ".";
  std::string group = ",";
};

inline NumberFormat EnglishNumbers() {
  return {".", ","};
}
inline NumberFormat GermanNumbers() {
  return {",", "."};
}

// "#0": whole number, no grouping, at least one digit.
std::string FormatCount(std::int64_t value);
// "#,##0.00": grouping, two decimals rounded half away from zero (on the
// value's shortest decimal form, so 1.005 gives 1.01). Throws Failure 6 for
// a value that is not finite.
std::string FormatFixed2(double value, const NumberFormat& fmt);
// The same for a single-precision value, rounded from its own shortest
// decimal form (12.345f gives 12.35, not the 12.34 its binary value would).
std::string FormatFixed2Single(float value, const NumberFormat& fmt);
// The same, and in `hundredths` the number the text shows as a signed count
// of hundredths (nullopt when it has more digits than a double holds
// exactly).
std::string FormatFixed2Single(float value, const NumberFormat& fmt,
                               std::optional<std::int64_t>& hundredths);
// "##%" applied to share / 100: the share rounded to a whole number and "%".
std::string FormatPercentLabel(double share);
// Megabytes of a byte count (1 MB = 1,000,000 bytes) as "#,##0.00".
std::string FormatMegabytes(std::int64_t bytes, const NumberFormat& fmt);

// The number FormatMegabytes(bytes) shows, as a signed count of hundredths.
std::int64_t MegabyteHundredths(std::int64_t bytes);

// Whether ParseNumber reads every text the functions above write with these
// separators back as the number the text shows: a separator without digits,
// a decimal separator that is not empty and a group separator that does not
// begin with it. Then a text showing h hundredths (|h| < 2^53) reads back as
// HundredthsValue(h), and FormatCount(n) as the double nearest to n.
bool ReadsBackPlainly(const NumberFormat& fmt);
inline double HundredthsValue(std::int64_t hundredths) {
  // Both operands exact and one correctly rounded division: the double
  // nearest to the decimal, as from_chars makes it.
  return static_cast<double>(hundredths) / 100.0;
}

// Reads a text written by the functions above back into a number, using the
// same separators. An empty text reads as 0; a text that is not a number
// gives nullopt.
std::optional<double> ParseNumber(std::string_view text, const NumberFormat& fmt);

}  // namespace dw
