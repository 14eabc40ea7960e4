// Names shown on a terminal: every control character escaped as ls -b shows
// it, everything else as it is.
#include "shell/terminal_text.h"

#include <gtest/gtest.h>

namespace dw::testing {
namespace {

TEST(TerminalText, EscapesControlCharactersAndBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain /usr/share", "plain /usr/share"},
      {"new\nline\ttab\r", "new\\nline\\ttab\\r"},
      {"esc\x1b]0;title\a", "esc\\033]0;title\\a"},
      {std::string("nul\0del\x7f", 8), "nul\\000del\\177"},
      {"c1 \xc2\x9b?25l", "c1 \\302\\233?25l"},  // U+009B, CSI
      {"lone \x9b?25l", "lone \\233?25l"},       // 0x9B alone
      {"bad\xff\xfe", "bad\\377\\376"},
      {"cut \xe2\x82", "cut \\342\\202"},   // a sequence that ends too early
      {"\xed\xa0\x80", "\\355\\240\\200"},  // a surrogate is no UTF-8
      // Printable text beyond ASCII stays: umlauts, Korean, an emoji, NBSP.
      {"\xc3\xa4rger \xed\x95\x9c \xf0\x9f\x93\x81 \xc2\xa0",
       "\xc3\xa4rger \xed\x95\x9c \xf0\x9f\x93\x81 \xc2\xa0"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(TerminalText(bytes), shown) << bytes;
}

}  // namespace
}  // namespace dw::testing
