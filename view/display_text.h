// A path's bytes as text to show: each byte that is not part of valid UTF-8
// becomes U+FFFD, as the lists show names. On Qt Core alone, for the modes
// without a window as well as the windows.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dw {

inline QString DisplayText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether DisplayText gives back bytes as they are: valid UTF-8 that does
// not begin with a byte order mark (which the decoding drops).
bool ShownAsItIs(std::string_view bytes);

// DisplayText as UTF-8, without going through QString where the bytes are
// shown as they are (for the many names of a report).
std::string DisplayUtf8(std::string_view bytes);

}  // namespace dw
