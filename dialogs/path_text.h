// Folder paths are bytes as the file system gives them. Lists keep those
// bytes in their items, so a name that is not valid UTF-8 still opens the
// folder it came from; only the shown text is decoded, and shown as text:
// every label, tip and title that may hold a name, a path or a pattern is
// made by the helpers here.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <string>
#include <string_view>

#include "view/display_text.h"

namespace dw {

inline QByteArray PathBytes(std::string_view path) {
  return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

inline std::string PathFromBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A label that shows its text as it is. QLabel's automatic format takes a
// text for rich text when it merely looks like some: a folder named "<b>x"
// would show bold. (A buddy's "&" mnemonic still works in plain text.)
inline QLabel* NewPlainLabel(const QString& text, QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// A name as a line of a label or a menu shows it: a control character would
// break the line (a newline in a folder's name, set on a label one line high,
// runs over the line below) or act (a tab in a menu item starts its shortcut
// column), so each is shown as U+FFFD, as a byte that is not UTF-8 is; the
// pictures of Unicode's Control Pictures are in too few fonts. Tips keep the
// text as it is: they have the room.
inline QString OneLineText(const QString& text) {
  QString line = text;
  for (QChar& c : line) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      c = QChar::ReplacementCharacter;
    }
  }
  return line;
}

// A window title that shows text as it is: Qt takes "[*]" in a title for
// the place of the modified mark and drops it, and shows "[*][*]" as "[*]".
inline QString PlainTitle(const QString& text) {
  QString title = text;
  return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

// What a title made by PlainTitle shows: its text.
inline QString TitleText(const QString& title) {
  QString text = title;
  return text.replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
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
