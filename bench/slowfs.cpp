// A latency file system for the benchmark: mirrors a real directory tree,
// read only, and answers every request only after a delay, as a busy network
// share, a sleeping USB disk or a failing drive would. Nothing is cached by
// the kernel, so every lookup, stat and listing comes here.
//
//   dirweigh-slowfs [--delay-ms N] [--serial] [--max-threads N] SOURCE MOUNTPOINT
//
// By default it serves up to 64 requests at once (a share answers many
// clients); --serial serves one at a time. It stays in the foreground until
// it is unmounted (fusermount3 -u MOUNTPOINT) or interrupted.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string source;
std::chrono::microseconds delay{0};

void Wait() {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

std::string Real(const char* path) {
  return source + path;
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->use_ino = 1;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  Wait();
  return ::lstat(Real(path).c_str(), st) == 0 ? 0 : -errno;
}

int OpenDir(const char* path, fuse_file_info*) {
  Wait();
  struct stat st;
  if (::lstat(Real(path).c_str(), &st) != 0) return -errno;
  if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
  return ::access(Real(path).c_str(), R_OK | X_OK) == 0 ? 0 : -errno;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  Wait();
  DIR* d = ::opendir(Real(path).c_str());
  if (!d) return -errno;
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(e->d_type));
    if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  ::closedir(d);
  return 0;
}

int ReadLink(const char* path, char* buf, size_t size) {
  Wait();
  const ssize_t n = ::readlink(Real(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = '\0';
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  Wait();
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = ::open(Real(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buf, size_t size, off_t off, fuse_file_info* fi) {
  Wait();
  const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, off);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Release(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}

int StatFs(const char*, struct statvfs* st) {
  Wait();
  return ::statvfs(source.c_str(), st) == 0 ? 0 : -errno;
}

}  // namespace

int main(int argc, char** argv) {
  bool serial = false;
  int maxThreads = 64;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--delay-ms" && i + 1 < argc) {
      delay = std::chrono::microseconds(static_cast<long>(std::atof(argv[++i]) * 1000));
    } else if (a == "--serial") {
      serial = true;
    } else if (a == "--max-threads" && i + 1 < argc) {
      maxThreads = std::atoi(argv[++i]);
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) {
    std::fprintf(stderr,
                 "usage: dirweigh-slowfs [--delay-ms N] [--serial] [--max-threads N] SOURCE "
                 "MOUNTPOINT\n");
    return 2;
  }
  char real[PATH_MAX];
  if (!::realpath(rest[0].c_str(), real)) {
    std::perror(rest[0].c_str());
    return 1;
  }
  source = real;
  if (source == "/") source.clear();

  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  ops.readlink = ReadLink;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.statfs = StatFs;

  const std::string threads = "max_threads=" + std::to_string(maxThreads);
  std::vector<std::string> args = {argv[0], rest[1], "-f", "-o", "ro,fsname=dirweigh-slowfs"};
  if (serial) {
    args.push_back("-s");
  } else {
    args.push_back("-o");
    args.push_back(threads);
    // Idle threads stay, so a burst of requests does not wait for new ones.
    args.push_back("-o");
    args.push_back("max_idle_threads=" + std::to_string(maxThreads));
  }
  std::vector<char*> cargs;
  for (std::string& s : args) cargs.push_back(s.data());
  return fuse_main(static_cast<int>(cargs.size()), cargs.data(), &ops, nullptr);
}
