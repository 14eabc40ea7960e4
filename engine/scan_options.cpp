#include "engine/scan_options.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>

#include "engine/directory_source.h"
#include "engine/paths.h"
#include "engine/scanner.h"

namespace dw {

ScanFilter::ScanFilter(const ScanOptions& options, std::uint64_t startDevice)
    : oneFileSystem_(options.oneFileSystem),
      countLinksOnce_(options.countLinksOnce),
      startDevice_(startDevice) {
  for (std::string pattern : options.exclude) {
    // "cache/" means the folder "cache": a trailing "/" is no path.
    while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    // Only an empty pattern is dropped; a lone "/" keeps its slash and joins the path globs.
    if (pattern.empty()) continue;
    (pattern.find('/') == std::string::npos ? names_ : paths_).push_back(std::move(pattern));
  }
}

bool ScanFilter::Excluded(std::string_view name, std::string_view dirPath) const {
  // fnmatch wants terminated strings; names are short, one copy is cheap
  // beside the pattern match itself.
  const std::string entry(name);
  for (const std::string& p : names_) {
    if (::fnmatch(p.c_str(), entry.c_str(), 0) == 0) return true;
  }
  if (paths_.empty()) return false;
  std::string path(dirPath);
  AppendName(path, entry);
  for (const std::string& p : paths_) {
    if (::fnmatch(p.c_str(), path.c_str(), FNM_PATHNAME) == 0) return true;
    if (p.front() == '/') continue;  // anchored at the root
    // Tries each tail of the path: for "/home/u/cache", "u/cache" fails on "home/u/cache" and
    // matches at the next "/".
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
      if (at + 1 < path.size() &&
          ::fnmatch(p.c_str(), path.c_str() + at + 1, FNM_PATHNAME) == 0) {
        return true;
      }
    }
  }
  return false;
}

void ScanFilter::CountLinksOnce(DirListing& listing) {
  for (const LinkedFile& f : listing.linked) {
    // A failed insertion means this device and inode pair was counted before.
    if (!seen_.emplace(f.device, f.inode).second) {
      --listing.files;
      listing.bytes -= f.length;
    }
  }
  // Emptied so that a second call cannot subtract the same files again.
  listing.linked.clear();
}

std::string ExactPathPattern(std::string_view path) {
  std::string pattern;
  for (const char c : path) {
    // "/a[1]" becomes "/a\[1]"; without an open "[" the "]" is literal.
    if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::string PatternFromDirectory(std::string_view pattern, std::string_view current) {
  // The leading "." and ".." components name folders, not globs: they are
  // resolved by name; the rest is pattern and stays as it was typed.
  std::size_t rest = 0;
  while (rest < pattern.size()) {
    std::size_t end = pattern.find('/', rest);
    if (end == std::string_view::npos) end = pattern.size();
    const std::string_view part = pattern.substr(rest, end - rest);
    if (part != "." && part != ".." && !(part.empty() && rest > 0)) break;
    rest = std::min(end + 1, pattern.size());
  }
  if (rest == 0) return std::string(pattern);
  std::string pathPattern = ExactPathPattern(NormalizePath(current, pattern.substr(0, rest)));
  if (rest < pattern.size()) {
    if (pathPattern != "/") pathPattern += '/';
    pathPattern += pattern.substr(rest);
  }
  return pathPattern;
}

std::string ScanOptionsLine(Language language, const ScanOptions& options) {
  // Each part as it reads inside the line; the line's first letter is made
  // a capital (each part begins with an ASCII letter).
  std::string line;
  const auto add = [&line](std::string_view part) {
    if (!line.empty()) line += "; ";
    line += part;
  };
  if (options.oneFileSystem) {
    add(Tr(language, "im Dateisystem geblieben", "stayed on one file system"));
  }
  if (options.countLinksOnce) {
    add(Tr(language, "harte Links einmal gezählt", "hard links counted once"));
  }
  if (!options.exclude.empty()) {
    add(Tr(language, "von der Analyse ausgenommen: ", "excluded from analysis: "));
    for (std::size_t k = 0; k < options.exclude.size(); ++k) {
      if (k > 0) line += ", ";
      line += options.exclude[k];
    }
  }
  if (!line.empty()) line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
  return line;
}

}  // namespace dw
