// The report file: one block of plain text per saved list window, an
// 80-column table in Windows-1252 with CR LF line ends, appended to a file
// that stays open between saves.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/grid_store.h"
#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/scan_options.h"
#include "engine/unread.h"

namespace dw {

// What a block shows of one list window, as the window shows it.
struct ListSnapshot {
  std::string caption;                           // the start directory
  std::string totalsLine;                        // the caption of the list frame
  std::vector<std::array<std::string, 4>> rows;  // the grid's data rows, in their order
  NumberFormat numbers = EnglishNumbers();       // the separators its numbers are shown with
  // The scan options in force when it was analysed (a line below the
  // totals while one is on), and what the analysis could not read (a line
  // after that one while anything).
  ScanOptions options = {};
  Unread unread = {};
};

// The data rows of a grid store: rows 1 to rowCount - 2 (row 0 is the header,
// the last row the empty one).
inline ListSnapshot SnapshotOf(const GridStore& grid, std::string caption, std::string totalsLine,
                               const NumberFormat& numbers) {
  ListSnapshot s{std::move(caption), std::move(totalsLine), {}, numbers};
  for (int r = 1; r < grid.rowCount() - 1; ++r) {
    s.rows.push_back({grid.text(r, 0), grid.text(r, 1), grid.text(r, 2), grid.text(r, 3)});
  }
  return s;
}

// Widths of the table's fields: path, files, megabytes, percent.
inline constexpr std::array<std::size_t, 4> kReportFieldWidths = {50, 10, 10, 10};

// UTF-8 to Windows-1252, one byte per character. A character the code page
// cannot hold and every byte that is not valid UTF-8 become "?".
std::string ToWindows1252(std::string_view utf8);

// A table line of the four texts, each padded with blanks or cut to its
// field (counted in characters), 80 characters in all. Windows-1252.
std::string ReportTableLine(const std::array<std::string, 4>& texts);

// A line of report text (Windows-1252, one byte a character) as the lines of
// at most `width` characters it takes in the report: broken at the last
// blank that fits, or at the width inside a word longer than that (a long
// pattern); every line after the first begins with two blanks, so that a
// reader sees it goes on. A text that fits is one line, as it is.
std::vector<std::string> WrapReportLine(std::string_view text, std::size_t width = 80);

// The separators the report writes numbers with, for numbers shown with
// `shown`: a space-like group separator (U+202F, U+2009) becomes the
// no-break space, and where a separator still has no Windows-1252 byte the
// report falls back to "." and "," so that no number turns into "?".
NumberFormat ReportNumberFormat(const NumberFormat& shown);

// The whole block for one list window in Windows-1252, every line ended by
// CR LF. dateText is the moment of the save in the general date format.
// Control characters in names (a newline in a folder name) are written as
// "?" so that every row stays one line. Numbers (the totals line and the
// number columns) are written with ReportNumberFormat(list.numbers).
std::string ReportBlock(Language language, const ListSnapshot& list, std::string_view dateText);

// A block in its parts, for a writer that makes the rows' lines itself as
// the rows come: ReportBlock is ReportBlockHead (every line above the rows;
// list.rows is not read), then per row its four ReportFields and CR LF, then
// ReportBlockEnd.
std::string ReportBlockHead(Language language, const ListSnapshot& list,
                            std::string_view dateText);
std::string_view ReportBlockEnd();

// Field `field` (0 the path .. 3 the percent) of a row's table line: the
// text as the list shows it, in Windows-1252 with control characters as "?",
// a number column's separators (those of `shown`) swapped for the report's
// (ReportNumberFormat(shown), passed in), padded with blanks or cut to the
// field's width.
std::string ReportField(std::size_t field, std::string_view text, const NumberFormat& shown,
                        const NumberFormat& report);
// The same appended to line.
void AppendReportField(std::string& line, std::size_t field, std::string_view text,
                       const NumberFormat& shown, const NumberFormat& report);

// The line the report writes where the block before it was cut short (a
// kill in the middle of a save), in the language of the block that follows.
std::string CutBlockNote(Language language);

// The open report file. Create empties or creates it; every Append goes to
// the end of the file at once, in one write where the system allows it
// (nothing is held back in a buffer). Failures throw a Failure with the
// program's error number (61 disk full, 70 permission denied, 76 path not
// found, 68 for a FIFO or device, 75 for a folder or for a symbolic link that
// another user made in a folder others can write; 52 when no file is open).
class ReportWriter {
 public:
  ReportWriter() = default;
  ~ReportWriter() { Close(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Where a block went: onto the file's end, or into a file the writer had
  // to create because the one it had open was deleted or moved away.
  enum class Landed { kAppended, kNewFile };

  void Create(const std::string& path);
  // Opens path for appending, creating it when missing: what a report named
  // on the command line does, so that earlier blocks stay.
  void OpenForAppend(const std::string& path);
  // When the path no longer names the open file, the block goes to the path
  // again: into a new file there, or appended to the file that took the
  // name. A file that does not end as a block ends (a save killed in the
  // middle of its block) first gets the line end its last line lacks and,
  // when it begins as a report does, the CutBlockNote line in `language`;
  // nothing before is changed. A failed write takes back what it added,
  // unless another writer has appended after it (that block stays).
  // SIGTERM, SIGHUP and SIGINT wait until the block is written.
  Landed Append(std::string_view block, Language language);
  void Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool PathStillNamesOpenFile() const;
  // What goes before the next block, from how the open file ends.
  std::string BeforeBlock(Language language) const;
  // Truncates the file to begin if it still ends at end (begin < 0: no cut).
  void CutBack(off_t begin, off_t end);
  Landed OpenPathAgain();
  void Open(const std::string& path, int mode);
  int fd_ = -1;
  std::string path_;  // the path opened, kept to find the file again
};

}  // namespace dw
