#include "engine/number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/failure.h"

namespace dw {

namespace {

// Integer digits with the group separator between every three of them.
std::string Grouped(std::string_view digits, const std::string& group) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * group.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += group;
    out += digits[i];
  }
  return out;
}

// A number ready to be written: sign, integer digits and decimals.
struct Rounded {
  bool negative = false;
  std::string integer;   // at least one digit
  std::string fraction;  // exactly as many digits as asked for
};

// Rounds a plain decimal text ("-12.3456", as the shortest round-trip form
// gives it) half away from zero to `decimals` places. Working on the decimal
// text rather than on the binary value makes 1.005 round to 1.01, as a person
// reading the value expects.
Rounded RoundDecimalText(std::string_view text, std::size_t decimals) {
  Rounded r;
  if (!text.empty() && text.front() == '-') {
    r.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view intPart = text.substr(0, point);
  std::string_view fracPart =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  std::string digits(intPart);
  if (digits.empty()) digits = "0";
  for (std::size_t k = 0; k < decimals; ++k) digits += k < fracPart.size() ? fracPart[k] : '0';
  const bool roundUp = fracPart.size() > decimals && fracPart[decimals] >= '5';
  if (roundUp) {
    std::size_t k = digits.size();
    while (k > 0) {
      --k;
      if (digits[k] == '9') {
        digits[k] = '0';
      } else {
        ++digits[k];
        break;
      }
      if (k == 0) {
        digits.insert(digits.begin(), '1');
        break;
      }
    }
  }
  const std::size_t newIntLen = digits.size() - decimals;
  r.integer = digits.substr(0, newIntLen);
  r.fraction = digits.substr(newIntLen);
  // Strip leading zeros of the integer part but keep one digit.
  const std::size_t nz = r.integer.find_first_not_of('0');
  r.integer = nz == std::string::npos ? "0" : r.integer.substr(nz);
  if (r.integer == "0" && r.fraction.find_first_not_of('0') == std::string::npos) {
    r.negative = false;  // no "-0.00"
  }
  return r;
}

std::string Compose(const Rounded& r, const NumberFormat& fmt) {
  std::string out = r.negative ? "-" : "";
  out += Grouped(r.integer, fmt.group);
  if (!r.fraction.empty()) {
    out += fmt.decimal;
    out += r.fraction;
  }
  return out;
}

template <class Real>
std::string ShortestFixed(Real value) {
  if (!std::isfinite(value)) throw Failure(err::kOverflow);
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) throw Failure(err::kOverflow);
  return std::string(buf, res.ptr);
}

bool StartsWith(std::string_view text, std::size_t at, const std::string& part) {
  return !part.empty() && text.substr(at, part.size()) == part;
}

}  // namespace

std::string FormatCount(std::int64_t value) {
  return std::to_string(value);
}

std::string FormatFixed2(double value, const NumberFormat& fmt) {
  return Compose(RoundDecimalText(ShortestFixed(value), 2), fmt);
}

std::string FormatFixed2Single(float value, const NumberFormat& fmt) {
  return Compose(RoundDecimalText(ShortestFixed(value), 2), fmt);
}

std::string FormatPercentLabel(double share) {
  return Compose(RoundDecimalText(ShortestFixed(share), 0), NumberFormat{".", ""}) + "%";
}

std::string FormatMegabytes(std::int64_t bytes, const NumberFormat& fmt) {
  // Exact integer rounding: hundredths of a megabyte are units of 10,000 bytes.
  const bool negative = bytes < 0;
  const std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(bytes) + 1 : static_cast<std::uint64_t>(bytes);
  const std::uint64_t hundredths = magnitude / 10000 + (magnitude % 10000 >= 5000 ? 1 : 0);
  Rounded r;
  r.negative = negative && hundredths != 0;
  r.integer = std::to_string(hundredths / 100);
  const std::uint64_t frac = hundredths % 100;
  r.fraction = {static_cast<char>('0' + frac / 10), static_cast<char>('0' + frac % 10)};
  return Compose(r, fmt);
}

std::optional<double> ParseNumber(std::string_view text, const NumberFormat& fmt) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return 0.0;
  std::string plain;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (text[0] == '-') plain += '-';
    i = 1;
  }
  bool digits = false;
  bool point = false;
  while (i < text.size()) {
    if (!point && StartsWith(text, i, fmt.decimal)) {
      plain += '.';
      point = true;
      i += fmt.decimal.size();
    } else if (!point && StartsWith(text, i, fmt.group)) {
      i += fmt.group.size();
    } else if (text[i] >= '0' && text[i] <= '9') {
      plain += text[i];
      digits = true;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const char* first = plain.data();
  if (*first == '-') ++first;  // from_chars takes no '+', and '-' is handled below
  const auto res = std::from_chars(first, plain.data() + plain.size(), value);
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
  return plain[0] == '-' ? -value : value;
}

}  // namespace dw
