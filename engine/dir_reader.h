// The system calls of the walk, kept in one place: open a directory relative
// to its parent's descriptor, list its entries with their type and length,
// close. Nothing builds a path per entry, nothing changes the current
// directory. Tests derive from DirReader to inject failures.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dw {

struct DirEntry {
  std::string_view name;  // valid until the next call of Next
  bool isDirectory = false;
  std::int64_t length = 0;  // st_size of anything that is not a directory
  int statError = 0;        // errno when the length could not be read (length 0)
  // Set instead of length and statError while stats are deferred (see DeferStats).
  bool statDeferred = false;
  // Read only while links are counted (see CountLinks); else 1 and 0.
  std::uint64_t links = 1;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// What StatLinks reads of a file.
struct FileLinks {
  std::int64_t length = 0;
  bool isDirectory = false;
  std::uint64_t links = 1;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// A line of /proc/self/mountinfo: where, what file system, which device.
struct MountEntry {
  std::string point;
  std::string type;
  std::uint64_t device = 0;
};

// The mounts the process sees (none where /proc cannot be read).
std::vector<MountEntry> ReadMounts();

// Whether the open directory fd is on a network file system or FUSE (by
// its statfs type), where every request goes to a server or a daemon.
bool OnRemoteFileSystem(int fd);
// Whether a network file system or FUSE is mounted below the open
// directory fd (by the mount table, without touching the mounts).
bool RemoteMountBelow(int fd);

// One reader serves one thread; it lists one directory at a time.

class DirReader {
 public:
  DirReader();
  virtual ~DirReader();
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;

  // Opens the directory `name` below the directory parentFd (AT_FDCWD: a path
  // from the current directory). A final symbolic link is followed only when
  // followLinks is set. Returns the descriptor, or -errno. Below a directory
  // whose IsSystemDirectory answer is known, one that lies on the same mount
  // inherits that answer.
  virtual int Open(int parentFd, const char* name, bool followLinks);
  // Opens `path`, several names separated by '/', below the directory fd in
  // one call, following no symbolic link, never leaving fd and, unless
  // crossMounts, crossing no mount point: the descriptor (known as fd is,
  // where it lies on fd's mount), or -errno (EXDEV at a mount point, ELOOP
  // at a link: open it a name at a time then).
  int OpenBelow(int fd, const char* path, bool crossMounts = false);
  // Closes a descriptor a reader opened, on a thread of the descriptor table
  // it was opened in. Every descriptor Open returned must be closed here.
  virtual void Close(int fd);
  // Starts listing fd, a descriptor that has not been listed yet.
  virtual void Begin(int fd);
  // The next entry of the listing begun last, "." and ".." left out: 1 with
  // entry filled, 0 at the end, -errno when the listing itself failed.
  // Directories reported as such by the listing are not stat'ed.
  virtual int Next(DirEntry& entry);
  // The length of `name` in the directory dirFd, not following a final
  // symbolic link: 0 with length and isDirectory set, or the errno. Next uses
  // it for every entry it stats, so it is the one place a length is read.
  virtual int Stat(int dirFd, const char* name, std::int64_t& length, bool& isDirectory);
  // While on, Next leaves entries the listing already knows to be files
  // unstat'ed (statDeferred), so that their lengths can be read elsewhere.
  void DeferStats(bool on) { deferStats_ = on; }
  // While on, Next reads every file it stats with StatLinks instead.
  void CountLinks(bool on) { countLinks_ = on; }
  // Stat with the file's link count, device and inode, for counting hard
  // links once: 0, or the errno.
  int StatLinks(int dirFd, const char* name, FileLinks& file);
  // The device of the open directory fd: 0, or the errno.
  static int DeviceOf(int fd, std::uint64_t& device);
  // The device of the directory at path (a final symbolic link followed).
  static int DeviceOf(const char* path, std::uint64_t& device);
  // True when fd lies on a pseudo file system (proc, sysfs, devtmpfs, ...),
  // which the scan does not enter.
  virtual bool IsSystemDirectory(int fd);
  // Whether fd, which this reader opened, may be the root of a mount: it was
  // not opened below a directory known to lie on the same mount.
  bool MayBeMountRoot(int fd) const;
  // True when the directory fd, opened below `above` (its parent's path below
  // the start directory startFd, names joined by "/"; "" for the start), is
  // the start directory or a directory on that way again: a bind mount that
  // makes a folder its own descendant, which the walk would count twice and,
  // mounted again below, without end. Costs nothing for a directory opened
  // on its parent's mount; a directory on the way that cannot be found by
  // name is no ancestor.
  virtual bool LoopsBack(int fd, int startFd, std::string_view above);
  // The thread this reader serves has a descriptor table of its own: what
  // is known of its descriptors is kept here, apart from other readers.
  void OwnDescriptorTable();
  // fd, open in `from`'s table, is open under the same number in this
  // reader's table too: it is known here as it is there.
  void ShareKnown(const DirReader& from, int fd);
  // This reader's thread opens in the same table as `other`'s: what is
  // known of its descriptors is kept with other's, which must outlive it.
  void ShareTableWith(const DirReader& other);

 private:
  // The answer of IsSystemDirectory for the directory fd on device dev.
  bool IsSystemDevice(int fd, dev_t dev);

  int KnownOf(int fd) const;
  int KnownBitsOf(int fd) const;  // with the mark beside the state
  void SetKnown(int fd, int known);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  // What is known of each descriptor by its number: the process's table's,
  // shared by every reader on it, or this reader's own.
  std::atomic<unsigned char>* known_;
  std::unique_ptr<std::atomic<unsigned char>[]> ownKnown_;
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
  bool ended_ = false;
  bool deferStats_ = false;
  bool countLinks_ = false;
  // Devices of the devtmpfs mounts (same statfs type as tmpfs), read once.
  bool devtmpfsKnown_ = false;
  std::vector<dev_t> devtmpfs_;
  // The answer of IsSystemDirectory for each device met so far.
  std::vector<std::pair<dev_t, bool>> systemByDevice_;
};

}  // namespace dw
