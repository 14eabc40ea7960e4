#include "engine/report_rows.h"

#include <cstring>
#include <exception>

#include "engine/run.h"
#include "engine/sort_array.h"

namespace dw {

namespace {

// Where the percent field begins in a table line.
constexpr std::size_t kShareAt =
    kReportFieldWidths[0] + kReportFieldWidths[1] + kReportFieldWidths[2];
static_assert(kShareAt + kReportFieldWidths[3] == 80);

}  // namespace

ReportRows::ReportRows(const NumberFormat& numbers)
    : shown_(numbers), report_(ReportNumberFormat(numbers)) {}

void ReportRows::Reserve(std::size_t rows) {
  try {
    lines_.reserve(rows * kLine + kRoomAround);
    bytes_.reserve(rows);
  } catch (const std::exception&) {
    // They grow as they come.
  }
}

void ReportRows::Add(std::string_view path, std::int64_t files, std::int64_t bytes) {
  AppendReportField(lines_, 0, path, shown_, report_);
  AppendReportField(lines_, 1, FormatCount(files), shown_, report_);
  AppendReportField(lines_, 2, FormatMegabytes(bytes, shown_), shown_, report_);
  lines_.append(kReportFieldWidths[3], ' ');  // the share, once the total is known
  lines_ += "\r\n";
  bytes_.push_back(bytes);
}

std::string ReportRows::Block(Language language, ListSnapshot head,
                              std::optional<std::int64_t> totalBytes, std::string_view dateText) {
  head.numbers = shown_;
  if (totalBytes) {
    // The list sorts by the share each row shows, as a number.
    std::vector<float> shares(bytes_.size());
    RowShares(bytes_, *totalBytes, shown_,
              [&](std::size_t k, const std::string& text, std::optional<std::int64_t> hundredths) {
                const std::string field = ReportField(3, text, shown_, report_);
                std::memcpy(&lines_[k * kLine + kShareAt], field.data(), field.size());
                shares[k] = static_cast<float>(hundredths ? HundredthsValue(*hundredths)
                                                          : ParseNumber(text, shown_).value_or(0));
              });
    std::vector<std::size_t> order = SortedOrder(shares, SortOrder::Descending);
    // The lines to their places where they are, cycle by cycle: no second
    // copy of them all.
    const std::size_t n = order.size();
    char held[kLine];
    for (std::size_t start = 0; start < n; ++start) {
      if (order[start] == n || order[start] == start) continue;
      std::memcpy(held, &lines_[start * kLine], kLine);
      std::size_t at = start;
      while (order[at] != start) {
        const std::size_t from = order[at];
        std::memcpy(&lines_[at * kLine], &lines_[from * kLine], kLine);
        order[at] = n;
        at = from;
      }
      std::memcpy(&lines_[at * kLine], held, kLine);
      order[at] = n;
    }
  }
  // Into the room kept in front of the lines, where they have it.
  std::string block = std::move(lines_);
  block.insert(0, ReportBlockHead(language, head, dateText));
  block += ReportBlockEnd();
  lines_.clear();
  bytes_.clear();
  return block;
}

}  // namespace dw
