#include "shell/terminal_text.h"

#include "engine/utf8.h"

namespace dw {

namespace {

void AppendEscaped(std::string& out, unsigned char b) {
  static constexpr char kNamed[] = "abtnvfr";  // 7 .. 13
  out += '\\';
  if (b >= 7 && b <= 13) {
    out += kNamed[b - 7];
    return;
  }
  // The top two bits, then three and three, give the octal digits: 0x9B (155) yields 2, 3 and 3.
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

// How many bytes at bytes[i] must not go out as they are: 1 for a C0 control,
// DEL or a byte that is not part of valid UTF-8, 2 for a C1 control (U+0080..
// U+009F are C2 80..C2 9F); 0 for a printable character, whose length is then
// left in `length`.
std::size_t ControlBytesAt(std::string_view bytes, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  length = SequenceLength(bytes, i);
  if (length == 0 || IsControlByte(b)) return 1;
  if (length == 2 && b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) return 2;
  return 0;
}

}  // namespace

std::string TerminalText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 0;
    if (const std::size_t escaped = ControlBytesAt(bytes, i, length); escaped > 0) {
      for (std::size_t k = 0; k < escaped; ++k) {
        AppendEscaped(out, static_cast<unsigned char>(bytes[i + k]));
      }
      i += escaped;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}

std::string PastableText(std::string_view bytes) {
  bool printable = true;
  for (std::size_t i = 0, length = 0; printable && i < bytes.size(); i += length) {
    printable = ControlBytesAt(bytes, i, length) == 0;
  }
  if (printable) return std::string(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "$'";
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = 0;
    if (const std::size_t escaped = ControlBytesAt(bytes, i, length); escaped > 0) {
      // Always two hex digits, so that a digit after it is never read into it.
      for (std::size_t k = 0; k < escaped; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      i += escaped;
      continue;
    }
    if (bytes[i] == '\'' || bytes[i] == '\\') out += '\\';
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out + "'";
}

}  // namespace dw
