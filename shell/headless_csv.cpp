// --csv: the rows of one analysis as RFC 4180 records, each record made as
// the walk writes its row, and put in order by exact bytes at the end.
#include <algorithm>
#include <cstdint>
#include <exception>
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
class CsvRows : public RowSink {
 public:
  explicit CsvRows(bool terminal) : terminal_(terminal) {}

  void Expect(std::size_t rows) override {
    try {
      // About what a record and its path take.
      text_.reserve(rows * 64);
      paths_.reserve(rows * 48);
      rows_.reserve(rows);
    } catch (const std::exception&) {
      // They grow as they come.
    }
  }

  void Row(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    const std::size_t at = text_.size();
    // A file or a pipe gets the name as it is; a terminal must not obey it.
    std::string decoded;
    std::string_view name = path;
    if (!ShownAsItIs(path)) name = decoded = DisplayText(path).toStdString();
    if (terminal_) {
      AppendCsvField(text_, TerminalText(name));
    } else {
      AppendCsvField(text_, name);
    }
    text_ += ',';
    text_ += FormatCount(files);
    text_ += ',';
    text_ += std::to_string(bytes);
    text_ += ',';
    text_ += FormatMegabytes(bytes, kMachineNumbers);
    text_ += ',';
    rows_.push_back({at, text_.size() - at, paths_.size(), path.size(), bytes, 0});
    paths_ += path;
    total_ += bytes;
  }

  // Every record with its percent, by exact bytes, largest first, equal
  // bytes by path, so that equal shares keep one order from run to run; a
  // tree without bytes has no shares.
  std::string Text() {
    std::sort(rows_.begin(), rows_.end(),
              [](const Record& a, const Record& b) { return a.bytes > b.bytes; });
    for (auto run = rows_.begin(); run != rows_.end();) {
      const auto end = std::find_if(run, rows_.end(),
                                    [&run](const Record& r) { return r.bytes != run->bytes; });
      // The paths of a run agree up to where the first one parts from any other.
      std::size_t agree = run->pathSize;
      for (auto r = run + 1; r != end; ++r) {
        const std::string_view a = PathOf(*run), b = PathOf(*r);
        const std::size_t n = std::min(agree, b.size());
        agree = static_cast<std::size_t>(
            std::mismatch(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), a.begin()).first -
            b.begin());
      }
      SortByPath(run, end, agree);
      run = end;
    }
    std::string csv = "path,files,bytes,megabytes,percent\r\n";
    csv.reserve(csv.size() + text_.size() + 9 * rows_.size());
    std::string percent;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const Record& row = rows_[k];
      // Equal bytes come together (every empty folder): their share is made once.
      if (k == 0 || row.bytes != rows_[k - 1].bytes) {
        percent = FormatFixed2(total_ > 0 ? static_cast<double>(row.bytes) * 100.0 /
                                                static_cast<double>(total_)
                                          : 0.0,
                               kMachineNumbers);
      }
      csv.append(text_, row.at, row.size);
      csv += percent;
      csv += "\r\n";
    }
    return csv;
  }

 private:
  struct Record {
    std::size_t at, size;          // its record so far in text_
    std::size_t pathAt, pathSize;  // its path in paths_
    std::int64_t bytes;
    std::uint64_t key;  // eight bytes of the path, while the rows are sorted by it
  };
  using Records = std::vector<Record>::iterator;

  std::string_view PathOf(const Record& row) const {
    return std::string_view(paths_).substr(row.pathAt, row.pathSize);
  }

  // Rows whose paths agree in their first `at` bytes, in the order of their
  // paths: by the next eight bytes taken as one number (a path that ends
  // there has zeros after its end, which no name holds), then the rows whose
  // eight bytes agree too by the bytes after them. Most paths share long
  // starts (the start directory), which a comparison of whole paths would
  // go through again and again.
  void SortByPath(Records first, Records last, std::size_t at) {
    if (last - first < 16) {
      std::sort(first, last, [this, at](const Record& a, const Record& b) {
        return PathOf(a).substr(std::min(at, a.pathSize)) <
               PathOf(b).substr(std::min(at, b.pathSize));
      });
      return;
    }
    for (auto r = first; r != last; ++r) {
      const std::string_view path = PathOf(*r);
      r->key = 0;
      for (std::size_t i = at; i < at + 8; ++i) {
        r->key = r->key << 8 | (i < path.size() ? static_cast<unsigned char>(path[i]) : 0u);
      }
    }
    std::sort(first, last, [](const Record& a, const Record& b) { return a.key < b.key; });
    for (auto run = first; run != last;) {
      const auto end =
          std::find_if(run, last, [&run](const Record& r) { return r.key != run->key; });
      // Paths that have ended agree for good (each path is one row's).
      if (end - run > 1 && std::any_of(run, end, [at](const Record& r) { return r.pathSize > at + 8; })) {
        SortByPath(run, end, at + 8);
      }
      run = end;
    }
  }

  bool terminal_;
  std::string text_;
  std::string paths_;
  std::vector<Record> rows_;
  std::int64_t total_ = 0;
};

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

void AppendCsvField(std::string& out, std::string_view text) {
  // ';' and tab too: spreadsheets that split at them would otherwise take
  // what follows as a cell of its own, and a cell "=..." as a formula.
  if (std::none_of(text.begin(), text.end(), [](char c) {
        return c == ',' || c == '"' || c == ';' || c == '\t' || c == '\r' || c == '\n';
      })) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

int WriteCsv(const std::string& dir, HeadlessOutput& io, const ScanOptions& options) {
  const InterruptGuard guard;
  CsvRows rows(io.outTerminal);
  const std::optional<Analysis> analysis = Analyse(dir, io, options, rows);
  if (!analysis) return exit_code::kFailed;
  if (Interrupted()) return exit_code::kInterrupted;
  if (!WriteOut(rows.Text(), io)) return exit_code::kFailed;
  return analysis->incomplete ? exit_code::kFailed : exit_code::kOk;
}

}  // namespace dw
