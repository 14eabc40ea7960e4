/*
 * Turns the raw program arguments into one CommandLine value and supplies the texts for help,
 * version and errors. ParseCommandLine makes each argument reversible text, lets Qt split it into
 * options and directories, turns names back into their bytes, and then tests the combinations mode
 * by mode. The first rule broken ends parsing with a UsageError value; nothing is printed and the
 * process never exits here, so the caller acts on the result. Directories stay as typed:
 * ResolveStartDirectory makes one absolute, and StartDirectoryError, which expects that form,
 * tests whether it opens. No state is kept between calls.
 */
#include "shell/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/failure.h"
#include "engine/changes.h"
#include "engine/paths.h"
#include "engine/scan_options.h"
#include "shell/terminal_text.h"

namespace dw {

namespace {

// Arguments are bytes, QCommandLineParser wants text. An argument that is
// valid UTF-8 is decoded as such; any other keeps its ASCII bytes and carries
// each byte from 0x80 up as the lone surrogate U+DC00 + byte, so that the
// bytes come back unchanged and an option name in it is still recognised.
constexpr char16_t kByteEscape = 0xDC00;

QString ArgumentText(const std::string& bytes) {
  const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text = QString::fromUtf8(raw);
  // Invalid UTF-8 decodes to replacement characters, so encoding it again gives other bytes and
  // the comparison fails. The whole argument is then escaped byte by byte, including sequences in
  // it that were valid on their own.
  if (text.toUtf8() == raw) return text;
  text.clear();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += b < 0x80 ? QChar(b) : QChar(static_cast<char16_t>(kByteEscape + b));
  }
  return text;
}

// Only a lone low surrogate is an escaped byte: one that follows a high
// surrogate is half of a character beyond the BMP (an emoji, CJK Extension B),
// whose low half may well lie in U+DC80..U+DCFF too.
bool IsEscapedByte(const QString& text, qsizetype i) {
  // Decoding valid UTF-8 never yields a lone surrogate, so one found here can only come from
  // ArgumentText. Bytes below 0x80 are never escaped, hence the range starts at U+DC80.
  const char16_t u = text[i].unicode();
  return u >= kByteEscape + 0x80 && u <= kByteEscape + 0xFF &&
         (i == 0 || !text[i - 1].isHighSurrogate());
}

// Reverses ArgumentText, and also works on a longer text that quotes an argument, such as the
// parser's error. For the bytes 61 E4 62 the text is a, U+DCE4, b: at i = 1 the run "a" is
// converted, then E4 is appended, start becomes 2, and the tail "b" follows after the loop.
std::string ArgumentBytes(const QString& text) {
  std::string bytes;
  qsizetype start = 0;  // the text not yet converted
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!IsEscapedByte(text, i)) continue;
    bytes += text.mid(start, i - start).toStdString();
    bytes += static_cast<char>(text[i].unicode() - kByteEscape);
    start = i + 1;
  }
  return bytes + text.mid(start).toStdString();
}

// Printed both by --help and after a usage error, so a change to the syntax here shows in both.
const char kUsageLines[] =
    "Usage: dirweigh [DIR]\n"
    "       dirweigh --report FILE [--lang D|E] DIR...\n"
    "       dirweigh --csv DIR\n"
    "       dirweigh --changes [--since DATE|N] [--alert SIZE] [--csv] DIR\n"
    "       dirweigh --filesystems [--csv] [--lang D|E]\n";

CommandLine WithAction(CommandLine::Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

CommandLine UsageError(std::string error) {
  CommandLine line = WithAction(CommandLine::Action::UsageError);
  line.error = std::move(error);
  return line;
}

// The process's current directory; nullopt when it has none (it was removed).
std::optional<std::string> CurrentDirectory() {
  // 4096 bytes is only the first try: getcwd reports ERANGE when the path does not fit, and the
  // buffer doubles until it does. Any other error ends the loop with a null pointer.
  std::vector<char> buffer(4096);
  const char* current;
  while ((current = ::getcwd(buffer.data(), buffer.size())) == nullptr && errno == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (current == nullptr) return std::nullopt;
  return std::string(current);
}

}  // namespace

// The order of the checks is part of the behaviour: when several rules are broken, the first one
// met decides the message. Each mode's branch returns, so the code below it can rely on that mode
// not having been chosen.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  QStringList texts;
  for (const std::string& arg : args) texts << ArgumentText(arg);
  // Qt takes the first item as the program name and skips it, so an empty argument list gets a
  // stand-alone name to fill that place.
  if (texts.isEmpty()) texts << QStringLiteral("dirweigh");

  // Used through parse(), which only reports success or failure. Qt's process() would exit on an
  // error by itself and needs an application object, which does not exist yet.
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version(QStringList{"v", "version"});
  const QCommandLineOption report("report", {}, "FILE");
  const QCommandLineOption lang("lang", {}, "D|E");
  const QCommandLineOption csv("csv");
  parser.addOptions({help, version, report, lang, csv});
  const QCommandLineOption exclude("exclude", {}, "PATTERN");
  const QCommandLineOption oneFileSystem(QStringList{"x", "one-file-system"});
  const QCommandLineOption linksOnce("count-links-once");
  parser.addOptions({exclude, oneFileSystem, linksOnce});
  const QCommandLineOption changes("changes");
  const QCommandLineOption since("since", {}, "DATE|N");
  const QCommandLineOption alert("alert", {}, "SIZE");
  const QCommandLineOption noHistory("no-history");
  parser.addOptions({changes, since, noHistory, alert});
  const QCommandLineOption fileSystems("filesystems");
  parser.addOptions({fileSystems});
  // The error names the argument: its bytes, escaped only where it is shown.
  if (!parser.parse(texts)) return UsageError(ArgumentBytes(parser.errorText()));
  // Help and version win over every check below, so "--help --since x" still shows the help. An
  // unknown option has already failed in parse() and is reported even beside --help.
  if (parser.isSet(help)) return WithAction(CommandLine::Action::Help);
  if (parser.isSet(version)) return WithAction(CommandLine::Action::Version);

  CommandLine line;
  for (const QString& pattern : parser.values(exclude)) {
    if (pattern.isEmpty()) return UsageError("--exclude needs a pattern");
    // "./build" means the folder build here, as du takes it; without a
    // current directory the pattern stays as typed.
    const std::string typed = ArgumentBytes(pattern);
    // front() is valid because an empty pattern was refused above. The test looks at the first
    // character alone, so ".cache" goes to PatternFromDirectory just as "./cache" does.
    const std::optional<std::string> current =
        typed.front() == '.' ? CurrentDirectory() : std::nullopt;
    line.options.exclude.push_back(current ? PatternFromDirectory(typed, *current) : typed);
  }
  line.options.oneFileSystem = parser.isSet(oneFileSystem);
  line.options.countLinksOnce = parser.isSet(linksOnce);
  for (const QString& dir : parser.positionalArguments()) {
    if (dir.isEmpty()) return UsageError("a directory name is empty");
    line.dirs.push_back(ArgumentBytes(dir));
  }
  for (const QString& name :
       {QStringLiteral("report"), QStringLiteral("lang"), QStringLiteral("since"),
        QStringLiteral("alert")}) {
    // value() would quietly use the last of several values, so a repeated option is refused
    // instead. --exclude is not in this list because its values add up.
    if (parser.values(name).size() > 1)
      return UsageError("--" + name.toStdString() + " given twice");
  }
  if (parser.isSet(lang)) {
    const QString code = parser.value(lang).toUpper();
    if (code != "D" && code != "E") return UsageError("--lang takes D or E");
    line.language = LanguageFromCode(code.toStdString());
  }

  line.noHistory = parser.isSet(noHistory);
  // Stands before the mode branches, as does the --alert check, so that every mode other than
  // --changes refuses these options instead of ignoring them.
  if (parser.isSet(since) && !parser.isSet(changes)) {
    return UsageError("--since applies only to --changes");
  }
  if (parser.isSet(alert) && !parser.isSet(changes)) {
    return UsageError("--alert applies only to --changes");
  }
  if (parser.isSet(fileSystems)) {
    if (parser.isSet(changes) || parser.isSet(report)) {
      return UsageError("--filesystems cannot be combined with --report or --changes");
    }
    if (!line.dirs.empty()) return UsageError("--filesystems takes no directory");
    if (line.options.any() || line.noHistory) {
      return UsageError("--filesystems analyses nothing: no scan options, no --no-history");
    }
    line.action = CommandLine::Action::FileSystems;
    // Beside --filesystems or --changes, --csv only selects the output form and is kept in a field
    // of its own; the Csv action is reached only without another mode.
    line.csv = parser.isSet(csv);
    return line;
  }
  // Comes before the test of --report with --csv, because --changes allows --csv and must have
  // returned by then.
  if (parser.isSet(changes)) {
    if (parser.isSet(report)) return UsageError("--report and --changes cannot be combined");
    line.action = CommandLine::Action::Changes;
    line.changesCsv = parser.isSet(csv);
    line.since = ArgumentBytes(parser.value(since));
    // The second argument is empty, so only the form of the text is tested here, without any
    // recorded analyses. Without --since the value is "" and the test is skipped.
    if (parser.isSet(since) && !ChooseSince(line.since, {})) {
      return UsageError("--since takes a date (YYYY-MM-DD) or a number of analyses back");
    }
    if (parser.isSet(alert)) {
      line.alertBytes = ParseSize(ArgumentBytes(parser.value(alert)));
      // Tests whether a size was read, not its value: "--alert 0" is accepted and stores 0, which
      // differs from an unset alertBytes.
      if (!line.alertBytes) return UsageError("--alert takes a size such as 500M or 5G");
    }
    if (line.dirs.size() != 1) return UsageError("--changes takes exactly one directory");
    return line;
  }
  if (parser.isSet(report) && parser.isSet(csv)) {
    return UsageError("--report and --csv cannot be combined");
  }
  if (parser.isSet(report)) {
    line.action = CommandLine::Action::Report;
    line.reportFile = ArgumentBytes(parser.value(report));
    if (line.reportFile.empty()) return UsageError("--report needs a file name");
    if (line.dirs.empty()) return UsageError("--report needs at least one directory");
    return line;
  }
  // Only --csv and the window are left at this point, and neither takes --lang.
  if (line.language) {
    return UsageError("--lang applies only to --report, --changes and --filesystems");
  }
  if (parser.isSet(csv)) {
    line.action = CommandLine::Action::Csv;
    if (line.dirs.size() != 1) return UsageError("--csv takes exactly one directory");
    return line;
  }
  // What remains is the window, the default action, with no directory or one.
  if (line.noHistory) return UsageError("--no-history applies only to runs without a window");
  if (line.dirs.size() > 1) return UsageError("the window opens at most one directory");
  return line;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  return ParseCommandLine(std::vector<std::string>(argv, argv + argc));
}

// Written by hand, not generated from the options, so a new option, default or exit status in
// ParseCommandLine or exit_code has to be entered here too.
std::string HelpText() {
  return std::string(kUsageLines) +
         "\n"
         "Shows how much disk space a directory tree uses: one row for the files\n"
         "directly in DIR and one for each subdirectory with everything below it.\n"
         "\n"
         "Without options the window opens; with DIR it starts analysing DIR at once.\n"
         "\n"
         "Options:\n"
         "  -h, --help       show this help and exit\n"
         "  -v, --version    show the version and exit\n"
         "  --report FILE    analyse each DIR without a window and append its report\n"
         "                   block to FILE (created when missing), as Save writes it;\n"
         "                   FILE - is standard output\n"
         "  --lang D|E       texts of the report, of --changes and of --filesystems:\n"
         "                   D German, E English (default: the language chosen in the\n"
         "                   window, else English)\n"
         "  --csv            analyse DIR without a window and write its rows to standard\n"
         "                   output as CSV: path, files, bytes, megabytes, percent\n"
         "                   (\".\" decimals, no grouping; largest first by bytes)\n"
         "  --changes        analyse DIR without a window and show the change of each\n"
         "                   row since an earlier analysis of DIR, and the folders\n"
         "                   below where it grew (with --csv: every row and recorded\n"
         "                   folder with exact bytes); by default the analysis is the\n"
         "                   last one with the same scan options, else the last one\n"
         "  --since DATE|N   the earlier analysis: the last one on or before DATE\n"
         "                   (YYYY-MM-DD), or the N-th last\n"
         "  --alert SIZE     with --changes: print the changes, and end with exit\n"
         "                   status 3, only when the tree grew by more than SIZE\n"
         "                   (500M, 5G: units of 1,000); else print nothing\n"
         "  --no-history     do not record this run in the history of analyses\n"
         "  --filesystems    list the mounted file systems the drive list offers, with\n"
         "                   their size, used and free space, as df does (with --csv:\n"
         "                   mount point, type, size, used, free in exact bytes)\n"
         "\n"
         "Scan options, for the window, --report, --csv and --changes alike:\n"
         "  --exclude PATTERN      leave out the folders and files that match the shell\n"
         "                         pattern: by name, or by path when PATTERN holds a \"/\"\n"
         "                         (one that begins with ./ or ../ is taken from the\n"
         "                         current directory); may be given more than once\n"
         "  -x, --one-file-system  do not enter folders on other file systems\n"
         "  --count-links-once     count a file with several names (hard links) once\n"
         "\n"
         "A folder that cannot be read counts as empty, as in the window, and is one\n"
         "line on standard error (dirweigh: cannot read 'PATH': Permission denied).\n"
         "\n"
         "A relative DIR is taken from the current directory. Exit status: 0 when\n"
         "every DIR was written whole, 1 when any failed, or was written but not all\n"
         "of its tree could be read, 2 for a wrong command line, 3 when --alert found\n"
         "more growth, 130 after Ctrl+C.\n"
         "\n"
         "Every completed analysis is recorded in the SQLite database\n"
         "$XDG_STATE_HOME/dirweigh/history.sqlite (default ~/.local/state/dirweigh/):\n"
         "all of the last 30 days, then one a week, after a year one a month, within\n"
         "32 MiB. History=0 in section [Settings] of the settings file turns that off.\n";
}

// Reads digits, an optional fraction, and an optional unit, in whole numbers throughout. "1.5M"
// gives whole 1, fraction 5, scale 10 and unit 1,000,000, so part is 5 * 100,000 and the result
// 1,500,000. Signs, spaces and a missing leading digit, as in ".5G", give nullopt.
std::optional<std::int64_t> ParseSize(std::string_view text) {
  std::size_t at = 0;
  std::int64_t whole = 0;
  const auto digit = [&](std::size_t i) {
    // The bounds test comes first, so the loops may ask for the position just past the end.
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
  };
  if (!digit(0)) return std::nullopt;
  for (; digit(at); ++at) {
    // Checked before the multiplication, because signed overflow is undefined; below this limit
    // even a digit of 9 still fits.
    if (whole > (INT64_MAX - 9) / 10) return std::nullopt;
    whole = whole * 10 + (text[at] - '0');
  }
  // The fraction's first nine places: more than any unit needs.
  std::int64_t fraction = 0, scale = 1;
  if (at < text.size() && text[at] == '.') {
    // A point must be followed by a digit, so "5." is refused.
    if (!digit(++at)) return std::nullopt;
    for (; digit(at); ++at) {
      // Further digits are still read, so that they are not taken for a unit, but they no longer
      // count.
      if (scale < 1'000'000'000) {
        fraction = fraction * 10 + (text[at] - '0');
        scale *= 10;
      }
    }
  }
  std::int64_t unit = 1;
  if (at < text.size()) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "5g" and "5G" are the
    // same.
    switch (text[at] | 0x20) {
      case 'k':
        unit = 1'000;
        break;
      case 'm':
        unit = 1'000'000;
        break;
      case 'g':
        unit = 1'000'000'000;
        break;
      case 't':
        unit = 1'000'000'000'000;
        break;
      default:
        // 0 marks a character that is no unit letter. It is not consumed, because it may still be
        // the "B" of plain bytes: "5B" sets unit to 1 below, while "5X" stays at 0 and is refused.
        unit = 0;
        break;
    }
    if (unit != 0) ++at;
    if (at < text.size() && (text[at] | 0x20) == 'b') {
      ++at;
      if (unit == 0) unit = 1;
    }
    if (unit == 0) return std::nullopt;
  }
  // Refuses leftover text such as the second B of "5BB", and makes sure that whole * unit below
  // cannot overflow: 9223372T still passes, 9223373T does not.
  if (at != text.size() || whole > INT64_MAX / unit) return std::nullopt;
  // Units and scales are powers of ten, so one divides the other.
  const std::int64_t part = unit >= scale ? fraction * (unit / scale) : fraction / (scale / unit);
  // The fraction can still exceed the limit by itself: 9223372.9T passes the check above and is
  // refused here. Digits finer than a byte are cut off, so "1.2345K" gives 1234.
  if (whole * unit > INT64_MAX - part) return std::nullopt;
  return whole * unit + part;
}

std::string VersionText() {
  return std::string("dirweigh ") + kVersionText + "\n";
}

std::string UsageErrorText(std::string_view error) {
  return "dirweigh: " + TerminalText(error) + "\n" + kUsageLines +
         "Try 'dirweigh --help' for more information.\n";
}

std::string StartDirectoryError(const std::string& dir) {
  // The scan counts a start directory it cannot list as empty; for a named
  // one that would be a silent, wrong result, so it is checked first.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // O_DIRECTORY makes a plain file fail and O_RDONLY demands read permission, so a missing path, a
  // file and an unreadable folder all end here, each with its own errno text.
  if (fd < 0) {
    return "dirweigh: " + TerminalText(dir) + ": " + Failure::FromErrno(errno).text() + "\n";
  }
  ::close(fd);
  return {};
}

// Works on its arguments alone, without asking the system for the current directory.
std::string ResolveStartDirectory(std::string_view dir, std::string_view current) {
  return NormalizePath(current, dir);
}

std::string ResolveStartDirectory(std::string_view dir) {
  // An absolute path needs no current directory, so it resolves even when that directory has been
  // removed; "/" is passed only to fill the base.
  if (!dir.empty() && dir.front() == '/') return ResolveStartDirectory(dir, "/");
  // Without a current directory (it was removed) a relative name stays as it
  // is; opening it then fails with its own message.
  const std::optional<std::string> current = CurrentDirectory();
  if (!current) return std::string(dir);
  return ResolveStartDirectory(dir, *current);
}

}  // namespace dw
