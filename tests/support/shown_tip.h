// What a tip shows on the screen: Qt renders it as rich text whenever it
// merely looks like some, as plain text otherwise.
#pragma once

#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

namespace dw::testing {

inline QString ShownTip(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// What a window's frame shows of a title: Qt takes "[*]" in it for the place
// of the modified mark.
inline QString ShownTitle(const QString& title) {
  QWidget window;
  window.winId();  // a window of the platform's, whose title is the shown one
  window.setWindowTitle(title);
  return window.windowHandle()->title();
}

// Folder names that look like markup, and one with a line break.
inline const char* const kMarkupNames[] = {"<b>bold", "<img src=x width=20 height=20>",
                                           "a &amp; <i>b", "<u>two\nlines"};

}  // namespace dw::testing
