// Opening a file that must be a regular file. A FIFO would block the open or
// the first read for ever, and a device such as /dev/zero never ends, so the
// report file and the settings file refuse anything else.
#pragma once

#include <sys/types.h>

#include <string>

namespace dw {

// open(2) of path with flags (O_CLOEXEC added), refused unless path names a
// regular file or, with O_CREAT, nothing yet. Never blocks on a FIFO. Returns
// the descriptor, or -1 with errno set: EISDIR for a folder, ENODEV for a
// FIFO, socket or device.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

}  // namespace dw
