// The mounted volumes worth analysing, and the size and free space of each:
// what the drive list offers and what --filesystems prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/language.h"
#include "engine/number_format.h"

namespace dw {

// What statvfs says of a volume, in bytes, as df counts it: used is what
// is taken (the blocks not free), free what an ordinary user may still
// write (without the blocks kept for root), so used + free can be less
// than size.
struct VolumeSpace {
  std::uint64_t size = 0;
  std::uint64_t used = 0;
  std::uint64_t free = 0;
  bool operator==(const VolumeSpace&) const = default;
};

struct Volume {
  Volume() = default;
  Volume(std::string mountPoint, std::string fileSystem,
         std::optional<VolumeSpace> known = std::nullopt)
      : root(std::move(mountPoint)), type(std::move(fileSystem)), space(known) {}

  std::string root;  // mount point, bytes as the file system holds them
  std::string type;  // file system type ("ext4", "tmpfs", ...)
  // Unset until read, and where statvfs failed (with its errno in spaceError).
  std::optional<VolumeSpace> space;
  int spaceError = 0;
};

// The volumes worth analysing in the text of /proc/self/mountinfo: pseudo file
// systems (proc, sysfs, cgroup, ...) and everything below /proc, /sys, /dev,
// /var/run and /var/lock are left out, and so is /run except removable media
// under /run/media. A mount point that was mounted over keeps its last entry.
// Sorted by root.
std::vector<Volume> ParseMountInfo(std::string_view text);

// The volumes of this machine whose root is a directory (bind-mounted files
// are no drives), each with its space. Empty when /proc/self/mountinfo cannot
// be read.
std::vector<Volume> MountedVolumes();

// The space of the volume that holds path: 0 with space filled, or the errno
// of statvfs.
int ReadSpace(const std::string& path, VolumeSpace& space);

// The root of the volume that contains path (the longest root that is path
// or one of its parents); "/" when no volume matches.
std::string DriveOf(std::string_view path, const std::vector<Volume>& volumes);

// A size for people: megabytes below 1 GB, gigabytes below 1 TB, else
// terabytes (1,000-based, as the lists' megabytes), "#,##0.00" and the unit:
// "512.00 MB", "1,234.57 GB".
std::string FormatSize(std::uint64_t bytes, const NumberFormat& fmt);

// "12.34 GB free of 250.00 GB" / "12,34 GB frei von 250,00 GB".
std::string FreeOfSizeText(const VolumeSpace& space, Language language, const NumberFormat& fmt);

}  // namespace dw
