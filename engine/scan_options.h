// What an analysis may leave out or count differently: names and paths
// excluded, mount points not entered, hard links counted once. With every
// option off the scan counts each entry as it is listed, and the readers
// are handed no filter at all, so the options cost nothing then.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/language.h"

namespace dw {

struct ScanOptions {
  // Shell globs: on an entry's name, or on its path when the pattern holds
  // a "/" (the whole path, or its end after any "/"). A matching folder is
  // not entered and a matching file not counted.
  std::vector<std::string> exclude;
  bool oneFileSystem = false;   // folders on another file system than the start's are not entered
  bool countLinksOnce = false;  // a file with several names counts once per analysis
  bool any() const { return !exclude.empty() || oneFileSystem || countLinksOnce; }
};

struct DirListing;

// A file with more than one name, as a listing met it.
struct LinkedFile {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t length = 0;
};

// The decisions of one analysis, asked by both directory readers and by the
// walk. The readers' questions are const and may come from any thread; the
// walk's CountLinksOnce only from the walk's.
class ScanFilter {
 public:
  // startDevice: the device of the start directory, for oneFileSystem.
  ScanFilter(const ScanOptions& options, std::uint64_t startDevice);

  bool excludes() const { return !names_.empty() || !paths_.empty(); }
  // True when some pattern is matched against paths: the readers then pass
  // the directory's path to Excluded.
  bool needsPaths() const { return !paths_.empty(); }
  // Whether the entry `name` of the directory `dirPath` is left out.
  bool Excluded(std::string_view name, std::string_view dirPath) const;
  bool oneFileSystem() const { return oneFileSystem_; }
  // A directory on `device` lies outside the start's file system.
  bool Outside(std::uint64_t device) const { return oneFileSystem_ && device != startDevice_; }
  bool countLinksOnce() const { return countLinksOnce_; }
  // Takes out of listing the files whose other name the walk has met
  // already in this analysis; the first name met in the walk's order counts.
  void CountLinksOnce(DirListing& listing);

 private:
  std::vector<std::string> names_;
  std::vector<std::string> paths_;
  bool oneFileSystem_;
  bool countLinksOnce_;
  std::uint64_t startDevice_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

// A pattern that matches exactly this path (glob characters escaped), as
// the row menu's "Exclude from analysis" adds it.
std::string ExactPathPattern(std::string_view path);

// A pattern as the user means it from the directory `current`, as du takes
// it: one that begins with "./" or "../" (or is "." or "..") names a path
// from there and becomes that absolute path, the glob characters of
// `current` escaped; any other pattern is returned as it is.
std::string PatternFromDirectory(std::string_view pattern, std::string_view current);

// The line that says which options changed what an analysis counts, for
// every place that shows one (the list window, a report block, the changes
// window): each option that is on, in a fixed order, joined by "; ", the
// exclusions last: "Im Dateisystem geblieben; harte Links einmal gezählt;
// von der Analyse ausgenommen: a, b" / "Stayed on one file system; hard
// links counted once; excluded from analysis: a, b". Exclusions alone read
// "Excluded from analysis: a, b". "" when every option is off.
std::string ScanOptionsLine(Language language, const ScanOptions& options);

}  // namespace dw
