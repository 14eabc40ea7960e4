/*
 * Walks the bytes one UTF-8 sequence at a time, copying harmless sequences whole and turning
 * control or invalid bytes into backslash escapes.
 */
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

}  // namespace

std::string TerminalText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t n = SequenceLength(bytes, i);
    // U+0080..U+009F are C2 80..C2 9F.
    const bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
    if (n == 0 || IsControlByte(b) || c1) {
      // An invalid byte advances by one only, so decoding resumes at the very next byte; a C1
      // control uses up both of its bytes.
      const std::size_t escaped = c1 ? 2 : 1;
      for (std::size_t k = 0; k < escaped; ++k) {
        AppendEscaped(out, static_cast<unsigned char>(bytes[i + k]));
      }
      i += escaped;
      continue;
    }
    out.append(bytes.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace dw
