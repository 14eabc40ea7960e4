/*
 * Compares names by case-folded byte keys, and settles ties by the raw bytes, so that two
 * different names never count as equal.
 */
#include "dialogs/name_order.h"

#include "dialogs/path_text.h"

namespace dw {

std::string FoldedKey(const QString& text) {
  std::string key;
  key.reserve(static_cast<std::size_t>(text.size()));
  const auto put = [&key](char16_t unit) {
    if (unit < 0x80) {
      key += static_cast<char>(unit);
    } else if (unit < 0x800) {
      // "Ä" (U+00C4) folds to U+00E4 and is written as C3 A4.
      key += static_cast<char>(0xC0 | (unit >> 6));
      key += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      key += static_cast<char>(0xE0 | (unit >> 12));
      key += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      key += static_cast<char>(0x80 | (unit & 0x3F));
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      // Half a pair has no folding of its own, so the pair is folded as one character and written
      // back as two units, three bytes each.
      const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1)));
      put(QChar::highSurrogate(folded));
      put(QChar::lowSurrogate(folded));
      ++i;
    } else {
      put(c.toCaseFolded().unicode());
    }
  }
  return key;
}

bool NameBefore(std::string_view a, std::string_view b) {
  const int c = FoldedKey(DisplayText(a)).compare(FoldedKey(DisplayText(b)));
  return c != 0 ? c < 0 : a < b;
}

}  // namespace dw
