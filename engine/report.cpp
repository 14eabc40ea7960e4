#include "engine/report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "engine/failure.h"
#include "engine/regular_file.h"
#include "engine/scan_options.h"
#include "engine/utf8.h"

namespace dw {
namespace {

// Windows-1252 bytes 0x80..0x9F and the characters they stand for; the five
// unused places (0x81, 0x8D, 0x8F, 0x90, 0x9D) hold nothing.
constexpr char32_t kHighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Windows1252Of(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighTable[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char32_t Decode(std::string_view s, std::size_t i, std::size_t length) {
  const auto at = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[k]));
  };
  if (length == 1) return at(i);
  char32_t c = at(i) & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (at(i + k) & 0x3F);
  return c;
}

// A name as the report writes it: Windows-1252, control characters as "?".
std::string ReportText(std::string_view utf8) {
  std::string text = ToWindows1252(utf8);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (IsControlByte(b)) c = '?';
  }
  return text;
}

bool FitsWindows1252(std::string_view utf8) {
  return ToWindows1252(utf8).find('?') == std::string::npos;
}

// A number text (or the totals line) with the separators it was shown with
// swapped for the report's, in one pass so that "." and "," can trade places.
std::string WithSeparators(std::string_view text, const NumberFormat& shown,
                           const NumberFormat& report) {
  if (shown.decimal == report.decimal && shown.group == report.group) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!shown.decimal.empty() && text.substr(i, shown.decimal.size()) == shown.decimal) {
      out += report.decimal;
      i += shown.decimal.size();
    } else if (!shown.group.empty() && text.substr(i, shown.group.size()) == shown.group) {
      out += report.group;
      i += shown.group.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The signals that end a program when a system shuts down, a terminal is
// closed or Ctrl+C is pressed.
constexpr int kHeldSignals[] = {SIGTERM, SIGHUP, SIGINT};
std::atomic<bool> heldSignalCame[std::size(kHeldSignals)];
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void NoteHeldSignal(int signal) {
  for (std::size_t i = 0; i < std::size(kHeldSignals); ++i) {
    if (kHeldSignals[i] == signal) heldSignalCame[i].store(true);
  }
}

// While it lives, SIGTERM, SIGHUP and SIGINT wait: a block is written whole,
// and a signal that came meanwhile takes effect when the object goes. The
// calling thread blocks them; another thread (a window system's) would still
// take one and end the process in the middle of the write, so a default
// action is replaced by a note until then. Handlers of the program's own
// stay as they are. One object at a time, on one thread.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : kHeldSignals) sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &mask_);
    for (std::size_t i = 0; i < std::size(kHeldSignals); ++i) {
      ::sigaction(kHeldSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_DFL || (previous_[i].sa_flags & SA_SIGINFO) != 0) continue;
      struct sigaction note {};
      note.sa_handler = NoteHeldSignal;
      sigfillset(&note.sa_mask);
      note.sa_flags = SA_RESTART;  // the other threads' calls go on
      heldSignalCame[i].store(false);
      replaced_[i] = ::sigaction(kHeldSignals[i], &note, nullptr) == 0;
    }
  }
  ~SignalsHeld() {
    for (std::size_t i = 0; i < std::size(kHeldSignals); ++i) {
      if (!replaced_[i]) continue;
      ::sigaction(kHeldSignals[i], &previous_[i], nullptr);
      // Pending until the mask below lets it through, then as it always was.
      if (heldSignalCame[i].exchange(false)) ::kill(::getpid(), kHeldSignals[i]);
    }
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t mask_{};
  struct sigaction previous_[std::size(kHeldSignals)]{};
  bool replaced_[std::size(kHeldSignals)] = {};
};

// How every block begins (its first line, before the version text) and ends
// (the last line's end and three empty lines).
constexpr std::string_view kGermanFirstLine = "Speicheranzeige, Version ";
constexpr std::string_view kEnglishFirstLine = "COMPUTE USED DISKSPACE,Version ";
constexpr std::string_view kBlockEnd = "\r\n\r\n\r\n\r\n";

// Whether a file that begins with `start` begins as a block does (or as the
// first bytes of one, where the save of the first block was cut).
bool BeginsAsBlock(std::string_view start) {
  for (const std::string_view first : {kGermanFirstLine, kEnglishFirstLine}) {
    const std::size_t n = std::min(start.size(), first.size());
    if (start.substr(0, n) == first.substr(0, n)) return true;
  }
  return false;
}

// The report file opened to append blocks, and to be read where it ends
// (see BeforeBlock); a file the user may write but not read is still
// written, as it always was.
int OpenForBlocks(const std::string& path, int flags) {
  const int fd = OpenRegularFile(path, O_RDWR | O_APPEND | flags, 0666, FinalLinks::kOnlyTrusted);
  if (fd >= 0 || errno != EACCES) return fd;
  return OpenRegularFile(path, O_WRONLY | O_APPEND | flags, 0666, FinalLinks::kOnlyTrusted);
}

const char* const kGermanHeadings[4] = {"Pfadname", "#Dateien", "Megabytes", "Prozent"};
const char* const kEnglishHeadings[4] = {"Directoryname", "#Files", "Megabytes", "Percent"};

}  // namespace

std::string ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t length = SequenceLength(utf8, i);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    out += Windows1252Of(Decode(utf8, i, length));
    i += length;
  }
  return out;
}

NumberFormat ReportNumberFormat(const NumberFormat& shown) {
  NumberFormat report = shown;
  // U+202F (narrow no-break space) and U+2009 (thin space) group digits in
  // French, Swiss and other locales; the nearest Windows-1252 has is 0xA0.
  if (report.group == "\u202F" || report.group == "\u2009") report.group = "\u00A0";
  if (!FitsWindows1252(report.decimal) || !FitsWindows1252(report.group)) return EnglishNumbers();
  return report;
}

std::string ReportTableLine(const std::array<std::string, 4>& texts) {
  const NumberFormat asShown;  // the same on both sides: numbers stay as they are
  std::string line;
  for (std::size_t f = 0; f < texts.size(); ++f) AppendReportField(line, f, texts[f], asShown, asShown);
  return line;
}

void AppendReportField(std::string& line, std::size_t field, std::string_view text,
                       const NumberFormat& shown, const NumberFormat& report) {
  std::string swapped;
  if (field > 0 && (shown.decimal != report.decimal || shown.group != report.group)) {
    swapped = WithSeparators(text, shown, report);
    text = swapped;
  }
  const std::size_t width = kReportFieldWidths[field];
  const std::size_t end = line.size() + width;
  // Printable ASCII is its own Windows-1252 (most names, every number):
  // copied as it is, without a text made for it.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    line.append(text.substr(0, width));
  } else {
    line.append(std::string_view(ReportText(text)).substr(0, width));
  }
  line.resize(end, ' ');
}

std::string ReportField(std::size_t field, std::string_view text, const NumberFormat& shown,
                        const NumberFormat& report) {
  std::string written;
  AppendReportField(written, field, text, shown, report);
  return written;
}

std::vector<std::string> WrapReportLine(std::string_view text, std::size_t width) {
  const std::string_view indent = "  ";
  std::vector<std::string> lines;
  std::string_view lead;  // nothing before the first line, the indent before the others
  while (lead.size() + text.size() > width) {
    const std::size_t room = width > lead.size() ? width - lead.size() : 1;
    std::size_t cut = text.rfind(' ', room);
    std::string_view head = text.substr(0, room);
    std::size_t next = room;
    if (cut != std::string_view::npos && text.find_first_not_of(' ') < cut) {
      head = text.substr(0, cut);
      while (head.back() == ' ') head.remove_suffix(1);
      next = cut;
    }
    lines.push_back(std::string(lead) + std::string(head));
    text.remove_prefix(next);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    lead = indent;
  }
  if (lines.empty() || !text.empty()) lines.push_back(std::string(lead) + std::string(text));
  return lines;
}

std::string ReportBlockHead(Language language, const ListSnapshot& list,
                            std::string_view dateText) {
  const bool german = language == Language::German;
  std::string block;
  const auto line = [&block](std::string_view text) {
    block += text;
    block += "\r\n";
  };
  // A line whose length the report does not bound (names, patterns), in
  // lines of 80 columns as the table's.
  const auto wrapped = [&line](std::string_view text) {
    for (const std::string& part : WrapReportLine(text)) line(part);
  };
  line(std::string(german ? kGermanFirstLine : kEnglishFirstLine) + kVersionText);
  line((german ? "aufgerufen am: " : "executed at ") + ReportText(dateText));
  line("");
  line(ReportText(german ? "Ausgewählter Pfad: " : "selected direcotry: ") +
       ReportText(list.caption));
  const NumberFormat numbers = ReportNumberFormat(list.numbers);
  line(ReportText(WithSeparators(list.totalsLine, list.numbers, numbers)));
  // Only while an option is on or something could not be read: a block of
  // a complete analysis without options is as it always was.
  if (const std::string options = ScanOptionsLine(language, list.options); !options.empty()) {
    wrapped(ReportText(options));
  }
  if (list.unread.any()) wrapped(ReportText(UnreadLine(language, list.unread)));
  line("");
  const char* const* headings = german ? kGermanHeadings : kEnglishHeadings;
  line(ReportTableLine({headings[0], headings[1], headings[2], headings[3]}));
  line(std::string(80, '-'));
  return block;
}

std::string_view ReportBlockEnd() {
  return "\r\n\r\n\r\n";
}

std::string ReportBlock(Language language, const ListSnapshot& list, std::string_view dateText) {
  std::string block = ReportBlockHead(language, list, dateText);
  const NumberFormat numbers = ReportNumberFormat(list.numbers);
  for (const auto& row : list.rows) {
    for (std::size_t f = 0; f < row.size(); ++f) {
      AppendReportField(block, f, row[f], list.numbers, numbers);
    }
    block += "\r\n";
  }
  block += ReportBlockEnd();
  return block;
}

std::string CutBlockNote(Language language) {
  return Tr(language, "Der Block darüber ist unvollständig: sein Speichern wurde abgebrochen.",
            "The block above is incomplete: saving it was cut short.");
}

void ReportWriter::Create(const std::string& path) {
  Open(path, O_TRUNC);
}

void ReportWriter::OpenForAppend(const std::string& path) {
  Open(path, 0);
}

void ReportWriter::Open(const std::string& path, int mode) {
  Close();
  // Always O_APPEND: a block lands at the end even after the file was emptied.
  const int fd = OpenForBlocks(path, O_CREAT | mode);
  if (fd < 0) throw Failure::FromErrno(errno);
  fd_ = fd;
  path_ = path;
}

bool ReportWriter::PathStillNamesOpenFile() const {
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || opened.st_nlink == 0) return false;
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

ReportWriter::Landed ReportWriter::OpenPathAgain() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A new file as the first save would create it; a file that has taken the
  // name since is someone's data and is appended to, never emptied.
  Landed landed = Landed::kNewFile;
  int fd = OpenForBlocks(path_, O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST) {
    landed = Landed::kAppended;
    fd = OpenForBlocks(path_, 0);
  }
  if (fd < 0) throw Failure::FromErrno(errno);
  fd_ = fd;
  return landed;
}

std::string ReportWriter::BeforeBlock(Language language) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size == 0) return {};
  char tail[kBlockEnd.size()];
  const auto tailSize =
      static_cast<std::size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(kBlockEnd.size())));
  // Unreadable (a file the user may write but not read): appended as ever.
  if (::pread(fd_, tail, tailSize, st.st_size - static_cast<off_t>(tailSize)) !=
      static_cast<ssize_t>(tailSize)) {
    return {};
  }
  const std::string_view end(tail, tailSize);
  if (end == kBlockEnd) return {};
  std::string before = end.back() == '\n' ? "" : end.back() == '\r' ? "\n" : "\r\n";
  // Only a report's own block is said to be cut; a file of other text (named
  // on the command line) just gets its last line ended.
  char head[kEnglishFirstLine.size()];
  const ssize_t headSize = ::pread(fd_, head, sizeof head, 0);
  if (headSize > 0 && BeginsAsBlock({head, static_cast<std::size_t>(headSize)})) {
    before += ReportText(CutBlockNote(language)) + "\r\n";
  }
  return before;
}

ReportWriter::Landed ReportWriter::Append(std::string_view block, Language language) {
  if (path_.empty()) throw Failure(err::kBadFileName);
  Landed landed = Landed::kAppended;
  if (fd_ < 0 || !PathStillNamesOpenFile()) landed = OpenPathAgain();
  // A shutdown or a closed terminal waits for the block (a kill cannot).
  const SignalsHeld held;
  // A kill cannot wait: the block it cut stays as it is, and this one
  // starts on a line of its own below a note that says so.
  const std::string before = BeforeBlock(language);
  // One write call for the note and the whole block, so that a kill leaves
  // all of it or none in practice; the loop only carries on after a short
  // write. Another process may append to the same file at any moment, so
  // what this call added is told by the end offsets of its own writes:
  // [begin, end).
  const std::string_view parts[] = {before, block};
  const std::size_t total = before.size() + block.size();
  off_t begin = -1, end = -1;
  std::size_t done = 0;
  while (done < total) {
    iovec rest[std::size(parts)];
    int count = 0;
    std::size_t skip = done;
    for (const std::string_view part : parts) {
      if (skip >= part.size()) {
        skip -= part.size();
        continue;
      }
      rest[count++] = {const_cast<char*>(part.data() + skip), part.size() - skip};
      skip = 0;
    }
    const ssize_t n = ::writev(fd_, rest, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      // Half a block, cut inside a line, would stay in the file and the next
      // block would follow it: the file goes back to its whole blocks. Should
      // even that fail, the write's own error is still the one to show.
      CutBack(begin, end);
      throw Failure::FromErrno(e);
    }
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);  // O_APPEND: the end of this write
    if (at < 0 || (begin < 0 && done > 0)) {
      begin = -1;  // not known: nothing will be cut
    } else if (begin < 0 || at - n != end) {
      begin = at - n;  // a first write, or another writer's block came before this one
    }
    end = at;
    done += static_cast<std::size_t>(n);
  }
  return landed;
}

void ReportWriter::CutBack(off_t begin, off_t end) {
  struct stat st {};
  // Only when nothing of another writer follows: cutting would take it too.
  if (begin < 0 || ::fstat(fd_, &st) != 0 || st.st_size != end) return;
  [[maybe_unused]] const int cut = ::ftruncate(fd_, begin);
}

void ReportWriter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace dw
