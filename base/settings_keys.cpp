// Where the program keeps its files, and its settings by name with their
// defaults.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "base/settings.h"

namespace dw {

std::string HomeDirectory() {
  // An empty HOME counts as unset: the folders built on it would otherwise be relative to the
  // working directory.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // The entry lies in storage that a later getpwuid may overwrite; the returned string is a copy
  // of it.
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::filesystem::path XdgFolder(const char* variable, const char* underHome) {
  // A relative value such as "conf" is passed over, and so is an empty one, whose first character
  // is the NUL.
  const char* xdg = std::getenv(variable);
  return (xdg != nullptr && *xdg == '/') ? std::filesystem::path(xdg)
                                         : std::filesystem::path(HomeDirectory()) / underHome;
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
  return XdgFolder("XDG_CONFIG_HOME", ".config") / "dirweigh" / "Dirweigh.ini";
}

std::filesystem::path DefaultHistoryPath() {
  return XdgFolder("XDG_STATE_HOME", ".local/state") / "dirweigh" / "history.sqlite";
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
  // The home folder stands in only for a missing key; a stored "Pfad=" comes back as "".
  return file.GetPrivateProfileString(ini::kLastPath.section, ini::kLastPath.key, HomeDirectory());
}

std::string ReadReportDirectory(const ProfileFile& file) {
  return file.GetPrivateProfileString(ini::kReportDir.section, ini::kReportDir.key,
                                      HomeDirectory());
}

int ReadDefaultChart(const ProfileFile& file) {
  // The number is handed on as stored: 7 comes back as 7, and text without leading digits as 0,
  // not as the default.
  return file.GetPrivateProfileInt(ini::kDefaultChart.section, ini::kDefaultChart.key,
                                   ini::kDefaultChartDefault);
}

bool ReadHistoryOn(const ProfileFile& file) {
  // Text without leading digits reads as 0, so "History=yes" turns the history off just as
  // "History=0" does.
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
    // An empty place is a gap, not the end: "a" in place 0, nothing in 1 and "b" in 2 gives the
    // list a, b.
    if (!pattern.empty()) options.exclude.push_back(std::move(pattern));
  }
  options.oneFileSystem =
      file.GetPrivateProfileInt(ini::kOneFileSystem.section, ini::kOneFileSystem.key, 0) != 0;
  options.countLinksOnce =
      file.GetPrivateProfileInt(ini::kCountLinksOnce.section, ini::kCountLinksOnce.key, 0) != 0;
  return options;
}

void WriteExclusions(const ProfileFile& file, const std::vector<std::string>& patterns) {
  // k runs on from the first loop into the second. With places 0 to 3 in the file and two
  // patterns, 0 and 1 are overwritten, 2 and 3 emptied, and the missing place 4 ends the work.
  int k = 0;
  for (const std::string& pattern : patterns) {
    file.WriteOrThrow(ini::kExclusionSection, ini::ExclusionKey(k++), pattern);
  }
  for (; k < kMostExclusions; ++k) {
    if (file.GetPrivateProfileString(ini::kExclusionSection, ini::ExclusionKey(k), kMissing) ==
        kMissing) {
      break;
    }
    // The key stays with an empty value, which ReadScanOptions skips.
    file.WriteOrThrow(ini::kExclusionSection, ini::ExclusionKey(k), "");
  }
}

void WriteSwitch(const ProfileFile& file, const ini::Key& key, bool on) {
  file.WriteOrThrow(key.section, key.key, on ? "1" : "0");
}

ColumnWidths IniHolenSpalte(const ProfileFile& file, ErrorReporter& reporter) {
  ColumnWidths widths;
  // The defaults go in before anything can throw: a failure at column 2 leaves columns 0 and 1 as
  // read and columns 2 and 3 at 500.
  for (int i = 0; i < 4; ++i) widths[static_cast<std::size_t>(i)] = ini::kColumnDefault[i];
  Guarded(reporter, "IniHolenSpalte", [&](long& statement) {
    for (int i = 0; i < 4; ++i) {
      // Set before the read, so that a report carries the step of the column at fault, 4030 for
      // column 2.
      statement = 4010 + 10 * i;
      const int w =
          file.GetPrivateProfileInt(ini::kColumnSection, ini::ColumnKey(i), ini::kColumnDefault[i]);
      // GetPrivateProfileInt clamps to int, so even a number too long for int arrives as INT_MAX
      // and is caught here. The range kept is -32768 to 32767; 40000 throws.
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
      // This variant returns false where WriteOrThrow would throw, so a failed column does not
      // keep the next ones from being tried.
      file.WritePrivateProfileString(
          ini::kColumnSection, ini::ColumnKey(i),
          std::to_string((*activeListWidths)[static_cast<std::size_t>(i)]));
    }
  });
}

}  // namespace dw
