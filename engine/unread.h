// What an analysis could not read. Such a folder still counts as it always
// has (0 files, 0 bytes, no descent), and a file whose length could not be
// read still counts with 0 bytes: the rows and totals stay as they are, and
// this is what says that they leave something out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/language.h"

namespace dw {

// Not entered because it is one of its own ancestors (a bind mount of a
// folder onto one of its descendants): in place of an errno.
inline constexpr int kUnreadLoop = -1;

struct UnreadFolder {
  std::string path;  // as the walk took it, bytes
  int error = 0;     // the errno of its open or listing, or kUnreadLoop
  bool operator==(const UnreadFolder&) const = default;
};

struct Unread {
  // How many of the first ones are kept with their paths.
  static constexpr std::size_t kKept = 10;

  // Folders whose listing failed as a whole (permission, vanished, I/O
  // error) and folders not entered as loops.
  std::int64_t folders = 0;
  // Entries whose length could not be read.
  std::int64_t entries = 0;
  // The first kKept folders, in the walk's order.
  std::vector<UnreadFolder> first;
  // The rows, by the path in their column 0, whose part of the tree holds
  // something unread: the start directory's for its own files, a
  // subdirectory's for its whole subtree.
  std::vector<std::string> rows;

  bool any() const { return folders > 0 || entries > 0; }
  bool operator==(const Unread&) const = default;
};

// The line a list window and a report block show when anything could not be
// read: "3 Ordner konnten nicht gelesen werden (412 Einträge)" /
// "3 folders could not be read (412 entries)", "1 entry could not be read";
// "" when everything was read.
std::string UnreadLine(Language language, const Unread& unread);

// Why a folder could not be read: "Permission denied" / "Zugriff
// verweigert", "vanished during the analysis", ...
std::string UnreadReason(Language language, int error);

// The line, then one line per kept folder ("path: reason"), and how many
// more there are: a tooltip's text, lines joined by "\n". Paths as bytes.
std::string UnreadDetails(Language language, const Unread& unread);

// The windowless modes' line on standard error for one folder, as du writes
// it: "dirweigh: cannot read 'PATH': Permission denied" (no line end).
// `shownPath` is the path as the terminal may show it.
std::string CannotReadLine(const std::string& shownPath, int error);

}  // namespace dw
