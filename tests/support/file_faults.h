// Test helpers for faults a real machine has: mounts inside a tree, a small
// disk that really fills up, and a guard that turns a hang (a FIFO, an
// endless file) into a failed test instead of a stuck run. Qt-free.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace dw::testing {

// A mount on the folder `at` while the object lives: a file system of `type`
// (with `flags` and `options`), or with type nullptr a bind mount of the
// folder `source`. Needs root; mounted() says whether it worked, why() why not.
class Mounted {
 public:
  Mounted(const std::string& source, const std::string& at, const char* type,
          unsigned long flags = 0, const char* options = nullptr)
      : at_(at) {
    const unsigned long bind = MS_BIND;  // an enumerator in glibc's header
    mounted_ = ::mount(source.c_str(), at.c_str(), type, type ? flags : bind, options) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~Mounted() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
};

// Moves the test's thread, and the threads it starts, into a mount namespace
// of their own where the system allows one, so that nothing a test mounts
// can reach the machine's own.
inline void OwnMountNamespace() {
  if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

// The folder at, created if missing.
inline std::filesystem::path Created(std::filesystem::path at) {
  std::error_code ec;
  std::filesystem::create_directories(at, ec);
  return at;
}

// A tmpfs of `bytes` mounted on the folder `at` (created if missing) while the
// object lives. Mounting needs root; mounted() says whether it worked.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path at, std::size_t bytes)
      : at_(Created(std::move(at))),
        mount_("tmpfs", at_.string(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
               ("size=" + std::to_string(bytes) + ",mode=0755").c_str()) {}
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mount_.mounted(); }

  // Writes a filler file until the disk refuses more; true when it is full.
  bool Fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return false;
    const std::string chunk(4096, 'f');
    for (std::size_t size = chunk.size(); size > 0;) {
      if (::write(fd, chunk.data(), size) < 0) {
        if (errno != ENOSPC) break;
        size /= 2;  // the last pages may take less than a chunk
      }
    }
    const bool full = ::write(fd, "f", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
  }
  void MakeRoom() const { std::filesystem::remove(at_ / "filler"); }

 private:
  std::filesystem::path at_;
  Mounted mount_;
};

// A FUSE mount on the folder `at` (created if missing) whose server never
// answers, as a network share or a FUSE daemon that has stopped: every call
// that reaches it waits, and only a fatal signal ends that wait. Answer()
// (and the end of the object) cuts the connection: every waiting call then
// fails at once, and the mount goes. Needs root and /dev/fuse; mounted()
// says whether it worked.
class HungMount {
 public:
  explicit HungMount(std::filesystem::path at)
      : at_(Created(std::move(at))),
        fd_(::open("/dev/fuse", O_RDWR | O_CLOEXEC)),
        mount_("dirweigh-hung", fd_ < 0 ? std::string() : at_.string(), "fuse",
               MS_NOSUID | MS_NODEV | MS_RDONLY,
               ("fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=0,group_id=0").c_str()) {}
  ~HungMount() { Answer(); }
  HungMount(const HungMount&) = delete;
  HungMount& operator=(const HungMount&) = delete;
  bool mounted() const { return fd_ >= 0 && mount_.mounted(); }
  const std::filesystem::path& path() const { return at_; }
  void Answer() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path at_;
  int fd_;
  Mounted mount_;
};

// Ends the test process with SIGALRM when the code under test has not
// returned within `seconds`.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 10) { ::alarm(seconds); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

}  // namespace dw::testing
