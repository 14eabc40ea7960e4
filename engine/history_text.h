// The text history that earlier versions kept ($XDG_STATE_HOME/dirweigh/
// history), read once to bring its analyses into the database. The file is
// one line per item:
//   dirweigh history 1
//   A <time> <files> <bytes> <rows> <body length> <start directory>
//   R <files> <bytes> <name>            (one per row; "." = the start's own files)
//   Z <FNV-1a 32 of the A and R lines, 8 hex digits>
// Names are bytes; "\" and control characters are written as "\\" and "\xHH".
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/history.h"

namespace dw {

// What a reading of the text history found.
struct TextHistoryRead {
  int records = 0;  // whole records handed on
  int damaged = 0;  // records skipped: cut short, changed, or not records at all
  // Why the file could not be read at all ("" when it was read or is
  // missing; `missing` then tells which).
  std::string problem;
  bool missing = false;
};

// Reads the file at path record by record, holding one record at a time,
// and hands each whole one to `each` (its rows with full paths, in the
// file's order). A damaged record is skipped and counted; the record after
// it is still read. The file must be a regular file (a FIFO or device is a
// problem, never a wait) and a symbolic link in a folder others can write
// must be the user's or root's. Of a file longer than the largest one any
// version wrote, only the last part of that length is read.
TextHistoryRead ReadTextHistory(const std::filesystem::path& path,
                                const std::function<void(AnalysisRecord&&)>& each);

namespace history {
// The bound earlier versions kept the text file within.
inline constexpr std::int64_t kTextMaxBytes = std::int64_t{64} << 20;
}  // namespace history

}  // namespace dw
