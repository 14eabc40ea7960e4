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
// "##%" applied to share / 100: the share rounded to a whole number and "%".
std::string FormatPercentLabel(double share);
// Megabytes of a byte count (1 MB = 1,000,000 bytes) as "#,##0.00".
std::string FormatMegabytes(std::int64_t bytes, const NumberFormat& fmt);

// Reads a text written by the functions above back into a number, using the
// same separators. An empty text reads as 0; a text that is not a number
// gives nullopt.
std::optional<double> ParseNumber(std::string_view text, const NumberFormat& fmt);

}  // namespace dw
