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

// DisplayText as UTF-8. Valid UTF-8 comes back as it is (without going
// through QString, for the many names of a report), but for a byte order
// mark in front, which the decoding drops.
std::string DisplayUtf8(std::string_view bytes);

}  // namespace dw
