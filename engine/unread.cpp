/*
 * Puts what an analysis could not read into German or English words. UnreadLine gives the summary
 * and UnreadReason the cause for one error; UnreadDetails joins the two into a longer text, while
 * CannotReadLine uses the reason in English only. A reason is looked up in two stages: a few
 * causes have their own wording here, and the others are first mapped from errno to the program's
 * own error numbers.
 */
#include "engine/unread.h"

#include <cerrno>

#include "engine/failure.h"
#include "engine/number_format.h"

namespace dw {

namespace {

// The German text of the error numbers a folder's open or listing maps to.
const char* GermanErrorText(int number) {
  switch (number) {
    case err::kPermissionDenied:
      return "Zugriff verweigert";
    case err::kDeviceIo:
      return "Ein-/Ausgabefehler des Geräts";
    case err::kDeviceUnavailable:
      return "Gerät nicht verfügbar";
    case err::kBadFileName:
      return "Dateiname oder -nummer falsch";
    case err::kPathFileAccess:
      return "Fehler beim Zugriff auf Pfad/Datei";
    case err::kOutOfMemory:
      return "Nicht genügend Speicher";
    default:
      // Tells UnreadReason to fall back on ErrorText, even for German.
      return nullptr;
  }
}

}  // namespace

std::string UnreadLine(Language language, const Unread& unread) {
  const bool german = language == Language::German;
  const auto entries = [&](std::int64_t n) {
    return FormatCount(n) +
           (german ? (n == 1 ? " Eintrag" : " Einträge") : (n == 1 ? " entry" : " entries"));
  };
  // Folders lead the line and entries follow in brackets: 2 folders and 1 entry give "2 folders
  // could not be read (1 entry)". Entries get a sentence of their own only when no folder failed.
  if (unread.folders > 0) {
    const bool one = unread.folders == 1;
    std::string line =
        FormatCount(unread.folders) +
        (german ? (one ? " Ordner konnte nicht gelesen werden"
                       : " Ordner konnten nicht gelesen werden")
                : (one ? " folder could not be read" : " folders could not be read"));
    if (unread.entries > 0) line += " (" + entries(unread.entries) + ")";
    return line;
  }
  if (unread.entries > 0) {
    // Only the German verb changes with the number ("konnte", "konnten"); the English wording fits
    // both.
    const bool one = unread.entries == 1;
    return entries(unread.entries) +
           (german ? (one ? " konnte nicht gelesen werden" : " konnten nicht gelesen werden")
                   : " could not be read");
  }
  return {};
}

std::string UnreadReason(Language language, int error) {
  const bool german = language == Language::German;
  // These cases come before the mapping below: kUnreadLoop is -1 and no errno at all, and the four
  // errno values share one text because the folder was there when the walk found it.
  switch (error) {
    case kUnreadLoop:
      return german ? "derselbe Ordner wie einer darüber (Bind-Mount), nicht betreten"
                    : "the same folder as one above it (a bind mount), not entered";
    case ENOENT:
    case ENOTDIR:
    case ELOOP:  // opened without following links: it has become one
    case ESTALE:
      return german ? "während der Analyse verschwunden" : "vanished during the analysis";
    default:
      break;
  }
  const int number = ErrorNumberFromErrno(error);
  if (german) {
    if (const char* text = GermanErrorText(number)) return text;
  }
  return ErrorText(number);
}

std::string UnreadDetails(Language language, const Unread& unread) {
  std::string text = UnreadLine(language, unread);
  for (const UnreadFolder& f : unread.first) {
    text += '\n';
    text += f.path + ": " + UnreadReason(language, f.error);
  }
  // Counts folders only, not entries: 12 folders with 10 kept end in "... and 2 more". The size is
  // cast to a signed type so that the subtraction cannot wrap.
  const std::int64_t more = unread.folders - static_cast<std::int64_t>(unread.first.size());
  if (more > 0) {
    text += '\n';
    text += language == Language::German ? "... und " + FormatCount(more) + " weitere"
                                         : "... and " + FormatCount(more) + " more";
  }
  return text;
}

std::string CannotReadLine(const std::string& shownPath, int error) {
  return "dirweigh: cannot read '" + shownPath + "': " + UnreadReason(Language::English, error);
}

}  // namespace dw
