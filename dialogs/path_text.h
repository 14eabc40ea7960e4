// Folder paths are bytes as the file system gives them. Lists keep those
// bytes in their items, so a name that is not valid UTF-8 still opens the
// folder it came from; only the shown text is decoded, and shown as text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <QWidget>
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

// A tip that shows text as it is. Qt takes a tip for rich text when it
// merely looks like some (a folder named "<b>x" would show bold, one named
// "<img width=20000 ...>" would cost seconds and gigabytes per hover), and a
// tip has no plain-text switch: such a text goes out escaped.
inline QString PlainTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

// The widget's tip as PlainTip; screen readers, which would otherwise read
// the tip as its description, get the text itself.
inline void SetPlainToolTip(QWidget& widget, const QString& text) {
  widget.setToolTip(PlainTip(text));
  widget.setAccessibleDescription(text);
}

}  // namespace dw
