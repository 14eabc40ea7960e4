// Numbers in a report for separators Windows-1252 has no byte for.
#include <gtest/gtest.h>

#include "engine/report.h"

namespace dw {
namespace {

TEST(ReportNumbers, SeparatorsWithoutAWindows1252ByteAreReplaced) {
  struct Case {
    NumberFormat shown;
    const char* megabytes;  // 34,567.89 as the grid shows it (UTF-8)
    const char* written;    // as the report writes it (Windows-1252)
  };
  const Case cases[] = {
      {{",", "."}, "34.567,89", "34.567,89"},
      {{".", "\xE2\x80\x89"},
       "34\xE2\x80\x89"
       "567.89",
       "34\xA0"
       "567.89"},
      {{".", "\xE2\x80\x99"},
       "34\xE2\x80\x99"
       "567.89",
       "34\x92"
       "567.89"},
      // The group alone has no byte: "." and "," for both, swapped in one
      // pass, so the decimal comma does not become a group comma.
      {{",", "\xD9\xAC"},
       "34\xD9\xAC"
       "567,89",
       "34,567.89"},
  };
  for (const Case& c : cases) {
    const ListSnapshot list{"/",
                            std::string("Total: ") + c.megabytes + " Megabyte in 3 Files",
                            {{"/a", "3", c.megabytes, "100" + c.shown.decimal + "00"}},
                            c.shown};
    const std::string block = ReportBlock(Language::English, list, "now");
    EXPECT_NE(block.find(std::string("Total: ") + c.written + " Megabyte in 3 Files\r\n"),
              std::string::npos)
        << c.written;
    EXPECT_NE(block.find(std::string(9, ' ') + c.written), std::string::npos) << c.written;
    EXPECT_EQ(block.find('?'), std::string::npos) << c.written;
  }
}

}  // namespace
}  // namespace dw
