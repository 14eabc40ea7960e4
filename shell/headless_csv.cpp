// --csv: the rows of one analysis as RFC 4180 records, each record made as
// the walk writes its row, and put in order by exact bytes at the end.
#include <algorithm>
#include <string_view>
#include <vector>

#include "shell/headless_analysis.h"
#include "shell/terminal_text.h"
#include "view/display_text.h"

namespace dw {

namespace {

// Numbers as programs read them, whatever the user's locale: "." and no
// grouping.
const NumberFormat kMachineNumbers{".", ""};

// The records in the walk's order, each but its percent, which waits for
// the total.
class CsvRows {
 public:
  explicit CsvRows(bool terminal) : terminal_(terminal) {}

  void Add(const std::string& path, std::int64_t files, std::int64_t bytes) {
    const std::size_t at = text_.size();
    // A file or a pipe gets the name as it is; a terminal must not obey it.
    const std::string name = DisplayUtf8(path);
    text_ += CsvField(terminal_ ? TerminalText(name) : name);
    text_ += ',';
    text_ += FormatCount(files);
    text_ += ',';
    text_ += std::to_string(bytes);
    text_ += ',';
    text_ += FormatMegabytes(bytes, kMachineNumbers);
    text_ += ',';
    rows_.push_back({at, text_.size() - at, paths_.size(), path.size(), bytes});
    paths_ += path;
    total_ += bytes;
  }

  // Every record with its percent, by exact bytes, largest first, equal
  // bytes by path, so that equal shares keep one order from run to run; a
  // tree without bytes has no shares.
  std::string Text() {
    const auto path = [this](const Row& row) {
      return std::string_view(paths_).substr(row.pathAt, row.pathSize);
    };
    std::sort(rows_.begin(), rows_.end(), [&path](const Row& a, const Row& b) {
      return a.bytes != b.bytes ? a.bytes > b.bytes : path(a) < path(b);
    });
    std::string csv = "path,files,bytes,megabytes,percent\r\n";
    csv.reserve(csv.size() + text_.size() + 9 * rows_.size());
    for (const Row& row : rows_) {
      const double percent = total_ > 0 ? static_cast<double>(row.bytes) * 100.0 /
                                              static_cast<double>(total_)
                                        : 0.0;
      csv.append(text_, row.at, row.size);
      csv += FormatFixed2(percent, kMachineNumbers);
      csv += "\r\n";
    }
    return csv;
  }

 private:
  struct Row {
    std::size_t at, size;          // its record so far in text_
    std::size_t pathAt, pathSize;  // its path in paths_
    std::int64_t bytes;
  };
  bool terminal_;
  std::string text_;
  std::string paths_;
  std::vector<Row> rows_;
  std::int64_t total_ = 0;
};

}  // namespace

std::string CsvField(std::string_view text) {
  // ';' and tab too: spreadsheets that split at them would otherwise take
  // what follows as a cell of its own, and a cell "=..." as a formula.
  if (text.find_first_of(",\";\t\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

int WriteCsv(const std::string& dir, HeadlessOutput& io, const ScanOptions& options) {
  const InterruptGuard guard;
  CsvRows rows(io.outTerminal);
  const std::optional<Analysis> analysis =
      Analyse(dir, io, options,
              [&rows](const std::string& path, std::int64_t files, std::int64_t bytes) {
                rows.Add(path, files, bytes);
              });
  if (!analysis) return exit_code::kFailed;
  if (Interrupted()) return exit_code::kInterrupted;
  if (!WriteOut(rows.Text(), io)) return exit_code::kFailed;
  return analysis->incomplete ? exit_code::kFailed : exit_code::kOk;
}

}  // namespace dw
