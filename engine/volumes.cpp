/*
 * Finds the mounted file systems that may hold a user's files, measures their space and tells
 * which of them a path lies on. MountedVolumes passes the kernel's mount table through
 * ParseMountInfo, which filters and sorts it, then drops mount points that are not reachable
 * directories, makes sure "/" is there and calls ReadSpace for each volume left. DriveOf works on
 * such a list by comparing path text alone, without touching the disk. Sizes stay in bytes until
 * FormatSize turns them into text.
 */
#include "engine/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <fstream>
#include <sstream>

namespace dw {
namespace {

// Types that hold no files of a user's (kernel interfaces and helpers).
constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",      "sysfs",   "devtmpfs",   "devpts",          "cgroup",      "cgroup2",
    "debugfs",   "tracefs", "securityfs", "pstore",          "bpf",         "configfs",
    "fusectl",   "mqueue",  "hugetlbfs",  "autofs",          "binfmt_misc", "efivarfs",
    "selinuxfs", "nsfs",    "rpc_pipefs", "fuse.gvfsd-fuse", "fuse.portal", "ramfs",
};

bool IsPseudoType(std::string_view type) {
  return std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end();
}

// True when path is dir or lies below it.
bool IsAtOrBelow(std::string_view path, std::string_view dir) {
  // "/" already ends in the slash that the last test looks for after dir, so it needs its own
  // rule: in "/home" the character after "/" is 'h'.
  if (dir == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, dir.size()) != dir) return false;
  // A shared prefix is not enough: "/media/usb2" starts with "/media/usb", but the next character
  // is '2', not a slash.
  return path.size() == dir.size() || path[dir.size()] == '/';
}

bool IsSystemPlace(std::string_view root) {
  for (std::string_view dir : {"/proc", "/sys", "/dev", "/var/run", "/var/lock"}) {
    if (IsAtOrBelow(root, dir)) return true;
  }
  // Removable media are commonly mounted below /run/media, so that part of /run stays in the list.
  return IsAtOrBelow(root, "/run") && !IsAtOrBelow(root, "/run/media");
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string Unescape(std::string_view field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Needs a backslash and three octal digits within the field; otherwise the backslash is copied
    // as it is. "\040" gives 0 << 6 | 4 << 3 | 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The fields are views into line and last only as long as its text. Paths must still be escaped at
// this point, or a blank inside a name would split it.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

std::vector<Volume> ParseMountInfo(std::string_view text) {
  std::vector<Volume> volumes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> f = SplitBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (f.size() < 7) continue;
    // The number of optional fields varies, so the type is found from the "-" after the six fixed
    // fields. In "41 28 8:17 / /data rw shared:5 - ext4 /dev/sdb1 rw" the dash is f[7], the type
    // f[8] and the mount point f[4].
    const auto dash = std::find(f.begin() + 6, f.end(), std::string_view("-"));
    if (dash == f.end() || dash + 1 == f.end()) continue;
    Volume v{Unescape(f[4]), std::string(*(dash + 1))};
    if (v.root.empty() || v.root.front() != '/') continue;
    if (IsPseudoType(v.type) || IsSystemPlace(v.root)) continue;
    // A later mount on the same place hides the earlier one.
    std::erase_if(volumes, [&](const Volume& old) { return old.root == v.root; });
    volumes.push_back(std::move(v));
  }
  std::sort(volumes.begin(), volumes.end(),
            [](const Volume& a, const Volume& b) { return a.root < b.root; });
  return volumes;
}

std::vector<Volume> MountedVolumes() {
  std::ostringstream text;
  // If the file cannot be opened the text stays empty, no volume is parsed, and the list ends up
  // with "/" alone.
  if (std::ifstream in("/proc/self/mountinfo", std::ios::binary); in) text << in.rdbuf();
  std::vector<Volume> volumes = ParseMountInfo(text.str());
  // A bind mount can also sit on a single file; that is no place to start from, so only
  // directories stay.
  std::erase_if(volumes, [](const Volume& v) {
    struct stat st {};
    return ::stat(v.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
  });
  // Inside a chroot, or without /proc, the root file system is not listed;
  // every path still lies on it, so it is always offered first.
  if (std::none_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.root == "/"; })) {
    // The front is also where the sort order puts "/". Its type stays empty.
    volumes.insert(volumes.begin(), Volume{"/", ""});
  }
  for (Volume& v : volumes) {
    VolumeSpace space;
    // A volume whose space cannot be read stays in the list, with the errno in spaceError.
    v.spaceError = ReadSpace(v.root, space);
    if (v.spaceError == 0) v.space = space;
  }
  return volumes;
}

std::string DriveOf(std::string_view path, const std::vector<Volume>& volumes) {
  const Volume* best = nullptr;
  for (const Volume& v : volumes) {
    // The longest matching root is the innermost mount: with "/" and "/home", the path "/home/a"
    // belongs to "/home". A path under none of them, such as a relative one, gets "/".
    if (IsAtOrBelow(path, v.root) && (best == nullptr || v.root.size() > best->root.size())) {
      best = &v;
    }
  }
  return best != nullptr ? best->root : std::string("/");
}

int ReadSpace(const std::string& path, VolumeSpace& space) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return errno;
  // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0.
  const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  space.size = static_cast<std::uint64_t>(fs.f_blocks) * unit;
  // The min keeps the unsigned subtraction from wrapping if more blocks are reported free than
  // exist. f_bfree includes blocks reserved for root and f_bavail does not, so used and free may
  // add up to less than size: of 1000 blocks with 300 free and 250 available, 700 are used and 250
  // free.
  space.used = static_cast<std::uint64_t>(fs.f_blocks - std::min(fs.f_bfree, fs.f_blocks)) * unit;
  space.free = static_cast<std::uint64_t>(fs.f_bavail) * unit;
  return 0;
}

std::string FormatSize(std::uint64_t bytes, const NumberFormat& fmt) {
  const auto value = static_cast<double>(bytes);
  // Units are decimal, and the smallest is MB: 1,500,000,000 bytes are 1.5 GB, and 20,000 bytes
  // are 0.02 MB.
  if (value < 1e9) return FormatFixed2(value / 1e6, fmt) + " MB";
  if (value < 1e12) return FormatFixed2(value / 1e9, fmt) + " GB";
  return FormatFixed2(value / 1e12, fmt) + " TB";
}

std::string FreeOfSizeText(const VolumeSpace& space, Language language, const NumberFormat& fmt) {
  return FormatSize(space.free, fmt) + Tr(language, " frei von ", " free of ") +
         FormatSize(space.size, fmt);
}

}  // namespace dw
