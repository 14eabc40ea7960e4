// Test helpers for files: a scratch folder, whole-file reads and writes, and
// two ways to make writes fail for real (no write permission, a size limit
// that acts like a full disk). Qt-free, so engine tests can use them too.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace dw::testing {

// A fresh folder under the temporary directory, removed with everything in
// it. Others may enter it, so a test can drop its privileges and still read.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dirweigh-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
    ::chmod(path_.c_str(), 0755);
  }
  ~TempDir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      if (e.is_directory(ec)) ::chmod(e.path().c_str(), 0755);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole file; "" when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The user "nobody": another user than the one running the tests.
inline constexpr uid_t kNobody = 65534;

// Root reads and writes anywhere, so a root test process acts as "nobody"
// while the object lives (effective ids only; they are restored afterwards).
// Other users stay who they are.
class AsNobody {
 public:
  AsNobody() {
    if (::geteuid() == 0) {
      dropped_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
      if (!dropped_) ADD_FAILURE() << "cannot act as nobody";
    }
  }
  ~AsNobody() {
    if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();  // unsafe to go on
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;

 private:
  bool dropped_ = false;
};

// A symbolic link at `at` to `target`, owned by `owner` as if that user had
// made it. False when the link cannot be given away (only root can).
inline bool LinkOwnedBy(const std::filesystem::path& target, const std::filesystem::path& at,
                        uid_t owner) {
  if (::symlink(target.c_str(), at.c_str()) != 0) return false;
  return owner == ::geteuid() || ::lchown(at.c_str(), owner, static_cast<gid_t>(-1)) == 0;
}

// Takes away write permission on a folder for the lifetime of the object.
class NoWriteAccess {
 public:
  explicit NoWriteAccess(std::filesystem::path folder) : folder_(std::move(folder)) {
    ::chmod(folder_.c_str(), 0555);
    nobody_.emplace();
  }
  ~NoWriteAccess() {
    nobody_.reset();
    ::chmod(folder_.c_str(), 0755);
  }
  NoWriteAccess(const NoWriteAccess&) = delete;
  NoWriteAccess& operator=(const NoWriteAccess&) = delete;

 private:
  std::filesystem::path folder_;
  std::optional<AsNobody> nobody_;
};

// Files of this process cannot grow past `bytes` while the object lives: a
// write beyond fails with EFBIG as it would on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "setrlimit failed";
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

}  // namespace dw::testing
