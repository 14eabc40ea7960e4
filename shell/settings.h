// The settings file Dirweigh.ini and the private-profile functions over it:
// case-insensitive sections and keys, the first match wins, a write replaces
// the value in place and keeps every other line, a missing file reads empty.
// Writes go to a temporary file that is renamed over the old one.
#pragma once

#include <filesystem>
#include <string>

namespace dw {

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // The whole value of section/key, or fallback when the key is missing.
  std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const;
  // The value's leading decimal digits (optional sign), 0 if there are none;
  // fallback only when the key is missing.
  int GetPrivateProfileInt(const std::string& section, const std::string& key,
                           int fallback) const;
  // False when the file could not be written; the old file is then intact.
  bool WritePrivateProfileString(const std::string& section, const std::string& key,
                                 const std::string& value) const;

 private:
  std::filesystem::path path_;
};

// $XDG_CONFIG_HOME/dirweigh/Dirweigh.ini, default ~/.config/dirweigh/Dirweigh.ini.
std::filesystem::path DefaultSettingsPath();

// The user's home directory: the default start and report directory.
std::string HomeDirectory();

// Every section and key of the file, named once next to its default.
namespace ini {
struct Key {
  const char* section;
  const char* key;
};
inline constexpr Key kLastPath{"LetzterPfad", "Pfad"};       // default: home
inline constexpr Key kLanguage{"Setup", "Sprache"};          // no default
inline constexpr Key kDefaultChart{"Settings", "DefaultChart"};
inline constexpr int kDefaultChartDefault = 1;               // 1 bar, 2 pie
inline constexpr const char* kColumnSection = "Spaltenbreite";  // "Spalte0".."Spalte3"
inline constexpr int kColumnDefault[4] = {2000, 500, 500, 500};  // twips
inline constexpr Key kReportDir{"Speicherpfad", "Pfad"};     // default: home
inline constexpr const char* kScriptSection = "Script";       // "Pfad0".."Pfad9"
inline constexpr int kScriptPlaces = 10;
}  // namespace ini

}  // namespace dw
