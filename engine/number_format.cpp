#include "engine/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/failure.h"

namespace dw {

namespace {

// Sign, integer digits with the group separator between every three of them,
// and the decimals, written into one string of the right size: a scan
// formats its rows by the ten thousand, where temporary strings cost more
// than the digits.
std::string Compose(bool negative, std::string_view integer, std::string_view fraction,
                    const NumberFormat& fmt) {
  const std::size_t groups = integer.empty() ? 0 : (integer.size() - 1) / 3;
  std::string out((negative ? 1 : 0) + integer.size() + groups * fmt.group.size() +
                      (fraction.empty() ? 0 : fmt.decimal.size() + fraction.size()),
                  '\0');
  char* at = out.data();
  if (negative) *at++ = '-';
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) {
      fmt.group.copy(at, fmt.group.size());
      at += fmt.group.size();
    }
    *at++ = integer[i];
  }
  if (!fraction.empty()) {
    fmt.decimal.copy(at, fmt.decimal.size());
    at += fmt.decimal.size();
    fraction.copy(at, fraction.size());
  }
  return out;
}

// The longest text ShortestFixed writes, and room for the rounding below.
constexpr std::size_t kFixedChars = 512;
constexpr std::size_t kMostDecimals = 2;

// Rounds a plain decimal text ("-12.3456", as the shortest round-trip form
// gives it) half away from zero to `decimals` places and writes it. Working
// on the decimal text rather than on the binary value makes 1.005 round to
// 1.01, as a person reading the value expects.
// `hundredths`, where given, receives the rounded value as a signed count of
// hundredths when `decimals` is 2 and the count fits a double exactly.
std::string ComposeRounded(std::string_view text, std::size_t decimals, const NumberFormat& fmt,
                           std::optional<std::int64_t>* hundredths = nullptr) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view intPart = text.substr(0, point);
  std::string_view fracPart =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // The integer digits, then exactly `decimals` of the fraction; one place
  // in front for a carry out of the integer part.
  char buf[1 + kFixedChars + kMostDecimals];
  if (intPart.size() > kFixedChars) throw Failure(err::kOverflow);
  char* const digits = buf + 1;
  std::size_t len = 0;
  if (intPart.empty()) {
    digits[len++] = '0';
  } else {
    std::memcpy(digits, intPart.data(), intPart.size());
    len = intPart.size();
  }
  for (std::size_t k = 0; k < decimals; ++k) digits[len++] = k < fracPart.size() ? fracPart[k] : '0';
  char* first = digits;
  if (fracPart.size() > decimals && fracPart[decimals] >= '5') {
    std::size_t k = len;
    bool carry = true;
    while (carry && k > 0) {
      --k;
      if (digits[k] == '9') {
        digits[k] = '0';
      } else {
        ++digits[k];
        carry = false;
      }
    }
    if (carry) {
      *--first = '1';
      ++len;
    }
  }
  std::string_view integer(first, len - decimals);
  const std::string_view fraction(first + integer.size(), decimals);
  // No leading zeros, but at least one digit.
  const std::size_t nz = integer.find_first_not_of('0');
  integer = nz == std::string_view::npos ? std::string_view("0") : integer.substr(nz);
  if (integer == "0" && fraction.find_first_not_of('0') == std::string_view::npos) {
    negative = false;  // no "-0.00"
  }
  if (hundredths) {
    hundredths->reset();
    // 13 integer digits and 2 decimals stay below 2^53.
    if (decimals == 2 && integer.size() <= 13) {
      std::int64_t count = 0;
      for (const char d : integer) count = count * 10 + (d - '0');
      for (const char d : fraction) count = count * 10 + (d - '0');
      *hundredths = negative ? -count : count;
    }
  }
  return Compose(negative, integer, fraction, fmt);
}

// The value's shortest round-trip form in plain decimals, in buf.
template <class Real>
std::string_view ShortestFixed(Real value, char (&buf)[kFixedChars]) {
  if (!std::isfinite(value)) throw Failure(err::kOverflow);
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) throw Failure(err::kOverflow);
  return std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
}

bool StartsWith(std::string_view text, std::size_t at, const std::string& part) {
  return !part.empty() && text[at] == part[0] && text.substr(at, part.size()) == part;
}

}  // namespace

std::string FormatCount(std::int64_t value) {
  return std::to_string(value);
}

std::string FormatFixed2(double value, const NumberFormat& fmt) {
  char buf[kFixedChars];
  return ComposeRounded(ShortestFixed(value, buf), 2, fmt);
}

std::string FormatFixed2Single(float value, const NumberFormat& fmt) {
  char buf[kFixedChars];
  return ComposeRounded(ShortestFixed(value, buf), 2, fmt);
}

std::string FormatFixed2Single(float value, const NumberFormat& fmt,
                               std::optional<std::int64_t>& hundredths) {
  char buf[kFixedChars];
  return ComposeRounded(ShortestFixed(value, buf), 2, fmt, &hundredths);
}

std::string FormatPercentLabel(double share) {
  char buf[kFixedChars];
  return ComposeRounded(ShortestFixed(share, buf), 0, NumberFormat{".", ""}) + "%";
}

namespace {

// Exact integer rounding: hundredths of a megabyte are units of 10,000 bytes.
std::uint64_t MegabyteHundredthsOf(std::uint64_t magnitude) {
  return magnitude / 10000 + (magnitude % 10000 >= 5000 ? 1 : 0);
}

std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

}  // namespace

std::string FormatMegabytes(std::int64_t bytes, const NumberFormat& fmt) {
  const bool negative = bytes < 0;
  const std::uint64_t hundredths = MegabyteHundredthsOf(Magnitude(bytes));
  char integer[24];
  const auto res = std::to_chars(integer, integer + sizeof integer, hundredths / 100);
  const std::uint64_t frac = hundredths % 100;
  const char fraction[2] = {static_cast<char>('0' + frac / 10), static_cast<char>('0' + frac % 10)};
  return Compose(negative && hundredths != 0,
                 std::string_view(integer, static_cast<std::size_t>(res.ptr - integer)),
                 std::string_view(fraction, 2), fmt);
}

std::int64_t MegabyteHundredths(std::int64_t bytes) {
  // At most 2^63 / 10^4 + 1: it fits, with its sign.
  const auto hundredths = static_cast<std::int64_t>(MegabyteHundredthsOf(Magnitude(bytes)));
  return bytes < 0 ? -hundredths : hundredths;
}

bool ReadsBackPlainly(const NumberFormat& fmt) {
  const auto digitFree = [](const std::string& part) {
    return part.find_first_of("0123456789") == std::string::npos;
  };
  // A digit in a separator is read as a separator or a digit by position,
  // no decimal separator joins the digits, and a group separator that
  // begins with the decimal one is read as the decimal one.
  return !fmt.decimal.empty() && digitFree(fmt.decimal) && digitFree(fmt.group) &&
         fmt.group.compare(0, fmt.decimal.size(), fmt.decimal) != 0;
}

std::optional<double> ParseNumber(std::string_view text, const NumberFormat& fmt) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return 0.0;
  // The plain form ("-1234.5") is never longer than the text; a table is
  // read back row by row, so short texts stay off the heap.
  char small[64];
  std::string large;
  char* plain = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    plain = large.data();
  }
  std::size_t len = 0;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-') plain[len++] = '-';
    i = 1;
  }
  bool digits = false;
  bool point = false;
  while (i < text.size()) {
    if (!point && StartsWith(text, i, fmt.decimal)) {
      plain[len++] = '.';
      point = true;
      i += fmt.decimal.size();
    } else if (!point && StartsWith(text, i, fmt.group)) {
      i += fmt.group.size();
    } else if (text[i] >= '0' && text[i] <= '9') {
      plain[len++] = text[i];
      digits = true;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const char* first = plain;
  const char* const last = plain + len;
  if (*first == '-') ++first;  // from_chars takes no '+', and '-' is handled below
  const auto res = std::from_chars(first, last, value);
  if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
  return plain[0] == '-' ? -value : value;
}

}  // namespace dw
