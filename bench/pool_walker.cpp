// The plain parallel walk that bench/run holds our scan against: readdir and
// fstatat on a pool of threads, nothing else. No rows, no order, no progress;
// only what every scanner of a tree must do, so its time is the limit.
//
//   pool-walker [--threads N] [--xdev] [--split-stats] DIR
//
// Prints "files=N bytes=N" as dirweigh-scan does: every entry that is not a
// directory counts with its st_size. --xdev does not enter other devices;
// without it, pseudo file systems (proc, sysfs, ...) are left out as the
// program leaves them out, so both count the same entries. --split-stats
// makes every file's fstatat a task of its own, so that on a file system
// whose every request waits (a share, FUSE) N requests are in flight, not
// one per directory being read.
#include <dirent.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[256];  // as long as the record says; a view into the buffer
};

// An open directory, closed when its last unopened child lets go of it.
struct Dir {
  int fd;
  explicit Dir(int f) : fd(f) {}
  ~Dir() { close(fd); }
};

struct Task {
  std::shared_ptr<Dir> parent;
  std::string name;
  dev_t device = 0;  // the parent's: a child on another device may be a pseudo file system
  bool statOnly = false;  // one entry to fstatat, not a directory to read
};

// The devices of the devtmpfs mounts (their statfs type is tmpfs's).
std::vector<dev_t> DevtmpfsDevices() {
  std::vector<dev_t> devices;
  std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
  if (!f) return devices;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    unsigned major = 0, minor = 0;
    if (std::sscanf(line, "%*s %*s %u:%u", &major, &minor) == 2 && std::strstr(line, " - devtmpfs "))
      devices.push_back(makedev(major, minor));
  }
  std::fclose(f);
  return devices;
}

// The file systems the program does not enter, by statfs type.
bool IsPseudo(int fd, const std::vector<dev_t>& devtmpfs) {
  static const unsigned long kTypes[] = {
      0x9fa0,     0x62656572, 0x1cd1,     0x27e0eb,   0x63677270, 0x64626720, 0x74726163,
      0x73636673, 0x6165676c, 0xcafe4a11, 0x62656570, 0x65735543, 0x19800202, 0x958458f6,
      0x0187,     0x42494e4d, 0xde5e81e4, 0xf97cff8c, 0x6e736673, 0x67596969};
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(static_cast<unsigned>(fs.f_type));
  if (type == 0x01021994) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    for (dev_t d : devtmpfs)
      if (d == st.st_dev) return true;
    return false;
  }
  for (unsigned long t : kTypes)
    if (t == type) return true;
  return false;
}

// One shared stack under one lock, touched once per directory: a thread keeps
// one subdirectory of what it read for itself and hands the rest over in one
// go, and wakes a sleeper only when one sleeps.
class Pool {
 public:
  Pool(int threads, bool xdev, bool splitStats, dev_t rootDev, Task root)
      : xdev_(xdev), splitStats_(splitStats), rootDev_(rootDev), devtmpfs_(DevtmpfsDevices()) {
    tasks_.push_back(std::move(root));
    pending_ = 1;
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  void Wait() {
    for (auto& t : threads_) t.join();
  }
  long long files() const { return files_; }
  long long bytes() const { return bytes_; }

 private:
  void Work() {
    long long files = 0, bytes = 0;
    std::vector<Task> children;
    Task task;
    bool have = false;
    for (;;) {
      if (!have) {
        std::unique_lock lock(mutex_);
        ++idle_;
        wake_.wait(lock, [this] { return !tasks_.empty() || pending_ == 0; });
        --idle_;
        if (tasks_.empty()) break;
        task = std::move(tasks_.back());
        tasks_.pop_back();
      }
      children.clear();
      Read(task, children, files, bytes);
      have = !children.empty();
      if (have) {
        task = std::move(children.back());
        children.pop_back();
      }
      std::unique_lock lock(mutex_);
      pending_ += static_cast<long>(children.size()) + (have ? 1 : 0) - 1;
      for (auto& c : children) tasks_.push_back(std::move(c));
      const bool wake = idle_ > 0 && (!children.empty() || pending_ == 0);
      lock.unlock();
      if (wake) {
        if (pending_ == 0) wake_.notify_all(); else wake_.notify_one();
      }
    }
    files_ += files;
    bytes_ += bytes;
  }

  // getdents64 into a buffer of its own (readdir's fdopendir adds an fstat
  // and an fcntl per directory); fstatat for what is not a directory, one
  // fstat per directory for its device, as the program's rules need.
  void Read(const Task& task, std::vector<Task>& children, long long& files, long long& bytes) {
    struct stat st;
    if (task.statOnly) {
      if (fstatat(task.parent->fd, task.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      if (S_ISDIR(st.st_mode)) {
        children.push_back(Task{task.parent, task.name, task.device});
      } else {
        ++files;
        bytes += st.st_size;
      }
      return;
    }
    const int fd = openat(task.parent ? task.parent->fd : AT_FDCWD, task.name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    auto self = std::make_shared<Dir>(fd);
    if (fstat(fd, &st) != 0) return;
    const dev_t device = st.st_dev;
    if (xdev_ ? device != rootDev_ : device != task.device && IsPseudo(fd, devtmpfs_)) return;
    alignas(8) static thread_local char buffer[64 * 1024];
    for (;;) {
      const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const linux_dirent64*>(buffer + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (e->d_type == DT_DIR) {
          children.push_back(Task{self, name, device});
          continue;
        }
        if (splitStats_) {
          children.push_back(Task{self, name, device, true});
          continue;
        }
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
          children.push_back(Task{self, name, device});
        } else {
          ++files;
          bytes += st.st_size;
        }
      }
    }
  }

  const bool xdev_;
  const bool splitStats_;
  const dev_t rootDev_;
  const std::vector<dev_t> devtmpfs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Task> tasks_;  // newest last: depth first, as few parents open as can be
  long pending_ = 0;         // handed out or waiting, not yet read
  int idle_ = 0;             // threads waiting for a task
  std::atomic<long long> files_{0}, bytes_{0};
  std::vector<std::thread> threads_;
};

int Usage() {
  std::fprintf(stderr, "usage: pool-walker [--threads N] [--xdev] [--split-stats] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  bool xdev = false;
  bool splitStats = false;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--xdev")) {
      xdev = true;
    } else if (!std::strcmp(argv[i], "--split-stats")) {
      splitStats = true;
    } else if (argv[i][0] == '-' || dir) {
      return Usage();
    } else {
      dir = argv[i];
    }
  }
  if (!dir || threads < 1) return Usage();
  // A bushy tree keeps many parents open at once.
  rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  struct stat root;
  if (stat(dir, &root) != 0) {
    std::perror(dir);
    return 1;
  }
  Pool pool(threads, xdev, splitStats, root.st_dev, Task{nullptr, dir, 0});
  pool.Wait();
  std::printf("files=%lld bytes=%lld\n", pool.files(), pool.bytes());
  return 0;
}
