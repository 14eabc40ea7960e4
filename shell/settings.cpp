/*
 * Resolves the settings path from the environment, with the password database and at last "/" as
 * fallbacks for the home directory.
 */
#include "shell/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace dw {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

std::filesystem::path DefaultSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative XDG_CONFIG_HOME fails this test, and .config under the home
  // directory serves instead.
  std::filesystem::path base = (xdg != nullptr && *xdg == '/')
                                   ? std::filesystem::path(xdg)
                                   : std::filesystem::path(HomeDirectory()) / ".config";
  return base / "dirweigh" / "Dirweigh.ini";
}

}  // namespace dw
