#include "shell/headless_changes.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <array>

#include "base/analysis_history.h"
#include "engine/changes.h"
#include "shell/headless_analysis.h"
#include "shell/save_display.h"
#include "shell/terminal_text.h"
#include "view/display_text.h"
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
std::string TextTable(const Changes& changes, Language language, const NumberFormat& fmt) {
  using Row = std::array<std::string, kChangeColumns>;
  // The headings on one line each, the path's last.
  Row heading;
  for (int c = 0; c < kChangeColumns; ++c) {
    std::string text = ChangeHeading((c + 1) % kChangeColumns, language);
    std::replace(text.begin(), text.end(), '\n', ' ');
    heading[static_cast<std::size_t>(c)] = text;
  }
  std::vector<Row> rows{heading};
  for (const ChangeRow& row : changes.rows) {
    const ChangeTexts t = TextsOf(row, language, fmt);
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

// A file or a pipe gets the name as it is; a terminal must not obey it. A
// folder below the limit on one side has no numbers there, nor a change.
std::string CsvRow(const ChangeRow& row, std::string_view status, bool terminal) {
  const std::string name = DisplayUtf8(row.path);
  const auto number = [](bool known, std::int64_t n) { return known ? std::to_string(n) : ""; };
  const bool both = !row.belowThen && !row.belowNow;
  return CsvField(terminal ? TerminalText(name) : name) + ',' + std::string(status) + ',' +
         number(!row.belowThen, row.filesThen) + ',' + number(!row.belowNow, row.filesNow) + ',' +
         number(!row.belowThen, row.bytesThen) + ',' + number(!row.belowNow, row.bytesNow) + ',' +
         number(both, row.change()) + ',' + PlainPercent(row) + "\r\n";
}

std::string StatusOf(const ChangeRow& row) {
  return row.isExcluded  ? "excluded"
         : row.isNew     ? "new"
         : row.isGone    ? "gone"
         : row.belowThen ? "below_limit_then"
         : row.belowNow  ? "below_limit_now"
                         : "";
}

// "Wo es gewachsen ist:" / "Where it grew:" and a line per folder, its
// change right-aligned; "" when nothing grew by a megabyte.
std::string WhereItGrewText(const Changes& changes, Language language, const NumberFormat& fmt) {
  const std::vector<const ChangeRow*> grew = WhereItGrew(changes);
  if (grew.empty()) return "";
  std::vector<std::string> amounts;
  std::size_t width = 0;
  for (const ChangeRow* row : grew) {
    amounts.push_back(TextsOf(*row, language, fmt).changeMegabytes + " MB");
    width = std::max(width, Characters(amounts.back()));
  }
  std::string text =
      std::string("\n") + Tr(language, "Wo es gewachsen ist:", "Where it grew:") + "\n";
  for (std::size_t i = 0; i < grew.size(); ++i) {
    text += std::string(2 + width - Characters(amounts[i]), ' ') + amounts[i] + "  " +
            PathText(grew[i]->path) + "\n";
  }
  if (std::any_of(grew.begin(), grew.end(),
                  [](const ChangeRow* row) { return row->belowThen || row->belowNow; })) {
    text += BelowLimitNote(changes, language, fmt) + "\n";
  }
  return text;
}

constexpr char kCsvHeader[] =
    "path,status,files_then,files_now,bytes_then,bytes_now,bytes_change,percent_change\r\n";

// What is said when there is nothing to compare with.
std::string NothingToCompare(const std::string& dir, const std::string& since, std::size_t earlier,
                             Language language) {
  if (earlier == 0) {
    return Tr(language, "Keine frühere Analyse von ", "No earlier analysis of ") + PathText(dir) +
           Tr(language, " gespeichert.\n", " is recorded.\n");
  }
  return Tr(language, "Keine Analyse von ", "No analysis of ") + PathText(dir) +
         Tr(language, " passt zu --since ", " fits --since ") + TerminalText(since) + " (" +
         std::to_string(earlier) +
         Tr(language, " frühere gespeichert).\n", " earlier recorded).\n");
}

}  // namespace

int AnalyseForChanges(const std::string& dir, HeadlessOutput& io, const ScanOptions& options,
                      std::optional<AnalysisRecord>& now) {
  const InterruptGuard guard;
  // The record keeps the rows; nothing else is made of them.
  struct None : RowSink {
    void Row(const std::string&, std::int64_t, std::int64_t) override {}
  } none;
  std::optional<Analysis> analysis = Analyse(dir, io, options, none, true);
  if (!analysis) return exit_code::kFailed;
  if (Interrupted()) return exit_code::kInterrupted;
  now = std::move(analysis->record);
  return analysis->incomplete ? exit_code::kFailed : exit_code::kOk;
}

ChangesChoice ChangesChoiceOf(const CommandLine& line, const ProfileFile& settings) {
  ChangesChoice choice;
  choice.since = line.since;
  choice.csv = line.changesCsv;
  choice.options = line.options;
  choice.alertBytes = line.alertBytes;
  choice.language =
      line.language ? *line.language : ReadLanguage(settings).value_or(Language::English);
  return choice;
}

int WriteChanges(const std::string& dir, const ChangesChoice& choice, HeadlessOutput& io) {
  const Language language = choice.language;
  std::optional<AnalysisRecord> now;
  const int code = AnalyseForChanges(dir, io, choice.options, now);
  if (!now) return code;
  const HistoryDatabase history(io.history);
  const HistoryRead read = history.Read(dir);
  PrintHistoryLines(read.lines, io.err);
  const std::vector<const AnalysisRecord*> earlier = EarlierAnalyses(read.analyses, *now);
  const int chosen = choice.since.empty() ? DefaultEarlier(earlier, *now)
                                          : ChooseSince(choice.since, earlier).value_or(-1);
  // Watching for growth, no earlier analysis is no news.
  if (chosen < 0 && choice.alertBytes) return code;
  if (chosen < 0) {
    const std::string none = NothingToCompare(dir, choice.since, earlier.size(), language);
    if (choice.csv) {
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
  const bool grew = choice.alertBytes && changes.totals.change() > *choice.alertBytes;
  if (choice.alertBytes && !grew) return code;
  const ComparisonNotes notes = NotesOf(then, *now, language);
  std::string out;
  if (choice.csv) {
    // The rows say what they are; standard error says what they leave out.
    for (const std::string* note : {&notes.otherOptions, &notes.incomplete}) {
      if (!note->empty()) PrintHistoryLine("dirweigh: " + TerminalText(dir) + ": " + *note, io.err);
    }
    out = kCsvHeader;
    for (const ChangeRow& row : changes.rows) out += CsvRow(row, StatusOf(row), io.outTerminal);
    // Then every folder below the rows that either analysis kept.
    for (const ChangeRow& row : changes.folders) {
      out += CsvRow(row, StatusOf(row), io.outTerminal);
    }
    out += CsvRow(changes.totals, "total", io.outTerminal);
  } else {
    const NumberFormat fmt = io.numbers ? *io.numbers : SystemNumberFormat();
    out = Tr(language, "Änderungen in ", "Changes in ") + PathText(dir) +
          Tr(language, " seit ", " since ") + DateOf(then.time);
    // Not the last analysis: the last one was made with other options.
    if (choice.since.empty() && chosen > 0) {
      out += Tr(language, " (die letzte mit denselben Scan-Optionen)",
                " (the last one with the same scan options)");
    }
    out += "\n";
    for (const std::string& note : notes.lines()) out += TerminalText(note) + "\n";
    out += "\n" + TextTable(changes, language, fmt) + "\n" +
           ChangeTotalsLine(changes.totals, language, fmt) + "\n" +
           WhereItGrewText(changes, language, fmt);
  }
  std::fwrite(out.data(), 1, out.size(), io.out);
  if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
    PrintHistoryLine("dirweigh: standard output: " + Failure::FromErrno(errno).text(), io.err);
    return exit_code::kFailed;
  }
  return grew ? exit_code::kGrew : code;
}

}  // namespace dw
