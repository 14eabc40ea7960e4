#include "base/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "base/whole_file.h"

namespace dw {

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

}  // namespace dw
