// Messages the directory choosers and the lists show.
#pragma once

#include <string>

#include "engine/language.h"

namespace dw {

// A drive whose root cannot be opened or listed.
inline const char* DeviceUnavailableText(Language l) {
  return Tr(l, "Laufwerk nicht bereit", "Device unavailable");
}

// A folder of the directory list that cannot be opened (the list stays where
// it was).
inline std::string CannotOpenText(Language l, const std::string& path) {
  return std::string(
             Tr(l, "Verzeichnis kann nicht geöffnet werden:\n", "Directory cannot be opened:\n")) +
         path;
}

// A folder of a list that has been removed or renamed since the analysis.
inline std::string FolderGoneText(Language l, const std::string& path) {
  return std::string(Tr(l, "Das Verzeichnis existiert nicht mehr:\n",
                        "The directory no longer exists:\n")) +
         path;
}

// "Open in file manager" when no file manager could be started.
inline std::string NoFileManagerText(Language l, const std::string& path) {
  return std::string(Tr(l, "Es ließ sich kein Dateimanager starten, um dies zu öffnen:\n",
                        "No file manager could be started to open\n")) +
         path;
}

}  // namespace dw
