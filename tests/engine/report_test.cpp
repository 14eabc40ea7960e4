/*
 * Pins the exact bytes a report is made of, from single characters up to the file on disk. The
 * text tests call the conversion, padding and wrapping functions directly, then build a
 * ListSnapshot, pass it to ReportBlock and split the result with LinesOf, so that each expected
 * line is checked by its index. Those indexes rest on a fixed frame: eight head lines, one line
 * per data row and three empty lines, with options and unread counts inserted after the totals at
 * index 4. The file tests run a ReportWriter in a temporary folder, read the file back while it is
 * still open, and compare error numbers where a call has to fail.
 */
#include "engine/report.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/failure.h"
#include "support/file_fixtures.h"
#include "support/recording_reporter.h"

namespace dw {
namespace {

using namespace testing;

TEST(Windows1252, OneByteForEveryCharacter) {
  struct Case {
    const char* utf8;
    const char* expected;
  };
  // The literal "a\xFF" is closed before "b" because b is a hex digit and would otherwise be read
  // as part of the escape.
  const Case cases[] = {
      {"plain ASCII ~", "plain ASCII ~"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\x84", "\xE4\xF6\xFC\xDF\xC4"},  // äöüßÄ
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},                                      // U+00A0, ÿ
      {"\xE2\x82\xAC \xE2\x80\x9E \xC5\xB8", "\x80 \x84 \x9F"},              // € „ Ÿ
      {"\xED\x95\x9C\xEA\xB5\xAD", "??"},                                    // Korean letters
      {"\xF0\x9F\x98\x80", "?"},                                             // outside the BMP
      {"\xC2\x81", "?"},                                                     // C1 control
      {"a\xFF"
       "b",
       "a?b"},                       // not UTF-8
      {"\xE4\xB8", "??"},            // cut sequence
      {"\xC0\xAF", "??"},            // overlong
      {"\xED\xA0\x80", "???"},       // surrogate
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\x80x", "?x"},               // stray continuation
  };
  for (const Case& c : cases) EXPECT_EQ(ToWindows1252(c.utf8), c.expected) << c.utf8;
}

TEST(ReportTable, FieldsArePaddedOrCutByCharacters) {
  // 60 characters but 120 bytes of UTF-8. The expected field holds 50 umlauts; a cut at 50 bytes
  // would keep only 25.
  const std::string sixtyUmlauts = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\xC3\xA4";
    return s;
  }();
  struct Case {
    std::array<std::string, 4> texts;
    std::string expected;
  };
  // The columns are 50, 10, 10 and 10 wide with no separator between them, so full fields touch:
  // "12345678901" is cut to "1234567890" and "1,234,567.89" to "1,234,567.", which "100.00"
  // follows directly. A newline or tab in a path becomes "?", which keeps the row on one line.
  const Case cases[] = {
      {{"/a", "1", "2.00", "3.00"}, "/a" + std::string(48, ' ') + "1         2.00      3.00      "},
      {{std::string(60, 'p'), "12345678901", "1,234,567.89", "100.00"},
       std::string(50, 'p') + "12345678901,234,567.100.00    "},
      {{sixtyUmlauts, "", "", ""}, std::string(50, '\xE4') + std::string(30, ' ')},
      {{"", "", "", ""}, std::string(80, ' ')},
      {{"/tmp/new\nline\ttab", "1", "1", "1"},
       "/tmp/new?line?tab" + std::string(33, ' ') + "1         1         1         "},
  };
  for (const Case& c : cases) {
    const std::string line = ReportTableLine(c.texts);
    EXPECT_EQ(line, c.expected) << c.texts[0];
    EXPECT_EQ(line.size(), 80u);
  }
}

// The lines of a block, without their CR LF; fails when a line lacks it.
std::vector<std::string> LinesOf(const std::string& block) {
  // The CR LF at the very end adds no further empty element, so three trailing empty lines count
  // as exactly three.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < block.size()) {
    const auto end = block.find("\r\n", pos);
    // Leaving the loop is needed here: npos + 2 would wrap round to 1 and the scan would start
    // again near the front.
    if (end == std::string::npos) {
      ADD_FAILURE() << "no CR LF after: " << block.substr(pos);
      break;
    }
    lines.push_back(block.substr(pos, end - pos));
    // The search stops at the first CR LF, so a CR or LF still inside the line is a stray one.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
    pos = end + 2;
  }
  return lines;
}

TEST(ReportBlock, HeaderTableAndThreeEmptyLinesInBothLanguages) {
  // The folder name contains a newline, in the caption as well as in the row. Written as it is, it
  // would add a line and shift every index checked below.
  ListSnapshot list{
      "/srv/Gr\xC3\xBC"
      "n\nneu",
      "Total: 1.50 Megabyte in 3 Files",
      {{"/srv/Gr\xC3\xBCn\nneu", "3", "1.50", "100.00"}}};
  struct Case {
    Language language;
    std::vector<std::string> head;  // lines 1 to 8
  };
  const Case cases[] = {
      {Language::German,
       {"Speicheranzeige, Version 2.0a", "aufgerufen am: 01.02.2024 03:04:05", "",
        "Ausgew\xE4hlter Pfad: /srv/Gr\xFCn?neu", "Total: 1.50 Megabyte in 3 Files", "",
        "Pfadname" + std::string(42, ' ') + "#Dateien  Megabytes Prozent   ",
        std::string(80, '-')}},
      {Language::English,
       {"COMPUTE USED DISKSPACE,Version 2.0a", "executed at 01.02.2024 03:04:05", "",
        "selected direcotry: /srv/Gr\xFCn?neu", "Total: 1.50 Megabyte in 3 Files", "",
        "Directoryname" + std::string(37, ' ') + "#Files    Megabytes Percent   ",
        std::string(80, '-')}},
  };
  for (const Case& c : cases) {
    const auto lines = LinesOf(ReportBlock(c.language, list, "01.02.2024 03:04:05"));
    // 8 head lines + 1 row + 3 empty lines. A fatal check, because the indexing below needs all of
    // them.
    ASSERT_EQ(lines.size(), 12u);
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(lines[i], c.head[i]) << i + 1;
    // Exactly one table line for the one data row, then three empty lines.
    EXPECT_EQ(lines[8],
              "/srv/Gr\xFCn?neu" + std::string(37, ' ') + "3         1.50      100.00    ");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "");
  }

  const auto empty = LinesOf(ReportBlock(Language::English, ListSnapshot{}, "now"));
  EXPECT_EQ(empty.size(), 11u);  // no data rows: the hyphens, then the empty lines
}

TEST(ReportBlock, OptionsAndWhatWasNotReadFollowTheTotalsOnlyWhenThereAreAny) {
  // 70 characters: too long to follow the 57 of "Stayed on one file system; excluded from
  // analysis: *.iso,", but with its indent of two it fits a line of its own.
  const std::string pattern70 = "/srv/" + std::string(65, 'p');
  ScanOptions options;
  options.oneFileSystem = true;
  options.exclude = {"*.iso", pattern70};
  Unread unread;
  unread.folders = 3;
  unread.entries = 412;
  // The block gives only the two counts; the exact line count below would fail if this path were
  // listed too.
  unread.first = {{"/srv/a", 13}};
  struct Case {
    Language language;
    ScanOptions options;
    Unread unread;
    std::vector<std::string> lines;  // between the totals line and the empty line
  };
  const Case cases[] = {
      {Language::English, {}, {}, {}},
      {Language::English,
       options,
       {},
       {"Stayed on one file system; excluded from analysis: *.iso,", "  " + pattern70}},
      {Language::German, {}, unread, {"3 Ordner konnten nicht gelesen werden (412 Eintr\xE4ge)"}},
      {Language::English,
       ScanOptions{{}, false, true},
       unread,
       {"Hard links counted once", "3 folders could not be read (412 entries)"}},
  };
  for (const Case& c : cases) {
    ListSnapshot list{"/srv", "Total: 1.50 Megabyte in 3 Files", {{"/srv", "3", "1.50", "100.00"}}};
    list.options = c.options;
    list.unread = c.unread;
    const auto lines = LinesOf(ReportBlock(c.language, list, "now"));
    // Without options or unread folders nothing is inserted, not even an empty line, and the count
    // stays 12.
    ASSERT_EQ(lines.size(), 12u + c.lines.size());
    EXPECT_EQ(lines[4], "Total: 1.50 Megabyte in 3 Files");
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[5 + i], c.lines[i]) << i;
      EXPECT_LE(lines[5 + i].size(), 80u);
    }
    EXPECT_EQ(lines[5 + c.lines.size()], "");
  }
}

TEST(ReportBlock, TakesTheGridsDataRowsInTheirOrder) {
  GridStore grid;
  EXPECT_TRUE(
      SnapshotOf(grid, "/a", "t", EnglishNumbers()).rows.empty());  // header and empty row only
  // Header, two data rows and a last row left empty, which the snapshot must leave out.
  grid.setRowCount(4);
  for (int c = 0; c < GridStore::kColumns; ++c) {
    grid.setText(0, c, "head");
    // "b" stands before "a", so a snapshot that sorted its rows would fail.
    grid.setText(1, c, "b" + std::to_string(c));
    grid.setText(2, c, "a" + std::to_string(c));
  }
  const ListSnapshot s = SnapshotOf(grid, "/start", "Total: 1", EnglishNumbers());
  EXPECT_EQ(s.caption, "/start");
  EXPECT_EQ(s.totalsLine, "Total: 1");
  EXPECT_EQ(s.rows, (std::vector<std::array<std::string, 4>>{{"b0", "b1", "b2", "b3"},
                                                             {"a0", "a1", "a2", "a3"}}));
}

TEST(ReportLines, ALongLineIsWrappedAtBlanksToEightyColumns) {
  const std::string word72(72, 'w');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  // Continuation lines are indented by two, which leaves 78 columns for text: 200 letters become
  // 78 + 78 + 44. "Excluded: " and the 72-letter word would need 82 columns, so the break falls
  // before the word, and the next line takes 2 + 72 + 5 = 79. Empty text still yields one line.
  const Case cases[] = {
      {"fits", "Excluded from analysis: a, b", {"Excluded from analysis: a, b"}},
      {"exactly 80", std::string(80, 'x'), {std::string(80, 'x')}},
      {"empty", "", {""}},
      {"at the last blank that fits",
       "Excluded: " + word72 + " tail",
       {"Excluded:", "  " + word72 + " tail"}},
      // A word longer than the line is cut at the width, and so on after it.
      {"a long pattern",
       "x: " + std::string(200, 'p'),
       {"x:", "  " + std::string(78, 'p'), "  " + std::string(78, 'p'),
        "  " + std::string(44, 'p')}},
      {"blanks at the break are dropped",
       std::string(78, 'a') + "   b",
       {std::string(78, 'a'), "  b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = WrapReportLine(c.text);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u);
  }
}

TEST(ReportBlock, TheExclusionsLineIsWrappedAsEveryOtherLine) {
  // The row menu makes a pattern of a folder's whole path, however long.
  const std::string longPattern = "/srv/" + std::string(300, 'd');
  ListSnapshot list{"/srv", "Total: 0.00 Megabyte in 0 Files", {}};
  list.options.exclude = {"*.iso", longPattern, "\xC3\xA4rger"};
  const auto lines = LinesOf(ReportBlock(Language::English, list, "now"));
  // The pattern has 305 characters: 78, 78 and 78 fill three lines and 71 remain. With the indent
  // and ", \xE4rger" the last line is 2 + 71 + 7 = 80 columns, an exact fit. Counted in UTF-8
  // bytes it would be 81 and wrap, so the width is measured in characters.
  const std::vector<std::string> expected = {
      "Total: 0.00 Megabyte in 0 Files",
      "Excluded from analysis: *.iso,",
      "  /srv/" + std::string(73, 'd'),
      "  " + std::string(78, 'd'),
      "  " + std::string(78, 'd'),
      "  " + std::string(71, 'd') + ", \xE4rger",
      "",
      "Directoryname" + std::string(37, ' ') + "#Files    Megabytes Percent   "};
  ASSERT_GE(lines.size(), 4 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[4 + i], expected[i]) << i;
}

class ReportFile : public ::testing::Test {
 protected:
  // Declared before path, whose initializer uses it; members are initialized in the order of
  // declaration.
  TempDir dir;
  std::string path = (dir / "report.txt").string();
};

TEST_F(ReportFile, CreateEmptiesAndEveryBlockIsInTheFileAtOnce) {
  WriteBytes(path, "old contents that must go\r\n");
  ReportWriter writer;
  writer.Create(path);
  EXPECT_TRUE(writer.isOpen());
  EXPECT_EQ(ReadBytes(path), "");
  writer.Append("first\r\n", Language::English);
  // Fails if Append leaves bytes in a buffer until Close.
  EXPECT_EQ(ReadBytes(path), "first\r\n");  // read while the writer keeps it open
  writer.Append("second\r\n", Language::English);
  EXPECT_EQ(ReadBytes(path), "first\r\nsecond\r\n");

  // A new file leaves the old one as it was.
  const std::string other = (dir / "other.txt").string();
  // Create on a writer that is already open switches it to the new file, with no Close in between.
  writer.Create(other);
  writer.Append("third\r\n", Language::English);
  writer.Close();
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(ReadBytes(path), "first\r\nsecond\r\n");
  EXPECT_EQ(ReadBytes(other), "third\r\n");
}

TEST_F(ReportFile, FailuresCarryTheProgramsErrorNumbers) {
  ReportWriter writer;
  // Nothing has been opened yet, so Append itself has to fail.
  EXPECT_EQ(FailureOf([&] { writer.Append("x", Language::English); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { writer.Create((dir / "missing" / "r.txt").string()); }),
            err::kPathNotFound);
  EXPECT_EQ(FailureOf([&] { writer.Create(dir.path().string()); }), err::kPathFileAccess);
  {
    // The inner scope ends the restriction before the same path is created successfully further
    // down.
    testing::NoWriteAccess readOnly(dir.path());
    EXPECT_EQ(FailureOf([&] { writer.Create(path); }), err::kPermissionDenied);
  }
  // None of the failed Create calls may leave the writer open.
  EXPECT_FALSE(writer.isOpen());

  // A device is no report file (a FIFO would block for ever).
  EXPECT_EQ(FailureOf([&] { writer.Create("/dev/full"); }), err::kDeviceUnavailable);

  // A disk that fills up in the middle of a block keeps the blocks before it.
  writer.Create(path);
  writer.Append(std::string(1000, 'a'), Language::English);
  {
    // 1000 bytes are already in the file, so at most 500 of the next 1000 fit under the limit and
    // the write fails partway.
    testing::FileSizeLimit limit(1500);
    EXPECT_EQ(FailureOf([&] { writer.Append(std::string(1000, 'b'), Language::English); }),
              err::kDiskFull);
  }
  const std::string kept = ReadBytes(path);
  // Only the first block is compared here; what becomes of the failed one's bytes is left open.
  EXPECT_EQ(kept.substr(0, 1000), std::string(1000, 'a'));
}

}  // namespace
}  // namespace dw
