#include "engine/history_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "engine/failure.h"
#include "engine/regular_file.h"
#include "engine/scanner.h"

namespace dw {

namespace {

constexpr std::string_view kHeaderLine = "dirweigh history 1";
constexpr std::string_view kHeaderWord = "dirweigh history ";
// No line of a record is longer (a start directory's path of PATH_MAX bytes,
// every byte escaped, and its numbers); a longer one is not a record's.
constexpr std::size_t kMaxLine = 64 * 1024;

std::uint32_t Fnv1a(std::uint32_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}
constexpr std::uint32_t kFnvStart = 2166136261u;

constexpr char kHex[] = "0123456789abcdef";

std::string Hex8(std::uint32_t value) {
  std::string text(8, '0');
  for (std::size_t i = 8; i-- > 0; value >>= 4) text[i] = kHex[value & 15];
  return text;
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

// A row's name in the file: "." for the start's own files, the
// subdirectory's name for the others; a name holding a "/" is a whole path.
std::string PathOf(const std::string& start, const std::string& name) {
  if (name == ".") return start;
  if (name.find('/') != std::string::npos) return name;
  return ChildPath(start, name);
}

// `count` numbers separated by single blanks after a two-character tag, and
// the rest of the line after one more blank.
bool SplitFields(std::string_view line, std::string_view tag, std::int64_t* numbers, int count,
                 std::string_view& rest) {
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
  if (at == end || *at != ' ') return false;
  rest = std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
  return true;
}

bool IsHead(std::string_view line) {
  return line.starts_with("A ");
}

// The file's lines through a fixed buffer, with one line to put back.
class LineReader {
 public:
  enum class Got { kLine, kCut, kEnd };

  explicit LineReader(int fd) : fd_(fd), buffer_(64 * 1024, '\0') {}

  // The next line without its line end. kCut: a line longer than kMaxLine,
  // or the file's last line without its line end. Throws Failure when the
  // file cannot be read.
  Got Next(std::string& line) {
    if (pushedBack_) {
      pushedBack_ = false;
      line.swap(back_);
      return Got::kLine;
    }
    line.clear();
    bool tooLong = false;
    for (;;) {
      if (pos_ == len_ && !Fill()) {
        if (line.empty() && !tooLong) return Got::kEnd;
        return Got::kCut;
      }
      const std::string_view rest(buffer_.data() + pos_, len_ - pos_);
      const std::size_t lf = rest.find('\n');
      const std::string_view part = rest.substr(0, lf);
      if (!tooLong && line.size() + part.size() <= kMaxLine) {
        line.append(part);
      } else {
        tooLong = true;
        line.clear();
      }
      if (lf == std::string_view::npos) {
        pos_ = len_;
        continue;
      }
      pos_ += lf + 1;
      return tooLong ? Got::kCut : Got::kLine;
    }
  }
  void PutBack(std::string line) {
    back_ = std::move(line);
    pushedBack_ = true;
  }

 private:
  bool Fill() {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Failure::FromErrno(errno);
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  int fd_;
  std::string buffer_;
  std::size_t pos_ = 0, len_ = 0;
  std::string back_;
  bool pushedBack_ = false;
};

// Reads records until the end; damaged ones are counted once each, and the
// lines that follow one up to the next record's first line are not counted
// again.
void ReadRecords(LineReader& lines, TextHistoryRead& read,
                 const std::function<void(AnalysisRecord&&)>& each) {
  std::string line;
  bool skipping = false;
  const auto damaged = [&] {
    if (!skipping) ++read.damaged;
    skipping = true;
  };
  // A line that broke a record may be the first line of the next one.
  const auto broken = [&](LineReader::Got got, std::string& at) {
    damaged();
    if (got == LineReader::Got::kLine && IsHead(at)) {
      skipping = false;
      lines.PutBack(std::move(at));
    }
  };
  for (;;) {
    const LineReader::Got got = lines.Next(line);
    if (got == LineReader::Got::kEnd) return;
    if (got == LineReader::Got::kCut || !IsHead(line)) {
      // The end line of a damaged record ends what it spoils.
      if (skipping && got == LineReader::Got::kLine && line.starts_with("Z ")) {
        skipping = false;
      } else {
        damaged();
      }
      continue;
    }
    skipping = false;
    std::int64_t n[5];
    std::string_view startField;
    std::optional<std::string> start;
    if (!SplitFields(line, "A ", n, 5, startField) || !(start = Unescaped(startField)) ||
        start->empty()) {
      damaged();
      continue;
    }
    AnalysisRecord record;
    record.time = n[0];
    record.files = n[1];
    record.bytes = n[2];
    record.start = std::move(*start);
    std::uint32_t hash = Fnv1a(Fnv1a(kFnvStart, line), "\n");
    bool whole = true;
    // The count is only read against, never reserved: a damaged head may
    // claim any number.
    for (std::int64_t r = 0; whole && r < n[3]; ++r) {
      const LineReader::Got rowGot = lines.Next(line);
      std::int64_t v[2];
      std::string_view nameField;
      std::optional<std::string> name;
      whole = rowGot == LineReader::Got::kLine && SplitFields(line, "R ", v, 2, nameField) &&
              (name = Unescaped(nameField)) && !name->empty();
      if (!whole) {
        broken(rowGot, line);
        break;
      }
      hash = Fnv1a(Fnv1a(hash, line), "\n");
      record.rows.push_back({PathOf(record.start, *name), v[0], v[1]});
    }
    if (!whole) continue;
    const LineReader::Got endGot = lines.Next(line);
    if (endGot != LineReader::Got::kLine || line != "Z " + Hex8(hash)) {
      broken(endGot, line);
      continue;
    }
    ++read.records;
    each(std::move(record));
  }
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

TextHistoryRead ReadTextHistory(const std::filesystem::path& path,
                                const std::function<void(AnalysisRecord&&)>& each) {
  TextHistoryRead read;
  const Descriptor file{OpenRegularFile(path.string(), O_RDONLY, 0, FinalLinks::kOnlyTrusted)};
  if (file.fd < 0) {
    read.missing = errno == ENOENT;
    if (errno == ENODEV || errno == EISDIR) {
      read.problem = "not a regular file";
    } else if (!read.missing) {
      read.problem = Failure::FromErrno(errno).text();
    }
    return read;
  }
  try {
    LineReader lines(file.fd);
    std::string header;
    if (lines.Next(header) == LineReader::Got::kEnd) return read;  // empty: nothing to bring
    if (header != kHeaderLine) {
      read.problem =
          header.starts_with(kHeaderWord) ? "written in a newer format" : "not a dirweigh history";
      return read;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) == 0 && st.st_size > history::kTextMaxBytes) {
      // Bigger than any version let it grow: only its newest part, from the
      // first line that begins there.
      if (::lseek(file.fd, st.st_size - history::kTextMaxBytes, SEEK_SET) < 0) {
        throw Failure::FromErrno(errno);
      }
      LineReader tail(file.fd);
      std::string partial;
      tail.Next(partial);
      ReadRecords(tail, read, each);
      return read;
    }
    ReadRecords(lines, read, each);
  } catch (const Failure& f) {
    read.problem = f.text();
  }
  return read;
}

}  // namespace dw
