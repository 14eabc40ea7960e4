#include "engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace dw {
namespace {

int ErrnoForKind(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : ENODEV;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool OthersCanWrite(const struct stat& folder) {
  const uid_t me = ::geteuid();
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != me && folder.st_uid != 0);
}

// path split at its last "/": the folder ("." when there is none) and the name.
void Split(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// Opens name in the folder `at`, following a final link only as `links`
// allows; a link's target is taken from the link that was checked, and is
// opened by the same rule, relative to the link's folder. `hops` counts the
// links followed, as the kernel's limit does.
int OpenIn(int at, const std::string& name, int flags, mode_t mode, FinalLinks links, int hops) {
  if (hops > 40) {
    errno = ELOOP;
    return -1;
  }
  // Looking first keeps us from opening a device at all: opening some of them
  // has effects of its own.
  struct stat st {};
  const bool exists = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    errno = ErrnoForKind(st.st_mode);
    return -1;
  }
  if (!exists || S_ISREG(st.st_mode)) {
    // Something else may take the name in between: O_NOFOLLOW keeps a link
    // that appears from being followed unchecked, O_NONBLOCK a FIFO from
    // blocking the open, and the descriptor is checked again.
    const int fd = ::openat(at, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd >= 0) {
      const int e = ::fstat(fd, &st) != 0 ? errno
                    : S_ISREG(st.st_mode) ? 0
                                          : ErrnoForKind(st.st_mode);
      if (e != 0) {
        ::close(fd);
        errno = e;
        return -1;
      }
      if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ELOOP) return -1;  // else a link took the name: as below
  }
  // O_CREAT|O_EXCL never follows a link: the name is taken.
  if ((flags & O_EXCL) != 0) {
    errno = EEXIST;
    return -1;
  }
  // The link itself, held open, so that the owner checked and the target read
  // are this link's even if the name is swapped meanwhile.
  const Descriptor link{::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
  if (link.fd < 0 || ::fstat(link.fd, &st) != 0) return -1;
  if (!S_ISLNK(st.st_mode)) return OpenIn(at, name, flags, mode, links, hops + 1);  // swapped back
  if (links == FinalLinks::kOnlyTrusted && st.st_uid != ::geteuid() && st.st_uid != 0) {
    struct stat folder {};
    if (::fstat(at, &folder) != 0) return -1;
    if (OthersCanWrite(folder)) {
      errno = ELOOP;
      return -1;
    }
  }
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(link.fd, "", target, sizeof target);
  if (length < 0) return -1;
  if (static_cast<std::size_t>(length) >= sizeof target) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::string folderPart, namePart;
  Split(std::string(target, static_cast<std::size_t>(length)), folderPart, namePart);
  const Descriptor next{::openat(at, folderPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (next.fd < 0) return -1;
  return OpenIn(next.fd, namePart.empty() ? "." : namePart, flags, mode, links, hops + 1);
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode, FinalLinks links) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  std::string folder, name;
  Split(path, folder, name);
  if (name.empty()) name = ".";  // "dir/": a folder, refused below
  const Descriptor at{::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (at.fd < 0) return -1;
  return OpenIn(at.fd, name, flags, mode, links, 0);
}

}  // namespace dw
