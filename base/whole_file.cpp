#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>

#include "engine/failure.h"
#include "engine/regular_file.h"

namespace dw {

FileText ReadWhole(const std::filesystem::path& path) {
  FileText result;
  const int fd = OpenRegularFile(path.string(), O_RDONLY);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  char buffer[16384];
  while (result.text.size() <= kMostBytesRead) {
    const std::size_t room = kMostBytesRead + 1 - result.text.size();
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (n > 0) {
      result.text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  ::close(fd);
  if (result.text.size() > kMostBytesRead) {
    // The line the bound cuts through is not read: half a value is a wrong one.
    result.cut = true;
    result.text.resize(kMostBytesRead);
    const std::size_t lf = result.text.rfind('\n');
    result.text.resize(lf == std::string::npos ? 0 : lf + 1);
  }
  return result;
}

namespace {

// Writes text and the mode to a scratch file and makes it durable; the errno
// of what failed, 0 when all went well.
int FillScratch(int fd, std::string_view text, std::optional<mode_t> mode) {
  if (mode && ::fchmod(fd, *mode) != 0) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::fdatasync(fd) != 0 ? errno : 0;
}

// Scratch files are named as mkstemp names them: the file's name, a dot and
// six letters or digits.
bool IsScratchName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 7 || !name.starts_with(base) || name[base.size()] != '.') {
    return false;
  }
  for (char c : name.substr(base.size() + 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

std::string ScratchName(const std::filesystem::path& target) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = target.string() + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Scratch files of ours that a killed write left behind. One younger than a
// minute may belong to a write of another instance that is still going on.
void RemoveStaleScratchFiles(const std::filesystem::path& target) {
  const std::string base = target.filename().string();
  const std::time_t oldest = std::time(nullptr) - 60;
  std::error_code ec;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!IsScratchName(entry.path().filename().string(), base)) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && st.st_mtime < oldest) {
      ::unlink(entry.path().c_str());
    }
  }
}

// The same through an unnamed file (O_TMPFILE), named only for the moment
// between its link and the rename, so a kill leaves nothing behind. False
// when the file system offers no unnamed files; throws Failure otherwise.
bool ReplaceThroughUnnamedFile(const std::filesystem::path& target, std::string_view text,
                               std::optional<mode_t> mode) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (const int e = FillScratch(fd, text, mode); e != 0) {
    ::close(fd);
    throw Failure::FromErrno(e);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string scratch;
  bool linked = false;
  for (int attempt = 0; attempt < 10 && !linked; ++attempt) {
    scratch = ScratchName(target);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, scratch.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
             ::linkat(fd, "", AT_FDCWD, scratch.c_str(), AT_EMPTY_PATH) == 0;
    if (!linked && errno != EEXIST) break;
  }
  ::close(fd);
  if (!linked) return false;  // no /proc and no right to link by descriptor
  if (::rename(scratch.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(scratch.c_str());
    throw Failure::FromErrno(e);
  }
  return true;
}

}  // namespace

// Writes text to a new file beside target and renames it over target, so the
// old file stays whole whatever goes wrong. Throws Failure.
void ReplaceFile(const std::filesystem::path& target, std::string_view text,
                 std::optional<mode_t> mode) {
  RemoveStaleScratchFiles(target);
  if (ReplaceThroughUnnamedFile(target, text, mode)) return;
  std::string tmpl = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw Failure::FromErrno(errno);
  auto discard = [&](int e) {
    ::unlink(tmpl.c_str());
    throw Failure::FromErrno(e);
  };
  if (const int e = FillScratch(fd, text, mode); e != 0) {
    ::close(fd);
    discard(e);
  }
  if (::close(fd) != 0) discard(errno);
  if (::rename(tmpl.c_str(), target.c_str()) != 0) discard(errno);
}

}  // namespace dw
