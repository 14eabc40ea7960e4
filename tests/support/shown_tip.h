// What a tip shows on the screen: Qt renders it as rich text whenever it
// merely looks like some, as plain text otherwise.
#pragma once

#include <QString>
#include <QTextDocument>

namespace dw::testing {

inline QString ShownTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// Folder names that look like markup, and one with a line break.
inline const char* const kMarkupNames[] = {"<b>bold", "<img src=x width=20 height=20>",
                                           "a &amp; <i>b", "<u>two\nlines"};

}  // namespace dw::testing
