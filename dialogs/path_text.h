// Folder paths are bytes as the file system gives them. Lists keep those
// bytes in their items, so a name that is not valid UTF-8 still opens the
// folder it came from; only the shown text is decoded.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace dw {

inline QString DisplayText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QByteArray PathBytes(std::string_view path) {
  return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

inline std::string PathFromBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace dw
