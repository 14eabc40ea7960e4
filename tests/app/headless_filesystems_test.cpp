// --filesystems: every volume the drive list offers, with the sizes df
// gives for it, as a table and as CSV.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "shell/headless_report.h"

namespace dw::testing {
namespace {

// A stream the test reads back.
struct Memory {
  Memory() : file(open_memstream(&data, &size)) {}
  ~Memory() {
    std::fclose(file);
    std::free(data);
  }
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  std::string text() {
    std::fflush(file);
    return std::string(data, size);
  }
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file;
};

struct Streams {
  Memory out, err;
  HeadlessOutput io = [this] {
    HeadlessOutput made;
    made.out = out.file;
    made.err = err.file;
    made.numbers = EnglishNumbers();
    return made;
  }();
};

// What df says of each mount point: size, used, available, in bytes.
std::map<std::string, VolumeSpace> DfSpaces() {
  std::map<std::string, VolumeSpace> spaces;
  std::FILE* df = ::popen("df -B1 --output=size,used,avail,target 2>/dev/null", "r");
  if (df == nullptr) return spaces;
  char line[8192];
  std::fgets(line, sizeof line, df);  // the headings
  while (std::fgets(line, sizeof line, df) != nullptr) {
    std::istringstream in(line);
    VolumeSpace space;
    std::string target;
    in >> space.size >> space.used >> space.free >> std::ws;
    std::getline(in, target);
    spaces[target] = space;
  }
  ::pclose(df);
  return spaces;
}

std::uint64_t Distance(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : b - a;
}

TEST(FileSystems, TheCsvGivesTheBytesDfGives) {
  Streams s;
  const std::vector<Volume> volumes = MountedVolumes();
  ASSERT_EQ(WriteFileSystems(volumes, Language::English, true, s.io), exit_code::kOk)
      << s.err.text();
  const std::map<std::string, VolumeSpace> df = DfSpaces();
  if (df.empty()) GTEST_SKIP() << "df gave nothing to compare with";
  std::istringstream csv(s.out.text());
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "mount point,type,size,used,free\r");
  int compared = 0;
  while (std::getline(csv, line)) {
    // Mount points with a comma or a line break are quoted; df cannot name them plainly.
    if (line.front() == '"') continue;
    std::istringstream fields(line);
    std::string root, type, size, used, free;
    std::getline(fields, root, ',');
    std::getline(fields, type, ',');
    std::getline(fields, size, ',');
    std::getline(fields, used, ',');
    std::getline(fields, free, '\r');
    const auto found = df.find(root);
    if (found == df.end()) continue;  // hidden by df as a duplicate of another mount
    ++compared;
    EXPECT_EQ(std::stoull(size), found->second.size) << root;
    // Others write meanwhile: the used and free space may move a little.
    const std::uint64_t slack = found->second.size / 100;
    EXPECT_LE(Distance(std::stoull(used), found->second.used), slack) << root;
    EXPECT_LE(Distance(std::stoull(free), found->second.free), slack) << root;
  }
  EXPECT_GT(compared, 0) << s.out.text();
}

std::vector<Volume> AwkwardVolumes() {
  return {
      {"/", "ext4", VolumeSpace{500'000'000'000, 200'000'000'000, 275'000'000'000}},
      {"/mnt/usb stick, \"old\"", "vfat", VolumeSpace{16'000'000'000, 1'500'000, 15'998'500'000}},
      {"/mnt/new\nline", "btrfs", VolumeSpace{4096, 0, 4096}},
      {"/mnt/locked\xff", "nfs4", std::nullopt},
  };
}

TEST(FileSystems, ATableInTheLanguageAndCsvWithExactBytes) {
  std::vector<Volume> volumes = AwkwardVolumes();
  volumes.back().spaceError = EACCES;
  struct Case {
    Language language;
    bool csv;
    bool terminal;
    const char* out;
  } cases[] = {
      // A table is read: every name in it escaped, so each volume keeps its line.
      {Language::English, false, false,
       "Mounted on             Type        Size       Used       Free\n"
       "/                      ext4   500.00 GB  200.00 GB  275.00 GB\n"
       "/mnt/usb stick, \"old\"  vfat    16.00 GB    1.50 MB   16.00 GB\n"
       "/mnt/new\\nline         btrfs    0.00 MB    0.00 MB    0.00 MB\n"
       "/mnt/locked\\377        nfs4           -          -          -\n"},
      {Language::German, false, false,
       "Eingehängt auf         Typ        Größe     Belegt       Frei\n"
       "/                      ext4   500,00 GB  200,00 GB  275,00 GB\n"
       "/mnt/usb stick, \"old\"  vfat    16,00 GB    1,50 MB   16,00 GB\n"
       "/mnt/new\\nline         btrfs    0,00 MB    0,00 MB    0,00 MB\n"
       "/mnt/locked\\377        nfs4           -          -          -\n"},
      // CSV names as --csv writes them: as they are to a file, escaped on a terminal.
      {Language::German, true, false,
       "mount point,type,size,used,free\r\n"
       "/,ext4,500000000000,200000000000,275000000000\r\n"
       "\"/mnt/usb stick, \"\"old\"\"\",vfat,16000000000,1500000,15998500000\r\n"
       "\"/mnt/new\nline\",btrfs,4096,0,4096\r\n"
       "/mnt/locked\xef\xbf\xbd,nfs4,,,\r\n"},
      {Language::English, true, true,
       "mount point,type,size,used,free\r\n"
       "/,ext4,500000000000,200000000000,275000000000\r\n"
       "\"/mnt/usb stick, \"\"old\"\"\",vfat,16000000000,1500000,15998500000\r\n"
       "/mnt/new\\nline,btrfs,4096,0,4096\r\n"
       "/mnt/locked\xef\xbf\xbd,nfs4,,,\r\n"},
  };
  for (const Case& c : cases) {
    Streams s;
    s.io.outTerminal = c.terminal;
    if (c.language == Language::German) s.io.numbers = GermanNumbers();
    EXPECT_EQ(WriteFileSystems(volumes, c.language, c.csv, s.io), exit_code::kFailed);
    EXPECT_EQ(s.out.text(), c.out);
    // As df says it, and the rest is written all the same.
    EXPECT_EQ(s.err.text(), "dirweigh: /mnt/locked\\377: Permission denied\n");
  }
}

}  // namespace
}  // namespace dw::testing
