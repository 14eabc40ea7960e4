#include "engine/directory_source.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/failure.h"

namespace dw {

namespace {

// A directory that cannot be opened or listed for one of these reasons is a
// silent 0 with no descent.
bool IsDirectoryLevel(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ELOOP:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

// A file whose length cannot be read for one of these reasons (it vanished,
// its name is unusable) still counts, with 0 bytes. Permission and device
// errors concern the whole directory instead.
bool IsFileLevel(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EBADF:
    case EINVAL:
    case ELOOP:
    case EOVERFLOW:
      return true;
    default:
      return false;
  }
}

DirListing Unreadable() {
  DirListing out;
  out.outcome = DirListing::Outcome::Unreadable;
  return out;
}

void Fail(DirListing& out, int number, long statement) {
  out.outcome = DirListing::Outcome::Failed;
  out.files = 0;
  out.bytes = 0;
  out.number = number;
  out.statement = statement;
  out.text = ErrorText(number);
}

}  // namespace

DirListing OpenFailure(int errnoValue) {
  if (IsDirectoryLevel(errnoValue)) return Unreadable();
  DirListing out;
  Fail(out, ErrorNumberFromErrno(errnoValue), 3010);
  return out;
}

DirListing GetFileSpace(DirReader& reader, int fd, const std::atomic<bool>* cancel) {
  DirListing out;
  unsigned entries = 0;
  try {
    if (reader.IsSystemDirectory(fd)) return Unreadable();
    reader.Begin(fd);
    DirEntry entry;
    bool listedAny = false;
    for (;;) {
      const int rc = reader.Next(entry);
      if (rc == 0) break;
      if (rc < 0) {
        if (IsDirectoryLevel(-rc)) return Unreadable();
        // Before the first entry the listing failed; after it, the file loop.
        Fail(out, ErrorNumberFromErrno(-rc), listedAny ? 3060 : 3050);
        break;
      }
      listedAny = true;
      if (cancel && (++entries & 1023) == 0 && cancel->load(std::memory_order_relaxed)) {
        return Unreadable();
      }
      if (entry.isDirectory) {
        out.subdirs.emplace_back(entry.name);
        continue;
      }
      if (out.outcome == DirListing::Outcome::Failed) continue;
      ++out.files;
      if (entry.statError == 0) {
        out.bytes += entry.length;
      } else if (IsFileLevel(entry.statError)) {
        // counted with 0 bytes
      } else if (IsDirectoryLevel(entry.statError)) {
        return Unreadable();
      } else {
        Fail(out, ErrorNumberFromErrno(entry.statError), 3060);
      }
    }
  } catch (const std::bad_alloc&) {
    Fail(out, err::kOutOfMemory, 3060);
  }
  return out;
}

LocalDirectorySource::LocalDirectorySource()
    : ownReader_(std::make_unique<DirReader>()),
      reader_(*ownReader_),
      maxOpen_(kDefaultOpenLevels) {}

LocalDirectorySource::LocalDirectorySource(DirReader& reader, int maxOpenLevels)
    : reader_(reader), maxOpen_(std::max(4, maxOpenLevels)) {}

LocalDirectorySource::~LocalDirectorySource() {
  Truncate(0);
}

void LocalDirectorySource::Truncate(std::size_t levels) {
  while (levels_.size() > levels) {
    if (levels_.back().fd >= 0) {
      reader_.Close(levels_.back().fd);
      --open_;
    }
    levels_.pop_back();
  }
  lowestOpen_ = std::min(lowestOpen_, std::max<std::size_t>(1, levels));
}

void LocalDirectorySource::Limit() {
  // The start directory stays open; the shallowest of the others go first.
  for (std::size_t k = lowestOpen_; open_ > maxOpen_ && k < levels_.size(); ++k) {
    if (levels_[k].fd >= 0) {
      reader_.Close(levels_[k].fd);
      levels_[k].fd = -1;
      --open_;
    }
    lowestOpen_ = k + 1;
  }
}

int LocalDirectorySource::EnsureOpen(std::size_t level) {
  if (levels_[level].fd >= 0) return levels_[level].fd;
  std::size_t open = level;
  while (open > 0 && levels_[open].fd < 0) --open;
  if (levels_[open].fd < 0) return -EBADF;
  for (std::size_t k = open + 1; k <= level; ++k) {
    const int fd = reader_.Open(levels_[k - 1].fd, levels_[k].name.c_str(), false);
    if (fd < 0) return fd;
    levels_[k].fd = fd;
    ++open_;
    lowestOpen_ = std::min(lowestOpen_, k);
    Limit();
  }
  return levels_[level].fd;
}

DirListing LocalDirectorySource::ReadStart(const std::string& path) {
  Truncate(0);
  const int fd = reader_.Open(AT_FDCWD, path.c_str(), true);
  levels_.push_back({path, fd});
  if (fd < 0) return OpenFailure(-fd);
  ++open_;
  return GetFileSpace(reader_, fd);
}

DirListing LocalDirectorySource::ReadChild(int depth, const std::string& name) {
  if (depth < 1 || static_cast<std::size_t>(depth) > levels_.size()) return OpenFailure(EINVAL);
  const auto level = static_cast<std::size_t>(depth);
  Truncate(level);
  const int parent = EnsureOpen(level - 1);
  levels_.push_back({name, -1});
  if (parent < 0) return OpenFailure(-parent);
  const int fd = reader_.Open(parent, name.c_str(), false);
  if (fd < 0) return OpenFailure(-fd);
  levels_.back().fd = fd;
  ++open_;
  Limit();
  return GetFileSpace(reader_, fd);
}

}  // namespace dw
