#include "engine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dw {
namespace {

int ErrnoForKind(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : ENODEV;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // Looking first keeps us from opening a device at all: opening some of them
  // has effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = ErrnoForKind(st.st_mode);
    return -1;
  }
  // Something else may take the name in between: O_NONBLOCK keeps a FIFO
  // from blocking the open, and the descriptor is checked again.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  const int e = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ErrnoForKind(st.st_mode);
  if (e != 0) {
    ::close(fd);
    errno = e;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace dw
