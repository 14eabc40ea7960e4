#include "view/display_text.h"

#include "engine/utf8.h"

namespace dw {

std::string DisplayUtf8(std::string_view bytes) {
  bool asItIs = bytes.substr(0, 3) != "\xef\xbb\xbf";
  for (std::size_t i = 0; asItIs && i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    asItIs = length > 0;
    i += length;
  }
  return asItIs ? std::string(bytes) : DisplayText(bytes).toStdString();
}

}  // namespace dw
