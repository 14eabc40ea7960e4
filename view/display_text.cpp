/*
 * Scans the bytes once and builds a QString only where decoding would change them.
 */
#include "view/display_text.h"

#include "engine/utf8.h"

namespace dw {

bool ShownAsItIs(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") return false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(bytes, i);
    // Zero means no valid sequence starts here; adding it would also loop forever.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string DisplayUtf8(std::string_view bytes) {
  return ShownAsItIs(bytes) ? std::string(bytes) : DisplayText(bytes).toStdString();
}

}  // namespace dw
