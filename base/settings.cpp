#include "base/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string_view>
#include <vector>

#include "engine/regular_file.h"

namespace dw {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::filesystem::path XdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  return (xdg != nullptr && *xdg == '/') ? std::filesystem::path(xdg)
                                         : std::filesystem::path(HomeDirectory()) / underHome;
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
  return XdgFolder("XDG_CONFIG_HOME", ".config") / "dirweigh" / "Dirweigh.ini";
}

std::filesystem::path DefaultHistoryPath() {
  return XdgFolder("XDG_STATE_HOME", ".local/state") / "dirweigh" / "history";
}

namespace {

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// One line of the file as it stands, with its own line end ("", "\n" or
// "\r\n") so that a rewrite gives back every untouched line byte for byte.
struct Line {
  std::string_view body;
  std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      // A CR LF that lost its LF still ends the line: the CR is no part of
      // the value.
      std::string_view body = text.substr(pos);
      std::string_view end;
      if (body.ends_with('\r')) {
        body.remove_suffix(1);
        end = text.substr(text.size() - 1);
      }
      lines.push_back({body, end});
      break;
    }
    std::size_t bodyEnd = lf;
    if (bodyEnd > pos && text[bodyEnd - 1] == '\r') --bodyEnd;
    lines.push_back({text.substr(pos, bodyEnd - pos), text.substr(bodyEnd, lf + 1 - bodyEnd)});
    pos = lf + 1;
  }
  return lines;
}

// The name of a section header line, nullopt for any other line. A "[" line
// without its "]" is a broken line, not a header.
std::optional<std::string_view> SectionName(std::string_view body) {
  const std::string_view t = Trim(body);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const auto close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

struct KeyLine {
  std::string_view name;
  std::size_t valueStart;  // offset in the body after "=" and its blanks
};

std::optional<KeyLine> KeyOf(std::string_view body) {
  const auto eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view name = Trim(body.substr(0, eq));
  if (name.empty()) return std::nullopt;
  std::size_t valueStart = eq + 1;
  while (valueStart < body.size() && (body[valueStart] == ' ' || body[valueStart] == '\t')) {
    ++valueStart;
  }
  return KeyLine{name, valueStart};
}

// Where section/key stands in the file: the key's line, or else the line
// after which a new key of that section goes (its last key, or its header).
struct Place {
  std::optional<std::size_t> keyLine;
  std::optional<std::size_t> insertAfter;
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;       // inside any section of that name
  bool inFirstSection = false;  // inside the first one, where new keys go
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view body = lines[i].body;
    if (i == 0 && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    if (const auto name = SectionName(body)) {
      inSection = SameName(*name, section);
      inFirstSection = inSection && !place.insertAfter;
      if (inFirstSection) place.insertAfter = i;
      continue;
    }
    if (!inSection) continue;
    const auto k = KeyOf(body);
    if (!k) continue;
    if (SameName(k->name, key)) {
      place.keyLine = i;
      return place;
    }
    if (inFirstSection) place.insertAfter = i;
  }
  return place;
}

// Far beyond any real settings file; a bigger one is read this far only.
constexpr std::size_t kMostBytesRead = 4 * 1024 * 1024;

struct FileText {
  std::string text;
  int error = 0;     // errno of a failed read; ENOENT means the file is missing,
                     // ENODEV that it is a FIFO or a device
  bool cut = false;  // longer than kMostBytesRead: text is its first whole lines
};

FileText ReadWhole(const std::filesystem::path& path) {
  FileText result;
  const int fd = OpenRegularFile(path.string(), O_RDONLY);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  char buffer[16384];
  while (result.text.size() <= kMostBytesRead) {
    const std::size_t room = kMostBytesRead + 1 - result.text.size();
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (n > 0) {
      result.text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  ::close(fd);
  if (result.text.size() > kMostBytesRead) {
    // The line the bound cuts through is not read: half a value is a wrong one.
    result.cut = true;
    result.text.resize(kMostBytesRead);
    const std::size_t lf = result.text.rfind('\n');
    result.text.resize(lf == std::string::npos ? 0 : lf + 1);
  }
  return result;
}

std::optional<std::string> LookUp(const std::filesystem::path& path, const std::string& section,
                                  const std::string& key) {
  const FileText file = ReadWhole(path);
  if (file.error != 0) return std::nullopt;
  const std::vector<Line> lines = SplitLines(file.text);
  const Place place = Find(lines, section, key);
  if (!place.keyLine) return std::nullopt;
  const std::string_view body = lines[*place.keyLine].body;
  std::string_view value = Trim(body.substr(KeyOf(body)->valueStart));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Reading trims blanks and drops one pair of enclosing quotes, so a value
// that would lose either is written in quotes: every value comes back as it
// was written (a folder name may well end in a blank).
std::string EncodeValue(std::string_view value) {
  if (value.empty()) return {};
  const bool blankAtEdge =
      value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t';
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  if (blankAtEdge || quoted) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The file with section/key set to value, every other byte as it was.
std::string WithValue(std::string_view old, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::vector<Line> lines = SplitLines(old);
  const Place place = Find(lines, section, key);
  // New lines follow the file's own line ends. A lone CR at the end is a
  // CR LF that lost its LF, and is mended with its LF when a line follows
  // it (with the file's LF alone, a CR before it would be read as the line
  // end and lost from the value).
  std::string_view newline = "\n";
  for (const Line& l : lines) {
    if (!l.end.empty()) {
      newline = l.end == "\r" ? "\r\n" : l.end;
      if (l.end != "\r") break;
    }
  }
  std::string keyLine = std::string(key) + "=" + std::string(value);

  std::string out;
  out.reserve(old.size() + keyLine.size() + section.size() + 8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (place.keyLine == i) {
      // Keeps the key as the file spells it and the blanks around "=".
      std::string body(l.body.substr(0, KeyOf(l.body)->valueStart));
      body += value;
      out += body;
      out += l.end;
      continue;
    }
    if (!place.keyLine && place.insertAfter == i) {
      out += l.body;
      out += l.end.empty() ? newline : l.end == "\r" ? "\r\n" : l.end;
      out += keyLine;
      out += newline;
      continue;
    }
    out += l.body;
    out += l.end;
  }
  if (!place.keyLine && !place.insertAfter) {
    if (!out.empty() && out.back() == '\r') {
      out += '\n';
    } else if (!out.empty() && out.back() != '\n') {
      out += newline;
    }
    if (!lines.empty() && !Trim(lines.back().body).empty()) out += newline;
    out += "[" + std::string(section) + "]";
    out += newline;
    out += keyLine;
    out += newline;
  }
  return out;
}

// Writes text and the mode to a scratch file and makes it durable; the errno
// of what failed, 0 when all went well.
int FillScratch(int fd, std::string_view text, std::optional<mode_t> mode) {
  if (mode && ::fchmod(fd, *mode) != 0) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::fdatasync(fd) != 0 ? errno : 0;
}

// Scratch files are named as mkstemp names them: the file's name, a dot and
// six letters or digits.
bool IsScratchName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 7 || !name.starts_with(base) || name[base.size()] != '.') {
    return false;
  }
  for (char c : name.substr(base.size() + 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

std::string ScratchName(const std::filesystem::path& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = target.string() + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Scratch files of ours that a killed write left behind. One younger than a
// minute may belong to a write of another instance that is still going on.
void RemoveStaleScratchFiles(const std::filesystem::path& target) {
  const std::string base = target.filename().string();
  const std::time_t oldest = std::time(nullptr) - 60;
  std::error_code ec;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!IsScratchName(entry.path().filename().string(), base)) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && st.st_mtime < oldest) {
      ::unlink(entry.path().c_str());
    }
  }
}

// The same through an unnamed file (O_TMPFILE), named only for the moment
// between its link and the rename, so a kill leaves nothing behind. False
// when the file system offers no unnamed files; throws Failure otherwise.
bool ReplaceThroughUnnamedFile(const std::filesystem::path& target, std::string_view text,
                               std::optional<mode_t> mode) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (const int e = FillScratch(fd, text, mode); e != 0) {
    ::close(fd);
    throw Failure::FromErrno(e);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string scratch;
  bool linked = false;
  for (int attempt = 0; attempt < 10 && !linked; ++attempt) {
    scratch = ScratchName(target);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, scratch.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
             ::linkat(fd, "", AT_FDCWD, scratch.c_str(), AT_EMPTY_PATH) == 0;
    if (!linked && errno != EEXIST) break;
  }
  ::close(fd);
  if (!linked) return false;  // no /proc and no right to link by descriptor
  if (::rename(scratch.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(scratch.c_str());
    throw Failure::FromErrno(e);
  }
  return true;
}

// Writes text to a new file beside target and renames it over target, so the
// old file stays whole whatever goes wrong. Throws Failure.
void ReplaceFile(const std::filesystem::path& target, std::string_view text,
                 std::optional<mode_t> mode) {
  RemoveStaleScratchFiles(target);
  if (ReplaceThroughUnnamedFile(target, text, mode)) return;
  std::string tmpl = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw Failure::FromErrno(errno);
  auto discard = [&](int e) {
    ::unlink(tmpl.c_str());
    throw Failure::FromErrno(e);
  };
  if (const int e = FillScratch(fd, text, mode); e != 0) {
    ::close(fd);
    discard(e);
  }
  if (::close(fd) != 0) discard(errno);
  if (::rename(tmpl.c_str(), target.c_str()) != 0) discard(errno);
}

}  // namespace

bool CanStoreValue(std::string_view value) {
  return !HasLineBreakOrNul(value);
}

Failure UnstorableValue() {
  return Failure(err::kInvalidCall, "Invalid procedure call or argument");
}

std::string ProfileFile::GetPrivateProfileString(const std::string& section, const std::string& key,
                                                 const std::string& fallback) const {
  return LookUp(path_, section, key).value_or(fallback);
}

int ProfileFile::GetPrivateProfileInt(const std::string& section, const std::string& key,
                                      int fallback) const {
  const auto value = LookUp(path_, section, key);
  if (!value) return fallback;
  std::string_view v = *value;
  bool negative = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) break;  // clamped below
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

bool ProfileFile::WritePrivateProfileString(const std::string& section, const std::string& key,
                                            const std::string& value) const {
  try {
    WriteOrThrow(section, key, value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ProfileFile::WriteOrThrow(const std::string& section, const std::string& key,
                               const std::string& value) const {
  const std::string_view name = Trim(key);
  const std::string_view sect = Trim(section);
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value) ||
      name.empty() || name.find('=') != std::string_view::npos || name.front() == '[' ||
      sect.find(']') != std::string_view::npos) {
    throw UnstorableValue();
  }
  // A settings file kept elsewhere through a symbolic link stays a link.
  std::error_code ec;
  std::filesystem::path target = path_;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, ec); ++hops) {
    const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
    if (ec) throw Failure::FromErrno(ec.value());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  const FileText old = ReadWhole(target);
  // A FIFO or a device in the file's place is not ours to replace, and is
  // refused as a file we may not write.
  if (old.error == ENODEV) throw Failure(err::kPermissionDenied);
  // A file that exists but cannot be read is never replaced: its other
  // settings would be lost. Nor is one too big to be read whole.
  if (old.error != 0 && old.error != ENOENT) throw Failure::FromErrno(old.error);
  if (old.cut) throw Failure(err::kPathFileAccess);
  // Renaming over a file the user may not write would change it all the same.
  if (old.error == 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw Failure::FromErrno(errno);
  }
  std::optional<mode_t> mode;
  if (old.error == 0) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  } else if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw Failure::FromErrno(ec.value());
  }
  ReplaceFile(target, WithValue(old.text, sect, name, EncodeValue(value)), mode);
}

namespace ini {
std::string ColumnKey(int column) {
  return "Spalte" + std::to_string(column);
}
std::string ScriptKey(int place) {
  return "Pfad" + std::to_string(place);
}
std::string ExclusionKey(int place) {
  return "Muster" + std::to_string(place);
}
}  // namespace ini

std::string ReadLastPath(const ProfileFile& file) {
  return file.GetPrivateProfileString(ini::kLastPath.section, ini::kLastPath.key, HomeDirectory());
}

std::string ReadReportDirectory(const ProfileFile& file) {
  return file.GetPrivateProfileString(ini::kReportDir.section, ini::kReportDir.key,
                                      HomeDirectory());
}

int ReadDefaultChart(const ProfileFile& file) {
  return file.GetPrivateProfileInt(ini::kDefaultChart.section, ini::kDefaultChart.key,
                                   ini::kDefaultChartDefault);
}

bool ReadHistoryOn(const ProfileFile& file) {
  return file.GetPrivateProfileInt(ini::kHistory.section, ini::kHistory.key,
                                   ini::kHistoryDefault) != 0;
}

std::optional<Language> ReadLanguage(const ProfileFile& file) {
  const std::string code =
      file.GetPrivateProfileString(ini::kLanguage.section, ini::kLanguage.key, "");
  if (code.empty()) return std::nullopt;
  return LanguageFromCode(code.substr(0, 1));
}

std::string ReadScriptPlace(const ProfileFile& file, int place) {
  return file.GetPrivateProfileString(ini::kScriptSection, ini::ScriptKey(place), "");
}

namespace {
// Far beyond any list kept by hand; a file that holds more is not read on.
constexpr int kMostExclusions = 1000;
// No value can hold a line break, so this stands for a missing key.
const std::string kMissing = "\n";
}  // namespace

ScanOptions ReadScanOptions(const ProfileFile& file) {
  ScanOptions options;
  for (int k = 0; k < kMostExclusions; ++k) {
    std::string pattern =
        file.GetPrivateProfileString(ini::kExclusionSection, ini::ExclusionKey(k), kMissing);
    if (pattern == kMissing) break;
    if (!pattern.empty()) options.exclude.push_back(std::move(pattern));
  }
  options.oneFileSystem =
      file.GetPrivateProfileInt(ini::kOneFileSystem.section, ini::kOneFileSystem.key, 0) != 0;
  options.countLinksOnce =
      file.GetPrivateProfileInt(ini::kCountLinksOnce.section, ini::kCountLinksOnce.key, 0) != 0;
  return options;
}

void WriteExclusions(const ProfileFile& file, const std::vector<std::string>& patterns) {
  int k = 0;
  for (const std::string& pattern : patterns) {
    file.WriteOrThrow(ini::kExclusionSection, ini::ExclusionKey(k++), pattern);
  }
  for (; k < kMostExclusions; ++k) {
    if (file.GetPrivateProfileString(ini::kExclusionSection, ini::ExclusionKey(k), kMissing) ==
        kMissing) {
      break;
    }
    file.WriteOrThrow(ini::kExclusionSection, ini::ExclusionKey(k), "");
  }
}

void WriteSwitch(const ProfileFile& file, const ini::Key& key, bool on) {
  file.WriteOrThrow(key.section, key.key, on ? "1" : "0");
}

ColumnWidths IniHolenSpalte(const ProfileFile& file, ErrorReporter& reporter) {
  ColumnWidths widths;
  for (int i = 0; i < 4; ++i) widths[static_cast<std::size_t>(i)] = ini::kColumnDefault[i];
  Guarded(reporter, "IniHolenSpalte", [&](long& statement) {
    for (int i = 0; i < 4; ++i) {
      statement = 4010 + 10 * i;
      const int w =
          file.GetPrivateProfileInt(ini::kColumnSection, ini::ColumnKey(i), ini::kColumnDefault[i]);
      if (w < SHRT_MIN || w > SHRT_MAX) throw Failure(err::kOverflow);
      widths[static_cast<std::size_t>(i)] = w;
    }
  });
  return widths;
}

void IniSchreibenSpalte(const ProfileFile& file, ErrorReporter& reporter,
                        const std::optional<ColumnWidths>& activeListWidths) {
  if (!activeListWidths) return;
  Guarded(reporter, "IniSchreibenSpalte", [&](long& statement) {
    // The results of the writes are ignored: on a full disk every closing
    // window would otherwise stop the user with a message about its widths.
    for (int i = 0; i < 4; ++i) {
      statement = 5010 + 10 * i;
      file.WritePrivateProfileString(
          ini::kColumnSection, ini::ColumnKey(i),
          std::to_string((*activeListWidths)[static_cast<std::size_t>(i)]));
    }
  });
}

}  // namespace dw
