#include "engine/report_rows.h"

#include <cstring>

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

void ReportRows::Add(std::string_view path, std::int64_t files, std::int64_t bytes) {
  lines_ += ReportField(0, path, shown_, report_);
  lines_ += ReportField(1, FormatCount(files), shown_, report_);
  lines_ += ReportField(2, FormatMegabytes(bytes, shown_), shown_, report_);
  lines_.append(kReportFieldWidths[3], ' ');  // the share, once the total is known
  lines_ += "\r\n";
  bytes_.push_back(bytes);
}

std::string ReportRows::Block(Language language, ListSnapshot head,
                              std::optional<std::int64_t> totalBytes, std::string_view dateText) {
  head.numbers = shown_;
  std::string block = ReportBlockHead(language, head, dateText);
  std::vector<std::size_t> order;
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
    order = SortedOrder(shares, SortOrder::Descending);
  }
  block.reserve(block.size() + lines_.size() + ReportBlockEnd().size());
  for (std::size_t k = 0; k < bytes_.size(); ++k) {
    block.append(lines_, (order.empty() ? k : order[k]) * kLine, kLine);
  }
  block += ReportBlockEnd();
  return block;
}

}  // namespace dw
