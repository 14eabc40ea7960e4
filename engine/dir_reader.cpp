#include "engine/dir_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace dw {

namespace {

// Large enough that a directory of a few thousand entries is one system call.
constexpr std::size_t kBufferSize = 64 * 1024;

constexpr std::uint32_t kTmpfsMagic = 0x01021994;

// Pseudo file systems, by their statfs type.
constexpr std::uint32_t kSystemMagics[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x958458f6,  // hugetlbfs
    0x0187,      // autofs
    0x42494e4d,  // binfmt_misc
    0xde5e81e4,  // efivarfs
    0xf97cff8c,  // selinuxfs
    0x6e736673,  // nsfs
    0x67596969,  // rpc_pipefs
};

// A mount point as /proc/self/mountinfo writes it: a space, a tab, a
// newline and a backslash as octal escapes.
std::string Unescaped(std::string_view field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// The devices of the devtmpfs mounts.
std::vector<dev_t> DevtmpfsDevices() {
  std::vector<dev_t> devices;
  for (const MountEntry& m : ReadMounts()) {
    if (m.type == "devtmpfs") devices.push_back(static_cast<dev_t>(m.device));
  }
  return devices;
}

// What is known of a descriptor Open returned, by its number, shared by the
// readers of all threads on the process's descriptor table (one may open
// below a descriptor another opened): a directory opened below a known one
// without crossing a mount point lies on the same file system, so it needs
// no fstat to be told apart from a pseudo file system.
enum Known : unsigned char { kNotOpened = 0, kUnchecked, kOrdinary, kSystem };
// Beside the state: not opened below a directory known to lie on the same
// mount (a mount point, the start, or opened without openat2), so it may be
// the root of a mount.
constexpr unsigned char kMayBeMountRoot = 0x10;
constexpr unsigned char kStateBits = 0x0F;
constexpr int kKnownFds = 1 << 16;  // descriptors beyond are checked each time
std::atomic<unsigned char> sharedKnown[kKnownFds];
// Off once openat2 fails where openat succeeds for another reason than a
// mount point: an old kernel, or a filter that refuses the call.
std::atomic<bool> openat2Usable{true};

int OpenAt(int parentFd, const char* name, int flags) {
  for (;;) {
    const int fd = ::openat(parentFd, name, flags);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
  }
}

// openat2 with `resolve`: the descriptor, or -errno.
int OpenAt2(int fd, const char* path, int flags, std::uint64_t resolve) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<unsigned>(flags);
  how.resolve = resolve;
  for (;;) {
    const long opened = ::syscall(SYS_openat2, fd, path, &how, sizeof how);
    if (opened >= 0) return static_cast<int>(opened);
    if (errno != EINTR) return -errno;
  }
#else
  (void)fd, (void)path, (void)flags, (void)resolve;
  return -ENOSYS;
#endif
}

// openat without crossing a mount point.
int OpenSameMount(int parentFd, const char* name, int flags) {
  return OpenAt2(parentFd, name, flags, RESOLVE_NO_XDEV);
}

}  // namespace

DirReader::DirReader() : buffer_(new char[kBufferSize]), known_(sharedKnown) {}

DirReader::~DirReader() = default;

int DirReader::KnownOf(int fd) const {
  return KnownBitsOf(fd) & kStateBits;
}

int DirReader::KnownBitsOf(int fd) const {
  if (fd < 0 || fd >= kKnownFds) return kNotOpened;
  return known_[fd].load(std::memory_order_relaxed);
}

void DirReader::SetKnown(int fd, int known) {
  if (fd >= 0 && fd < kKnownFds) {
    known_[fd].store(static_cast<unsigned char>(known), std::memory_order_relaxed);
  }
}

void DirReader::OwnDescriptorTable() {
  if (!ownKnown_) {
    ownKnown_ = std::make_unique<std::atomic<unsigned char>[]>(kKnownFds);
    known_ = ownKnown_.get();
  }
}

void DirReader::ShareKnown(const DirReader& from, int fd) {
  SetKnown(fd, from.KnownBitsOf(fd));
}

void DirReader::ShareTableWith(const DirReader& other) {
  ownKnown_.reset();
  known_ = other.known_;
}

int DirReader::Open(int parentFd, const char* name, bool followLinks) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int parent = KnownOf(parentFd);
  int refused = 0;
  if ((parent == kOrdinary || parent == kSystem) &&
      openat2Usable.load(std::memory_order_relaxed)) {
    const int fd = OpenSameMount(parentFd, name, flags);
    if (fd >= 0) {
      SetKnown(fd, parent);
      return fd;
    }
    refused = -fd;
  }
  // A mount point, a failure (whose errno is openat's own), or no openat2.
  const int fd = OpenAt(parentFd, name, flags);
  if (fd < 0) return fd;
  if (refused != 0 && refused != EXDEV) openat2Usable.store(false, std::memory_order_relaxed);
  SetKnown(fd, kUnchecked | kMayBeMountRoot);
  return fd;
}

int DirReader::OpenBelow(int fd, const char* path, bool crossMounts) {
  const int opened =
      OpenAt2(fd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW,
              RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH |
                  (crossMounts ? 0 : RESOLVE_NO_XDEV));
  if (opened >= 0) SetKnown(opened, crossMounts ? kUnchecked | kMayBeMountRoot : KnownOf(fd));
  return opened;
}

std::vector<MountEntry> ReadMounts() {
  std::vector<MountEntry> mounts;
  std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
  if (!f) return mounts;
  char* line = nullptr;
  std::size_t capacity = 0;
  // "id parent major:minor root mountpoint options ... - fstype source ..."
  while (getline(&line, &capacity, f) > 0) {
    unsigned major = 0, minor = 0;
    int point = 0, pointEnd = 0;
    if (std::sscanf(line, "%*s %*s %u:%u %*s %n%*s%n", &major, &minor, &point, &pointEnd) != 2 ||
        pointEnd <= point) {
      continue;
    }
    const std::string_view text(line);
    const std::size_t dash = text.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::size_t typeEnd = text.find_first_of(" \n", dash + 3);
    mounts.push_back({Unescaped(text.substr(static_cast<std::size_t>(point),
                                            static_cast<std::size_t>(pointEnd - point))),
                      std::string(text.substr(dash + 3, typeEnd - (dash + 3))),
                      makedev(major, minor)});
  }
  std::free(line);
  std::fclose(f);
  return mounts;
}

bool OnRemoteFileSystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x65735546:  // fuse
    case 0x6969:      // nfs
    case 0xff534d42:  // cifs
    case 0xfe534d42:  // smb2
    case 0x517b:      // smb
    case 0x01021997:  // 9p
    case 0x00c36400:  // ceph
    case 0x5346414f:  // afs
    case 0x73757245:  // coda
      return true;
    default:
      return false;
  }
}

bool RemoteMountBelow(int fd) {
  char link[64];
  // The calling thread's table, which need not be the process's.
  std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0 || target[0] != '/') return false;
  std::string start(target, static_cast<std::size_t>(n));
  if (start.back() != '/') start += '/';
  for (const MountEntry& m : ReadMounts()) {
    if (m.point.size() + 1 <= start.size() || (m.point + '/').compare(0, start.size(), start) != 0) {
      continue;
    }
    for (const std::string_view remote : {"fuse", "nfs", "cifs", "smb", "9p", "ceph", "afs", "coda"}) {
      if (std::string_view(m.type).substr(0, remote.size()) == remote) return true;
    }
  }
  return false;
}

void DirReader::Close(int fd) {
  if (fd < 0) return;
  SetKnown(fd, kNotOpened);
  ::close(fd);
}

int DirReader::Stat(int dirFd, const char* name, std::int64_t& length, bool& isDirectory) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  isDirectory = S_ISDIR(st.st_mode);
  length = isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
  return 0;
}

int DirReader::StatLinks(int dirFd, const char* name, FileLinks& file) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  file.isDirectory = S_ISDIR(st.st_mode);
  file.length = file.isDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
  file.links = st.st_nlink;
  file.device = st.st_dev;
  file.inode = st.st_ino;
  return 0;
}

int DirReader::DeviceOf(int fd, std::uint64_t& device) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  device = st.st_dev;
  return 0;
}

int DirReader::DeviceOf(const char* path, std::uint64_t& device) {
  struct stat st;
  if (::stat(path, &st) != 0) return errno;
  device = st.st_dev;
  return 0;
}

void DirReader::Begin(int fd) {
  fd_ = fd;
  filled_ = pos_ = 0;
  ended_ = false;
}

int DirReader::Next(DirEntry& entry) {
  for (;;) {
    if (pos_ >= filled_) {
      if (ended_ || fd_ < 0) return 0;
      const ssize_t n = ::getdents64(fd_, buffer_.get(), kBufferSize);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) {
        ended_ = true;
        return 0;
      }
      filled_ = static_cast<std::size_t>(n);
      pos_ = 0;
    }
    const char* record = buffer_.get() + pos_;
    unsigned short length = 0;
    unsigned char type = DT_UNKNOWN;
    std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
    std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
    if (length == 0) return -EIO;  // a broken record would loop for ever
    pos_ += length;
    const char* name = record + offsetof(struct dirent64, d_name);
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

    entry.name = std::string_view(name);
    entry.length = 0;
    entry.statError = 0;
    entry.statDeferred = false;
    entry.links = 1;
    entry.isDirectory = type == DT_DIR;
    if (entry.isDirectory) return 1;
    // An unknown type must be stat'ed now: it may be a directory.
    if (deferStats_ && type != DT_UNKNOWN) {
      entry.statDeferred = true;
      return 1;
    }
    if (countLinks_) {
      FileLinks file;
      entry.statError = StatLinks(fd_, name, file);
      entry.length = file.length;
      entry.isDirectory = file.isDirectory;
      entry.links = file.links;
      entry.device = file.device;
      entry.inode = file.inode;
      return 1;
    }
    entry.statError = Stat(fd_, name, entry.length, entry.isDirectory);
    return 1;
  }
}

bool DirReader::IsSystemDirectory(int fd) {
  const int k = KnownOf(fd);
  if (k == kOrdinary || k == kSystem) return k == kSystem;
  // statfs on some file systems sums per-CPU counters under a lock, which
  // costs more than the rest of a small directory; fstat is cheap, and one
  // answer per device serves every directory on that file system.
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const bool system = IsSystemDevice(fd, st.st_dev);
  if (k == kUnchecked) {
    SetKnown(fd, (system ? kSystem : kOrdinary) | (KnownBitsOf(fd) & kMayBeMountRoot));
  }
  return system;
}

bool DirReader::MayBeMountRoot(int fd) const {
  // A descriptor beyond the table is not known: it may be anything.
  return fd >= kKnownFds || (KnownBitsOf(fd) & kMayBeMountRoot) != 0;
}

bool DirReader::LoopsBack(int fd, int startFd, std::string_view above) {
  if (!MayBeMountRoot(fd)) return false;
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &st) != 0) return false;
  // Without the kernel's word (before Linux 5.8) any such directory is
  // checked; with it, only the root of a mount can be one.
  if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0) {
    return false;
  }
  const dev_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
  // The start directory, then each directory on the way down to the parent,
  // looked up from the start by name: rare (mount points only) and short.
  std::string path = ".";
  for (std::size_t at = 0;;) {
    struct stat a {};
    if (::fstatat(startFd, path.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == device &&
        a.st_ino == st.stx_ino) {
      return true;
    }
    if (at >= above.size()) return false;
    std::size_t end = above.find('/', at);
    if (end == std::string_view::npos) end = above.size();
    path += '/';
    path += above.substr(at, end - at);
    at = end + 1;
  }
}

bool DirReader::IsSystemDevice(int fd, dev_t dev) {
  for (const auto& [device, system] : systemByDevice_) {
    if (device == dev) return system;
  }
  bool system = false;
  struct statfs fs;
  if (::fstatfs(fd, &fs) == 0) {
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    if (type == kTmpfsMagic) {
      if (!devtmpfsKnown_) {
        devtmpfs_ = DevtmpfsDevices();
        devtmpfsKnown_ = true;
      }
      system = std::find(devtmpfs_.begin(), devtmpfs_.end(), dev) != devtmpfs_.end();
    } else {
      system = std::find(std::begin(kSystemMagics), std::end(kSystemMagics), type) !=
               std::end(kSystemMagics);
    }
  }
  systemByDevice_.emplace_back(dev, system);
  return system;
}

}  // namespace dw
