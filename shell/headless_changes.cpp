// --changes: the change of every row since an earlier analysis of the same
// start directory, as a text table for a terminal or a cron mail, or as CSV.
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <array>

#include "base/analysis_history.h"
#include "dialogs/path_text.h"
#include "engine/changes.h"
#include "shell/headless_report.h"
#include "shell/save_display.h"
#include "shell/terminal_text.h"
#include "view/system_locale.h"

namespace dw {

namespace {

std::string DateOf(std::int64_t time) {
  return ReportDateText(QDateTime::fromSecsSinceEpoch(time), QLocale::system());
}

// A name on a terminal or in a mail: its control characters escaped.
std::string PathText(const std::string& path) {
  return TerminalText(path);
}

// The number columns right-aligned to their widest text, the path last.
std::string TextTable(const Changes& changes, const NumberFormat& fmt) {
  using Row = std::array<std::string, 7>;
  std::vector<Row> rows{
      {"Files then", "Files now", "MB then", "MB now", "Change MB", "Change %", "Directory"}};
  for (const ChangeRow& row : changes.rows) {
    const ChangeTexts t = TextsOf(row, Language::English, fmt);
    rows.push_back({t.filesThen, t.filesNow, t.megabytesThen, t.megabytesNow, t.changeMegabytes,
                    t.changePercent, PathText(row.path)});
  }
  std::array<std::size_t, 6> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], Characters(row[c]));
    }
  }
  std::string text;
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      text += std::string(widths[c] - Characters(row[c]) + (c == 0 ? 0 : 2), ' ') + row[c];
    }
    text += "  " + row[6] + "\n";
  }
  return text;
}

// Machine numbers, as --csv writes them: "." and no grouping, whatever the
// locale.
std::string PlainPercent(const ChangeRow& row) {
  const std::optional<double> percent = row.percent();
  return percent ? FormatFixed2(*percent, NumberFormat{".", ""}) : "";
}

// A file or a pipe gets the name as it is; a terminal must not obey it.
std::string CsvRow(const ChangeRow& row, std::string_view status, bool terminal) {
  const std::string name = DisplayText(row.path).toStdString();
  return CsvField(terminal ? TerminalText(name) : name) + ',' + std::string(status) + ',' +
         std::to_string(row.filesThen) + ',' + std::to_string(row.filesNow) + ',' +
         std::to_string(row.bytesThen) + ',' + std::to_string(row.bytesNow) + ',' +
         std::to_string(row.change()) + ',' + PlainPercent(row) + "\r\n";
}

constexpr char kCsvHeader[] =
    "path,status,files_then,files_now,bytes_then,bytes_now,bytes_change,percent_change\r\n";

}  // namespace

int WriteChanges(const std::string& dir, const std::string& since, bool csv, HeadlessOutput& io) {
  std::optional<AnalysisRecord> now;
  const int code = AnalyseForChanges(dir, io, now);
  if (!now) return code;
  const HistoryDatabase history(io.history);
  const HistoryRead read = history.Read(dir);
  PrintHistoryLines(read.lines, io.err);
  const std::vector<const AnalysisRecord*> earlier = EarlierAnalyses(read.analyses, *now);
  const int chosen =
      since.empty() ? (earlier.empty() ? -1 : 0) : ChooseSince(since, earlier).value_or(-1);
  if (chosen < 0) {
    const std::string none = earlier.empty()
                                 ? "No earlier analysis of " + PathText(dir) + " is recorded.\n"
                                 : "No analysis of " + PathText(dir) + " fits --since " +
                                       TerminalText(since) + " (" + std::to_string(earlier.size()) +
                                       " earlier recorded).\n";
    if (csv) {
      std::fputs(kCsvHeader, io.out);
      std::fputs(none.c_str(), io.err);
    } else {
      std::fputs(none.c_str(), io.out);
    }
    return code;
  }
  AnalysisRecord then = *earlier[static_cast<std::size_t>(chosen)];
  PrintHistoryLines(history.Load(then), io.err);
  const Changes changes = CompareAnalyses(then, *now);
  std::string out;
  if (csv) {
    out = kCsvHeader;
    for (const ChangeRow& row : changes.rows) {
      out += CsvRow(row, row.isNew ? "new" : row.isGone ? "gone" : "", io.outTerminal);
    }
    out += CsvRow(changes.totals, "total", io.outTerminal);
  } else {
    const NumberFormat fmt = io.numbers ? *io.numbers : SystemNumberFormat();
    out = "Changes in " + PathText(dir) + " since " + DateOf(then.time) + "\n\n" +
          TextTable(changes, fmt) + "\n" +
          ChangeTotalsLine(changes.totals, Language::English, fmt) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), io.out);
  if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
    PrintHistoryLine("dirweigh: standard output: " + Failure::FromErrno(errno).text(), io.err);
    return exit_code::kFailed;
  }
  return code;
}

}  // namespace dw
