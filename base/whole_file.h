// A small file read whole and replaced whole: the read stops at a bound far
// beyond any settings file, and a replacement is written beside the file and
// renamed over it, so that the old file stays whole whatever goes wrong and a
// killed write leaves nothing behind where it can.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dw {

// Far beyond any real settings file; a bigger one is read this far only.
constexpr std::size_t kMostBytesRead = 4 * 1024 * 1024;

struct FileText {
  std::string text;
  int error = 0;     // errno of a failed read; ENOENT means the file is missing,
                     // ENODEV that it is a FIFO or a device
  bool cut = false;  // longer than kMostBytesRead: text is its first whole lines
};

// The file's text, at most its first kMostBytesRead bytes in whole lines.
FileText ReadWhole(const std::filesystem::path& path);

// Writes text to a new file beside target (with mode, else for the user
// alone) and renames it over target. Throws Failure.
void ReplaceFile(const std::filesystem::path& target, std::string_view text,
                 std::optional<mode_t> mode);

}  // namespace dw
