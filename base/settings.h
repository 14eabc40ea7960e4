// The settings file Dirweigh.ini and the private-profile functions over it:
// case-insensitive sections and keys, the first match wins, a write replaces
// the value in place and keeps every other line, a missing file reads empty.
// Writes go to a temporary file that is renamed over the old one; anything
// but a regular file at the path (a FIFO, /dev/zero) reads as empty and is
// never written.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/failure.h"
#include "engine/language.h"
#include "engine/scan_options.h"

namespace dw {

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // The whole value of section/key, or fallback when the key is missing.
  // A file that is missing or cannot be read counts as empty; of a file
  // beyond a few megabytes only the lines up to that bound are read.
  std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const;
  // The value's leading decimal digits (optional sign), 0 if there are none;
  // fallback only when the key is missing. Values beyond int are clamped.
  int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback) const;
  // False when the file could not be written; the old file is then intact.
  bool WritePrivateProfileString(const std::string& section, const std::string& key,
                                 const std::string& value) const;
  // The same write, throwing a Failure with the program's error number
  // (61 disk full, 70 permission denied, also for a file the user may not
  // write or one that is no regular file; 75 for a file too big to be read
  // whole) instead of returning false.
  // A name or value holding a line break or a NUL byte is refused (error 5):
  // it would split the line and plant keys of its own in the file. So is a
  // key beginning with "[", whose line would read back as a section header.
  void WriteOrThrow(const std::string& section, const std::string& key,
                    const std::string& value) const;

 private:
  std::filesystem::path path_;
};

// False for a value holding a line break or a NUL byte, which the file cannot
// hold on one line; WriteOrThrow refuses it with UnstorableValue() (error 5).
bool CanStoreValue(std::string_view value);
Failure UnstorableValue();

// $XDG_CONFIG_HOME/dirweigh/Dirweigh.ini, default ~/.config/dirweigh/Dirweigh.ini.
std::filesystem::path DefaultSettingsPath();

// $XDG_STATE_HOME/dirweigh/history.sqlite, default
// ~/.local/state/dirweigh/history.sqlite: the database of completed analyses.
std::filesystem::path DefaultHistoryPath();

// The user's home directory: the default start and report directory.
std::string HomeDirectory();

// Every section and key of the file, named once next to its default.
namespace ini {
struct Key {
  const char* section;
  const char* key;
};
inline constexpr Key kLastPath{"LetzterPfad", "Pfad"};  // default: home
inline constexpr Key kLanguage{"Setup", "Sprache"};     // no default
inline constexpr Key kDefaultChart{"Settings", "DefaultChart"};
inline constexpr int kDefaultChartDefault = 1;                   // 1 bar, 2 pie
inline constexpr const char* kColumnSection = "Spaltenbreite";   // "Spalte0".."Spalte3"
inline constexpr int kColumnDefault[4] = {2000, 500, 500, 500};  // twips
inline constexpr Key kReportDir{"Speicherpfad", "Pfad"};         // default: home
inline constexpr const char* kScriptSection = "Script";          // "Pfad0".."Pfad9"
inline constexpr int kScriptPlaces = 10;
// The window's scan options: the exclusions in a section of their own
// ("Muster0", "Muster1", ... up to the first missing key), the two switches
// as 0 or 1 (default 0).
inline constexpr const char* kExclusionSection = "Ausnahmen";
inline constexpr Key kOneFileSystem{"Settings", "OneFileSystem"};
inline constexpr Key kCountLinksOnce{"Settings", "CountLinksOnce"};
inline constexpr Key kHistory{"Settings", "History"};  // 0: analyses are not recorded
inline constexpr int kHistoryDefault = 1;

// "Spalte0".."Spalte3" and "Pfad0".."Pfad9": word and number without a blank.
std::string ColumnKey(int column);
std::string ScriptKey(int place);
std::string ExclusionKey(int place);
}  // namespace ini

// Typed readers of the keys above, each with its default.
std::string ReadLastPath(const ProfileFile& file);
std::string ReadReportDirectory(const ProfileFile& file);
int ReadDefaultChart(const ProfileFile& file);
// The stored language; nullopt when none has been chosen yet (key missing or
// empty). Only the first character counts: "D" German, anything else English.
std::optional<Language> ReadLanguage(const ProfileFile& file);
// False when the settings turn the history of analyses off.
bool ReadHistoryOn(const ProfileFile& file);
// Place 0..9 of the script; "" for an empty place.
std::string ReadScriptPlace(const ProfileFile& file, int place);
// The stored exclusions (empty places skipped) and the two switches.
ScanOptions ReadScanOptions(const ProfileFile& file);
// Stores the exclusions in places 0.. and empties the places after them
// that the file still holds. Throws as WriteOrThrow does.
void WriteExclusions(const ProfileFile& file, const std::vector<std::string>& patterns);
// Stores one of the two switches as 0 or 1; throws as WriteOrThrow does.
void WriteSwitch(const ProfileFile& file, const ini::Key& key, bool on);

using ColumnWidths = std::array<int, 4>;  // twips, columns 0..3

// Reads "Spaltenbreite"/"Spalte0".."Spalte3" (steps 4010..4040). A value that
// does not fit the grid's 16-bit widths is reported as "IniHolenSpalte" with
// error 6 at its step; the widths read before it stay, the rest keep their
// defaults.
ColumnWidths IniHolenSpalte(const ProfileFile& file, ErrorReporter& reporter);

// Writes the widths of the active list window (steps 5010..5040); nothing when
// no list window is active (nullopt). A failed write is ignored (the old
// widths stay); any other failure is reported as "IniSchreibenSpalte".
void IniSchreibenSpalte(const ProfileFile& file, ErrorReporter& reporter,
                        const std::optional<ColumnWidths>& activeListWidths);

}  // namespace dw
