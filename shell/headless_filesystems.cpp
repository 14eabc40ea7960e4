// --filesystems: the volumes the drive list offers, each with its size, the
// space used and the space free, as df shows them.
#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/failure.h"
#include "shell/headless_report.h"
#include "shell/terminal_text.h"
#include "view/display_text.h"
#include "view/system_locale.h"

namespace dw {

namespace {

// A mount point in CSV: a name that is not UTF-8 with replacement
// characters, as the lists show it, and on a terminal its control
// characters escaped, as --csv writes names.
std::string CsvRoot(const std::string& root, const HeadlessOutput& io) {
  const std::string text = DisplayUtf8(root);
  return io.outTerminal ? TerminalText(text) : text;
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
  const std::size_t fill = width - std::min(width, Characters(text));
  return right ? std::string(fill, ' ') + text : text + std::string(fill, ' ');
}

std::string Table(const std::vector<Volume>& volumes, Language language,
                  const NumberFormat& numbers) {
  using Line = std::array<std::string, 5>;
  std::vector<Line> lines;
  lines.push_back({Tr(language, "Eingehängt auf", "Mounted on"), Tr(language, "Typ", "Type"),
                   Tr(language, "Größe", "Size"), Tr(language, "Belegt", "Used"),
                   Tr(language, "Frei", "Free")});
  for (const Volume& v : volumes) {
    // A table is read: its names always escaped, so every line stays one.
    Line line{TerminalText(v.root), TerminalText(v.type), "-", "-", "-"};
    if (v.space) {
      line[2] = FormatSize(v.space->size, numbers);
      line[3] = FormatSize(v.space->used, numbers);
      line[4] = FormatSize(v.space->free, numbers);
    }
    lines.push_back(std::move(line));
  }
  std::array<std::size_t, 5> width{};
  for (const Line& line : lines) {
    for (std::size_t c = 0; c < width.size(); ++c) {
      width[c] = std::max(width[c], Characters(line[c]));
    }
  }
  std::string out;
  for (const Line& line : lines) {
    std::string text;
    for (std::size_t c = 0; c < width.size(); ++c) {
      if (c > 0) text += "  ";
      text += Padded(line[c], width[c], c >= 2);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

std::string Csv(const std::vector<Volume>& volumes, const HeadlessOutput& io) {
  std::string out = "mount point,type,size,used,free\r\n";
  for (const Volume& v : volumes) {
    out += CsvField(CsvRoot(v.root, io)) + ',' + CsvField(v.type);
    if (v.space) {
      out += ',' + std::to_string(v.space->size) + ',' + std::to_string(v.space->used) + ',' +
             std::to_string(v.space->free);
    } else {
      out += ",,,";
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

int WriteFileSystems(const std::vector<Volume>& volumes, Language language, bool csv,
                     HeadlessOutput& io) {
  const std::string out =
      csv ? Csv(volumes, io)
          : Table(volumes, language, io.numbers ? *io.numbers : SystemNumberFormat());
  std::fwrite(out.data(), 1, out.size(), io.out);
  if (std::fflush(io.out) != 0 || std::ferror(io.out)) {
    const std::string line = "dirweigh: standard output: " + Failure::FromErrno(errno).text() + "\n";
    std::fwrite(line.data(), 1, line.size(), io.err);
    return exit_code::kFailed;
  }
  // A volume whose space could not be read is a line without numbers and
  // one line on standard error, as df says it; the others are all there.
  int code = exit_code::kOk;
  for (const Volume& v : volumes) {
    if (v.space || v.spaceError == 0) continue;
    const std::string line = "dirweigh: " + TerminalText(v.root) + ": " +
                             Failure::FromErrno(v.spaceError).text() + "\n";
    std::fwrite(line.data(), 1, line.size(), io.err);
    code = exit_code::kFailed;
  }
  return code;
}

}  // namespace dw
