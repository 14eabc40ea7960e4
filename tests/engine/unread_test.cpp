// The texts that say what an analysis could not read, in both languages.
#include "engine/unread.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace dw {
namespace {

// The number of each noun follows its own count, so {2, 1} mixes "2 folders" with "1 entry".
// Entries stand in brackets behind the folders, but become the subject when no folder failed.
TEST(UnreadTexts, TheLineCountsFoldersAndEntriesInBothLanguages) {
  struct Case {
    std::int64_t folders, entries;
    const char* german;
    const char* english;
  };
  for (const Case& c : {
           // Nothing unread gives an empty text, not a sentence about zero folders.
           Case{0, 0, "", ""},
           Case{1, 0, "1 Ordner konnte nicht gelesen werden", "1 folder could not be read"},
           Case{3, 412, "3 Ordner konnten nicht gelesen werden (412 Einträge)",
                "3 folders could not be read (412 entries)"},
           Case{2, 1, "2 Ordner konnten nicht gelesen werden (1 Eintrag)",
                "2 folders could not be read (1 entry)"},
           Case{0, 1, "1 Eintrag konnte nicht gelesen werden", "1 entry could not be read"},
           Case{0, 5, "5 Einträge konnten nicht gelesen werden", "5 entries could not be read"},
       }) {
    Unread u;
    u.folders = c.folders;
    u.entries = c.entries;
    EXPECT_EQ(UnreadLine(Language::German, u), c.german);
    EXPECT_EQ(UnreadLine(Language::English, u), c.english);
    // One count above zero is enough: {1, 0} and {0, 1} must both make any() true.
    EXPECT_EQ(u.any(), c.folders + c.entries > 0);
  }
}

TEST(UnreadTexts, EachFolderWithItsReasonAndHowManyMore) {
  struct Case {
    int error;
    const char* german;
    const char* english;
  };
  // ENOENT and ELOOP share one text. kUnreadLoop goes through the same int as the errno values, so
  // it must differ from those listed here to get its own text.
  for (const Case& c : {
           Case{EACCES, "Zugriff verweigert", "Permission denied"},
           Case{ENOENT, "während der Analyse verschwunden", "vanished during the analysis"},
           Case{ELOOP, "während der Analyse verschwunden", "vanished during the analysis"},
           Case{EIO, "Ein-/Ausgabefehler des Geräts", "Device I/O error"},
           Case{ENOMEDIUM, "Gerät nicht verfügbar", "Device unavailable"},
           Case{kUnreadLoop, "derselbe Ordner wie einer darüber (Bind-Mount), nicht betreten",
                "the same folder as one above it (a bind mount), not entered"},
       }) {
    EXPECT_EQ(UnreadReason(Language::German, c.error), c.german);
    EXPECT_EQ(UnreadReason(Language::English, c.error), c.english);
  }
  // The path is put between the quotes as it is, so its own apostrophe is not escaped.
  EXPECT_EQ(CannotReadLine("/srv/it's", EACCES),
            "dirweigh: cannot read '/srv/it's': Permission denied");

  Unread u;
  // The total may exceed the folders kept by name: 12 counted less 2 in `first` leaves the "10
  // more" of the last line.
  u.folders = 12;
  u.first = {{"/srv/a", EACCES}, {"/srv/b c", ENOENT}};
  EXPECT_EQ(UnreadDetails(Language::English, u),
            "12 folders could not be read\n"
            "/srv/a: Permission denied\n"
            "/srv/b c: vanished during the analysis\n"
            "... and 10 more");
  // Now the total equals the two named folders, so the closing line drops out and the text ends
  // without a line break.
  u.folders = 2;
  EXPECT_EQ(UnreadDetails(Language::German, u),
            "2 Ordner konnten nicht gelesen werden\n"
            "/srv/a: Zugriff verweigert\n"
            "/srv/b c: während der Analyse verschwunden");
}

}  // namespace
}  // namespace dw
