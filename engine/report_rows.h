// The rows of a report block as a run without a window makes them: each
// row's table line once, as the walk writes the row, and at the end only the
// shares written in and the lines put in the order a new list window shows
// them (by share, largest first), so that the block is the one Save writes
// for that window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/report.h"

namespace dw {

class ReportRows {
 public:
  // numbers: the separators the list window would show the numbers with.
  explicit ReportRows(const NumberFormat& numbers);

  // Room for this many rows; never throws (without the memory they grow as
  // they come).
  void Reserve(std::size_t rows);
  // The next row in the walk's order (the path as its row shows it).
  void Add(std::string_view path, std::int64_t files, std::int64_t bytes);

  // The block: head's caption, totals line, options and unread lines (its
  // rows and numbers are not read), then the rows, which it takes (the
  // object is empty afterwards). totalBytes: the scan's; nullopt where the
  // run failed, whose list keeps its rows as written, without shares.
  std::string Block(Language language, ListSnapshot head, std::optional<std::int64_t> totalBytes,
                    std::string_view dateText);

 private:
  static constexpr std::size_t kLine = 82;  // 80 characters and CR LF
  // Room for the lines above and below the rows, so that the block is made
  // where the lines are.
  static constexpr std::size_t kRoomAround = 4096;
  NumberFormat shown_;
  NumberFormat report_;
  std::string lines_;  // kLine bytes a row, in the walk's order
  std::vector<std::int64_t> bytes_;
};

}  // namespace dw
