// A directory tree built by a test in a fresh temporary folder and removed
// with everything in it afterwards (also trees deeper than PATH_MAX and
// folders without permissions).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace dw::testing {

class FixtureTree {
 public:
  FixtureTree() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dirweigh-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    root_ = buf.data();
  }
  ~FixtureTree() { Remove(root_); }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  // Creates the folder rel and every missing parent.
  void Dir(const std::string& rel) const {
    std::string sofar = root_;
    std::size_t start = 0;
    while (start <= rel.size()) {
      std::size_t slash = rel.find('/', start);
      if (slash == std::string::npos) slash = rel.size();
      sofar += "/" + rel.substr(start, slash - start);
      if (::mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir", sofar);
      start = slash + 1;
    }
  }
  // A file of `size` bytes (sparse: nothing is written), parents created.
  void File(const std::string& rel, std::int64_t size) const {
    MakeParent(rel);
    const std::string p = Path(rel);
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open", p);
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!ok) Fail("ftruncate", p);
  }
  void Symlink(const std::string& target, const std::string& rel) const {
    MakeParent(rel);
    if (::symlink(target.c_str(), Path(rel).c_str()) != 0) Fail("symlink", rel);
  }
  void HardLink(const std::string& existing, const std::string& rel) const {
    MakeParent(rel);
    if (::link(Path(existing).c_str(), Path(rel).c_str()) != 0) Fail("link", rel);
  }
  void Fifo(const std::string& rel) const {
    MakeParent(rel);
    if (::mkfifo(Path(rel).c_str(), 0644) != 0) Fail("mkfifo", rel);
  }
  void Chmod(const std::string& rel, mode_t mode) const {
    if (::chmod(Path(rel).c_str(), mode) != 0) Fail("chmod", rel);
  }
  // A chain of `levels` folders named `name` below rel, each holding
  // `filesPerLevel` files of `fileSize` bytes; built relative to descriptors,
  // so it may be far deeper than PATH_MAX allows as one path.
  void DeepChain(const std::string& rel, int levels, const std::string& name, int filesPerLevel,
                 std::int64_t fileSize) const {
    int fd = ::open(Path(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open", rel);
    for (int level = 0; level < levels; ++level) {
      if (::mkdirat(fd, name.c_str(), 0755) != 0) Fail("mkdirat", name);
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      if (child < 0) Fail("openat", name);
      fd = child;
      for (int f = 0; f < filesPerLevel; ++f) {
        const std::string file = "f" + std::to_string(f);
        const int ffd = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (ffd < 0) Fail("openat", file);
        const bool ok = ::ftruncate(ffd, static_cast<off_t>(fileSize)) == 0;
        ::close(ffd);
        if (!ok) Fail("ftruncate", file);
      }
    }
    ::close(fd);
  }

 private:
  [[noreturn]] static void Fail(const char* what, const std::string& p) {
    throw std::runtime_error(std::string(what) + " " + p + ": " + std::to_string(errno));
  }
  void MakeParent(const std::string& rel) const {
    const std::size_t slash = rel.rfind('/');
    if (slash != std::string::npos) Dir(rel.substr(0, slash));
  }
  // Deletes the non-folders in fd and names the subfolders.
  static std::vector<std::string> ClearFiles(int fd) {
    std::vector<std::string> subdirs;
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir) return subdirs;
    while (dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.push_back(name);
      } else {
        ::unlinkat(fd, name.c_str(), 0);
      }
    }
    ::closedir(dir);
    return subdirs;
  }
  // Removes the tree holding one descriptor at a time, so that any depth works
  // within any descriptor limit.
  static void Remove(const std::string& path) {
    ::chmod(path.c_str(), 0755);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct Level {
      std::string name;
      std::vector<std::string> pending;
    };
    std::vector<Level> stack;
    stack.push_back({"", ClearFiles(fd)});
    while (fd >= 0) {
      Level& top = stack.back();
      if (!top.pending.empty()) {
        const std::string name = top.pending.back();
        top.pending.pop_back();
        ::fchmodat(fd, name.c_str(), 0755, 0);
        const int child =
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        ::close(fd);
        fd = child;
        stack.push_back({name, ClearFiles(fd)});
        continue;
      }
      if (stack.size() == 1) break;
      const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = parent;
      if (fd >= 0) ::unlinkat(fd, top.name.c_str(), AT_REMOVEDIR);
      stack.pop_back();
    }
    if (fd >= 0) ::close(fd);
    ::rmdir(path.c_str());
  }

  std::string root_;
};

}  // namespace dw::testing
