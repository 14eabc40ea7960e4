#include "engine/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "engine/failure.h"
#include "engine/scanner.h"
#include "engine/utf8.h"

namespace dw {

namespace {

constexpr std::string_view kHeader = "dirweigh history 1\n";
constexpr std::string_view kHeaderWord = "dirweigh history ";
// Another instance holds the lock only for one append or one compaction; a
// lock held longer than this (a stopped process) costs the record, not the run.
constexpr auto kLockPatience = std::chrono::seconds(2);

std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (IsControlByte(b)) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      name += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
               HexDigit(text[i + 3]) >= 0) {
      name += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

std::string Hex8(std::uint32_t value) {
  std::string text(8, '0');
  for (std::size_t i = 8; i-- > 0; value >>= 4) text[i] = kHex[value & 15];
  return text;
}

// A row's name in the file: "." for the start's own files, the
// subdirectory's name for the others; a path that is neither stays whole
// (it holds a "/", which no name does).
std::string NameOf(const std::string& start, const std::string& path) {
  if (path == start) return ".";
  const std::string prefix = ChildPath(start, "");
  if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
      path.find('/', prefix.size()) == std::string::npos) {
    return path.substr(prefix.size());
  }
  return path;
}

std::string PathOf(const std::string& start, const std::string& name) {
  if (name == ".") return start;
  if (name.find('/') != std::string::npos) return name;
  return ChildPath(start, name);
}

// Reads text line by line; a line without its line end is a cut-off tail.
class Lines {
 public:
  Lines(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}
  std::size_t pos() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }
  bool atEnd() const { return pos_ >= text_.size(); }
  std::optional<std::string_view> next() {
    const std::size_t lf = text_.find('\n', pos_);
    if (lf == std::string_view::npos) {
      pos_ = text_.size();
      return std::nullopt;
    }
    const std::string_view line = text_.substr(pos_, lf - pos_);
    pos_ = lf + 1;
    return line;
  }
  // To the next line that begins a record, or the end.
  void resync() {
    while (!atEnd()) {
      if (text_.compare(pos_, 2, "A ") == 0 && (pos_ == 0 || text_[pos_ - 1] == '\n')) return;
      const std::size_t lf = text_.find('\n', pos_);
      pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_;
};

// `count` numbers separated by single blanks after a two-character tag, and
// the rest of the line after one more blank (which may be empty only when
// no rest is wanted).
bool SplitFields(std::string_view line, std::string_view tag, std::int64_t* numbers, int count,
                 std::string_view* rest) {
  if (!line.starts_with(tag)) return false;
  const char* at = line.data() + tag.size();
  const char* end = line.data() + line.size();
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (at == end || *at != ' ') return false;
      ++at;
    }
    const auto [next, ec] = std::from_chars(at, end, numbers[i]);
    if (ec != std::errc() || next == at || numbers[i] < 0) return false;
    at = next;
  }
  if (rest == nullptr) return at == end;
  if (at == end || *at != ' ') return false;
  *rest = std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
  return true;
}

// Every record after the first line of text (of `start` only, when given),
// in the file's order; damaged ones are counted and skipped. Records of other
// start directories are stepped over by their body length where that lands
// on the next record, so they cost nearly nothing.
std::vector<AnalysisRecord> ParseRecords(std::string_view text, std::size_t from,
                                         const std::optional<std::string>& start, int& damaged) {
  std::vector<AnalysisRecord> records;
  Lines lines(text, from);
  while (!lines.atEnd()) {
    const std::size_t recordStart = lines.pos();
    const auto head = lines.next();
    std::int64_t n[5];
    std::string_view startField;
    std::optional<std::string> startName;
    if (!head || !SplitFields(*head, "A ", n, 5, &startField) ||
        !(startName = Unescaped(startField)) || startName->empty()) {
      ++damaged;
      lines.resync();
      continue;
    }
    const std::size_t bodyStart = lines.pos();
    if (start && *startName != *start) {
      const auto target = static_cast<std::uint64_t>(bodyStart) + static_cast<std::uint64_t>(n[4]);
      if (target <= text.size() && text[target - 1] == '\n' &&
          (target == text.size() || text.compare(target, 2, "A ") == 0)) {
        lines.seek(static_cast<std::size_t>(target));
        continue;
      }
    }
    AnalysisRecord record;
    record.time = n[0];
    record.files = n[1];
    record.bytes = n[2];
    record.start = std::move(*startName);
    bool good = true;
    for (std::int64_t r = 0; good && r < n[3]; ++r) {
      const auto line = lines.next();
      std::int64_t v[2];
      std::string_view nameField;
      std::optional<std::string> name;
      good = line && SplitFields(*line, "R ", v, 2, &nameField) &&
             (name = Unescaped(nameField)) && !name->empty();
      if (good) record.rows.push_back({PathOf(record.start, *name), v[0], v[1]});
    }
    const std::size_t sumEnd = lines.pos();
    const auto end = good ? lines.next() : std::nullopt;
    good = end && end->size() == 10 && end->starts_with("Z ") &&
           end->substr(2) == Hex8(Fnv1a(text.substr(recordStart, sumEnd - recordStart)));
    if (!good) {
      ++damaged;
      lines.seek(bodyStart);
      lines.resync();
      continue;
    }
    if (!start || record.start == *start) records.push_back(std::move(record));
  }
  return records;
}

// The file's first line: "" when it is this version's, else why the file
// cannot be used (a newer program's file is left as it is).
std::string HeaderProblem(std::string_view text) {
  if (text.starts_with(kHeader)) return "";
  if (text.starts_with(kHeaderWord)) return "written in a newer format; left as it is";
  return "not a dirweigh history; left as it is";
}

std::string ErrnoText(int error) {
  return Failure::FromErrno(error).text();
}

// The whole file behind fd, or nullopt with errno set.
std::optional<std::string> ReadAll(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return std::nullopt;
  }
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // shorter than fstat said
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Takes the lock (LOCK_EX or LOCK_SH) on fd, waiting at most kLockPatience.
bool Lock(int fd, int how) {
  const auto until = std::chrono::steady_clock::now() + kLockPatience;
  while (::flock(fd, how | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Up to `length` bytes at offset; fewer at the end or after an error.
std::string ReadAt(int fd, std::int64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The number of records of the start directory written as escapedStart,
// read from the records' first lines alone, each body stepped over by its
// length: an append costs a few small reads however big the file. nullopt
// when a record does not end where its first line says (a damaged one).
std::optional<std::size_t> CountByHeads(int fd, std::int64_t size, std::string_view escapedStart) {
  constexpr std::size_t kChunk = 4096;
  std::string chunk;
  std::int64_t chunkAt = 0;  // the file offset of chunk[0]
  std::size_t count = 0;
  std::int64_t at = static_cast<std::int64_t>(kHeader.size());
  while (at < size) {
    // From the line end before the record, so that it is seen to begin a line.
    std::size_t from = static_cast<std::size_t>(at - 1 - chunkAt);
    std::size_t lf = std::string::npos;
    if (at - 1 >= chunkAt && from < chunk.size()) lf = chunk.find('\n', from + 1);
    if (lf == std::string::npos) {
      for (std::size_t length = kChunk; lf == std::string::npos && length <= 16 * kChunk;
           length *= 4) {
        chunk = ReadAt(fd, at - 1, length);
        chunkAt = at - 1;
        from = 0;
        lf = chunk.find('\n', 1);
        if (chunk.size() < length) break;  // the end of the file
      }
      if (lf == std::string::npos) return std::nullopt;
    }
    const std::string_view line = std::string_view(chunk).substr(from + 1, lf - from - 1);
    std::int64_t n[5];
    std::string_view startField;
    if (chunk[from] != '\n' || !SplitFields(line, "A ", n, 5, &startField)) return std::nullopt;
    if (startField == escapedStart) ++count;
    at += static_cast<std::int64_t>(line.size()) + 1 + n[4];
  }
  if (at != size) return std::nullopt;
  return count;
}

std::filesystem::path LockPath(const std::filesystem::path& file) {
  return file.string() + ".lock";
}

// One whole record in the file's text, as it stands.
struct RecordSpan {
  std::string_view bytes;
  std::string_view start;  // as written (escaped)
};

// Every whole record after the first line of text, checked by its length,
// its number of lines and its end line without reading its rows one by
// one; damaged ones are counted and skipped.
std::vector<RecordSpan> RecordSpans(std::string_view text, int& damaged) {
  std::vector<RecordSpan> spans;
  Lines lines(text, kHeader.size());
  constexpr std::size_t kEndLine = 11;
  while (!lines.atEnd()) {
    const std::size_t recordStart = lines.pos();
    const auto head = lines.next();
    std::int64_t n[5];
    std::string_view start;
    const std::size_t bodyStart = lines.pos();
    bool good = head && SplitFields(*head, "A ", n, 5, &start) && !start.empty() &&
                static_cast<std::uint64_t>(n[4]) >= kEndLine &&
                bodyStart + static_cast<std::uint64_t>(n[4]) <= text.size();
    if (good) {
      const std::size_t target = bodyStart + static_cast<std::size_t>(n[4]);
      const std::string_view rows = text.substr(bodyStart, target - kEndLine - bodyStart);
      const std::string_view endLine = text.substr(target - kEndLine, kEndLine);
      good = endLine.starts_with("Z ") && endLine.back() == '\n' &&
             std::count(rows.begin(), rows.end(), '\n') == n[3] &&
             (rows.empty() || rows.back() == '\n') &&
             endLine.substr(2, 8) ==
                 Hex8(Fnv1a(text.substr(recordStart, target - kEndLine - recordStart)));
      if (good) {
        spans.push_back({text.substr(recordStart, target - recordStart), start});
        lines.seek(target);
        continue;
      }
    }
    ++damaged;
    lines.seek(bodyStart);
    lines.resync();
  }
  return spans;
}

// The file rewritten from its records and the new one (last): the last
// perStart of each start, then the oldest dropped (never the new one) until
// it is within three quarters of the bound. Records are copied as they
// stand.
std::string CompactedText(const std::vector<RecordSpan>& spans, const HistoryLimits& limits) {
  std::vector<bool> keep(spans.size(), false);
  std::unordered_map<std::string_view, int> perStart;
  std::int64_t total = static_cast<std::int64_t>(kHeader.size());
  for (std::size_t i = spans.size(); i-- > 0;) {
    if (++perStart[spans[i].start] > limits.perStart) continue;
    keep[i] = true;
    total += static_cast<std::int64_t>(spans[i].bytes.size());
  }
  const std::int64_t bound = limits.maxBytes / 4 * 3;
  for (std::size_t i = 0; i + 1 < spans.size() && total > bound; ++i) {
    if (!keep[i]) continue;
    keep[i] = false;
    total -= static_cast<std::int64_t>(spans[i].bytes.size());
  }
  std::string text(kHeader);
  text.reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (keep[i]) text += spans[i].bytes;
  }
  return text;
}

// Writes text to a new file beside path and renames it over path.
std::string Replace(const std::filesystem::path& path, std::string_view text) {
  std::string temp = (path.parent_path() / ".history-XXXXXX").string();
  const Fd fd(::mkstemp(temp.data()));
  if (!fd.ok()) return ErrnoText(errno);
  const bool written = WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  const int error = errno;
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int failed = written ? errno : error;
    ::unlink(temp.c_str());
    return ErrnoText(failed);
  }
  return "";
}

std::string Line(const std::filesystem::path& file, const std::string& reason) {
  return "dirweigh: history " + file.string() + ": " + reason;
}

}  // namespace

std::string EncodeRecord(const AnalysisRecord& record) {
  std::string body;
  for (const HistoryRow& row : record.rows) {
    body += "R " + std::to_string(row.files) + ' ' + std::to_string(row.bytes) + ' ';
    AppendEscaped(body, NameOf(record.start, row.path));
    body += '\n';
  }
  constexpr std::size_t kEndLine = 11;  // "Z " + 8 digits + "\n"
  std::string text = "A " + std::to_string(record.time) + ' ' + std::to_string(record.files) +
                     ' ' + std::to_string(record.bytes) + ' ' + std::to_string(record.rows.size()) +
                     ' ' + std::to_string(body.size() + kEndLine) + ' ';
  AppendEscaped(text, record.start);
  text += '\n';
  text += body;
  text += "Z " + Hex8(Fnv1a(text)) + '\n';
  return text;
}

std::string HistoryWarning(const std::filesystem::path& file, const HistoryRead& read) {
  if (!read.problem.empty()) return Line(file, read.problem);
  if (read.damaged == 1) return Line(file, "1 damaged record skipped");
  if (read.damaged > 1) return Line(file, std::to_string(read.damaged) + " damaged records skipped");
  return "";
}

std::string HistoryFile::Append(const AnalysisRecord& record) const {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  const Fd lock(::open(LockPath(path_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.ok() || !Lock(lock.get(), LOCK_EX)) return Line(path_, ErrnoText(errno));
  const Fd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  struct stat st {};
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0) return Line(path_, ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return Line(path_, ErrnoText(EINVAL));
  const auto size = static_cast<std::int64_t>(st.st_size);
  const std::string encoded = EncodeRecord(record);

  std::string out;
  if (size == 0) {
    out = kHeader;
  } else {
    const std::string head = ReadAt(fd.get(), 0, 64);
    if (std::string problem = HeaderProblem(head); !problem.empty()) return Line(path_, problem);
    // A record cut short must not swallow the first line of this one.
    if (ReadAt(fd.get(), size - 1, 1) != "\n") out = "\n";
    std::string escapedStart;
    AppendEscaped(escapedStart, record.start);
    std::optional<std::size_t> ofStart = CountByHeads(fd.get(), size, escapedStart);
    std::optional<std::string> text;
    int damaged = 0;
    if (!ofStart) {  // a damaged record on the way: read it all
      if (!(text = ReadAll(fd.get()))) return Line(path_, ErrnoText(errno));
      ofStart = ParseRecords(*text, kHeader.size(), record.start, damaged).size();
    }
    if (*ofStart + 1 >= 2 * static_cast<std::size_t>(limits_.perStart) ||
        size + static_cast<std::int64_t>(encoded.size()) > limits_.maxBytes) {
      if (!text && !(text = ReadAll(fd.get()))) return Line(path_, ErrnoText(errno));
      std::vector<RecordSpan> spans = RecordSpans(*text, damaged);
      spans.push_back({encoded, escapedStart});
      const std::string problem = Replace(path_, CompactedText(spans, limits_));
      return problem.empty() ? "" : Line(path_, problem);
    }
  }
  out += encoded;
  if (!WriteAll(fd.get(), out)) {
    const int error = errno;
    // Nothing half written stays behind (a full disk).
    const int cut = ::ftruncate(fd.get(), static_cast<off_t>(size));
    (void)cut;  // when even that fails, the reader skips the cut-off tail
    return Line(path_, ErrnoText(error));
  }
  return "";
}

HistoryRead HistoryFile::Read(const std::optional<std::string>& start) const {
  HistoryRead read;
  Fd lock(::open(LockPath(path_).c_str(), O_RDONLY | O_CLOEXEC));
  // Without a lock file (a folder that cannot be written) no one appends.
  if (lock.ok() && !Lock(lock.get(), LOCK_SH)) {
    read.problem = ErrnoText(errno);
    return read;
  }
  const Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno != ENOENT) read.problem = ErrnoText(errno);
    return read;
  }
  const std::optional<std::string> text = ReadAll(fd.get());
  if (!text) {
    read.problem = ErrnoText(errno);
    return read;
  }
  if (text->empty()) return read;
  read.problem = HeaderProblem(*text);
  if (!read.problem.empty()) return read;
  read.records = ParseRecords(*text, kHeader.size(), start, read.damaged);
  if (start && read.records.size() > static_cast<std::size_t>(limits_.perStart)) {
    read.records.erase(read.records.begin(), read.records.end() - limits_.perStart);
  }
  return read;
}

std::vector<const AnalysisRecord*> EarlierAnalyses(const std::vector<AnalysisRecord>& records,
                                                   const AnalysisRecord& now) {
  std::vector<const AnalysisRecord*> earlier;
  bool nowSeen = !now.recorded;
  const auto sameRows = [&](const AnalysisRecord& r) {
    return std::equal(r.rows.begin(), r.rows.end(), now.rows.begin(), now.rows.end(),
                      [](const HistoryRow& a, const HistoryRow& b) {
                        return a.path == b.path && a.files == b.files && a.bytes == b.bytes;
                      });
  };
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!nowSeen && it->time == now.time && it->start == now.start && it->files == now.files &&
        it->bytes == now.bytes && sameRows(*it)) {
      nowSeen = true;
      continue;
    }
    if (it->time <= now.time) earlier.push_back(&*it);
  }
  return earlier;
}

std::optional<double> ChangeRow::percent() const {
  if (bytesThen == 0) return std::nullopt;
  return static_cast<double>(change()) * 100.0 / static_cast<double>(bytesThen);
}

Changes CompareAnalyses(const AnalysisRecord& then, const AnalysisRecord& now) {
  Changes changes;
  std::unordered_map<std::string_view, const HistoryRow*> before;
  for (const HistoryRow& row : then.rows) before.emplace(row.path, &row);
  for (const HistoryRow& row : now.rows) {
    ChangeRow change;
    change.path = row.path;
    change.filesNow = row.files;
    change.bytesNow = row.bytes;
    if (const auto found = before.find(row.path); found != before.end()) {
      change.filesThen = found->second->files;
      change.bytesThen = found->second->bytes;
      before.erase(found);
    } else {
      change.isNew = true;
    }
    changes.rows.push_back(std::move(change));
  }
  for (const HistoryRow& row : then.rows) {
    if (!before.contains(row.path)) continue;
    ChangeRow change;
    change.path = row.path;
    change.isGone = true;
    change.filesThen = row.files;
    change.bytesThen = row.bytes;
    changes.rows.push_back(std::move(change));
  }
  std::stable_sort(changes.rows.begin(), changes.rows.end(),
                   [](const ChangeRow& a, const ChangeRow& b) {
                     if (a.change() != b.change()) return a.change() > b.change();
                     return a.path < b.path;
                   });
  changes.totals.path = now.start;
  changes.totals.filesThen = then.files;
  changes.totals.filesNow = now.files;
  changes.totals.bytesThen = then.bytes;
  changes.totals.bytesNow = now.bytes;
  return changes;
}

namespace {

std::string Signed(std::string text) {
  const bool zero = text.find_first_of("123456789") == std::string::npos;
  return text.starts_with('-') || zero ? text : "+" + text;
}

std::string SignedPercent(const ChangeRow& row, const NumberFormat& fmt) {
  const std::optional<double> percent = row.percent();
  return percent ? Signed(FormatFixed2(*percent, fmt)) : "";
}

}  // namespace

ChangeTexts TextsOf(const ChangeRow& row, Language language, const NumberFormat& fmt) {
  ChangeTexts texts;
  if (!row.isNew) {
    texts.filesThen = FormatCount(row.filesThen);
    texts.megabytesThen = FormatMegabytes(row.bytesThen, fmt);
  }
  if (!row.isGone) {
    texts.filesNow = FormatCount(row.filesNow);
    texts.megabytesNow = FormatMegabytes(row.bytesNow, fmt);
  }
  texts.changeMegabytes = Signed(FormatMegabytes(row.change(), fmt));
  texts.changePercent = row.isNew    ? Tr(language, "neu", "new")
                        : row.isGone ? Tr(language, "weg", "gone")
                                     : SignedPercent(row, fmt);
  return texts;
}

std::string ChangeTotalsLine(const ChangeRow& totals, Language language, const NumberFormat& fmt) {
  const std::string percent = SignedPercent(totals, fmt);
  return std::string(Tr(language, "Änderung: ", "Change: ")) +
         Signed(FormatMegabytes(totals.change(), fmt)) + " Megabyte" +
         (percent.empty() ? "" : " (" + percent + " %)") + ", " +
         Signed(FormatCount(totals.filesNow - totals.filesThen)) +
         Tr(language, " Dateien", " Files");
}

std::optional<int> ChooseSince(std::string_view since,
                               const std::vector<const AnalysisRecord*>& earlierLatestFirst) {
  const int count = static_cast<int>(earlierLatestFirst.size());
  int n = 0;
  if (const auto [end, ec] = std::from_chars(since.data(), since.data() + since.size(), n);
      ec == std::errc() && end == since.data() + since.size()) {
    if (n < 1) return std::nullopt;
    return n <= count ? n - 1 : -1;
  }
  int year = 0, month = 0, day = 0;
  if (since.size() != 10 || since[4] != '-' || since[7] != '-' ||
      std::from_chars(since.data(), since.data() + 4, year).ptr != since.data() + 4 ||
      std::from_chars(since.data() + 5, since.data() + 7, month).ptr != since.data() + 7 ||
      std::from_chars(since.data() + 8, since.data() + 10, day).ptr != since.data() + 10 ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  std::tm endOfDay{};
  endOfDay.tm_year = year - 1900;
  endOfDay.tm_mon = month - 1;
  endOfDay.tm_mday = day + 1;
  endOfDay.tm_isdst = -1;
  const std::time_t end = std::mktime(&endOfDay);
  for (std::size_t i = 0; i < earlierLatestFirst.size(); ++i) {
    if (earlierLatestFirst[i]->time < end) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace dw
