// Opening a file that must be a regular file. A FIFO would block the open or
// the first read for ever, and a device such as /dev/zero never ends, so the
// report file and the settings file refuse anything else.
#pragma once

#include <sys/types.h>

#include <string>

namespace dw {

// Which symbolic links at the end of a path are followed.
enum class FinalLinks {
  kFollow,
  // In a folder that others can write (group or world write permission, or
  // an owner who is neither the user nor root), only a link that belongs to
  // the user or to root: a link planted there by someone else would send the
  // file anywhere that person names, with the user's rights. The kernel's
  // protected_symlinks does the same in sticky folders only.
  kOnlyTrusted,
};

// open(2) of path with flags (O_CLOEXEC added), refused unless path names a
// regular file or, with O_CREAT, nothing yet. Never blocks on a FIFO. Returns
// the descriptor, or -1 with errno set: EISDIR for a folder, ENODEV for a
// FIFO, socket or device, ELOOP for a link that `links` does not follow. The
// link that is checked is the one followed (no second look at the path).
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666,
                    FinalLinks links = FinalLinks::kFollow);

}  // namespace dw
