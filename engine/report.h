// The report file: one block of plain text per saved list window, an
// 80-column table in Windows-1252 with CR LF line ends, appended to a file
// that stays open between saves.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/grid_store.h"
#include "engine/language.h"

namespace dw {

// What a block shows of one list window, as the window shows it.
struct ListSnapshot {
  std::string caption;                           // the start directory
  std::string totalsLine;                        // the caption of the list frame
  std::vector<std::array<std::string, 4>> rows;  // the grid's data rows, in their order
};

// The data rows of a grid store: rows 1 to rowCount - 2 (row 0 is the header,
// the last row the empty one).
inline ListSnapshot SnapshotOf(const GridStore& grid, std::string caption, std::string totalsLine) {
  ListSnapshot s{std::move(caption), std::move(totalsLine), {}};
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

// The whole block for one list window in Windows-1252, every line ended by
// CR LF. dateText is the moment of the save in the general date format.
// Control characters in names (a newline in a folder name) are written as
// "?" so that every row stays one line.
std::string ReportBlock(Language language, const ListSnapshot& list, std::string_view dateText);

// The open report file. Create empties or creates it; every Append goes to
// the file at once (nothing is held back in a buffer). Failures throw a
// Failure with the program's error number (61 disk full, 70 permission
// denied, 76 path not found; 52 when no file is open); what was written
// before stays in the file.
class ReportWriter {
 public:
  ReportWriter() = default;
  ~ReportWriter() { Close(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  void Create(const std::string& path);
  // Opens path for appending, creating it when missing: what a report named
  // on the command line does, so that earlier blocks stay.
  void OpenForAppend(const std::string& path);
  void Append(std::string_view bytes);
  void Close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  void Open(const std::string& path, int mode);
  int fd_ = -1;
};

}  // namespace dw
