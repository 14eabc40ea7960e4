// The report file among other people: links planted in a shared folder,
// other processes appending to the same file, signals in the middle of a
// block, and a kill that cuts one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "engine/failure.h"
#include "engine/report.h"
#include "support/file_fixtures.h"
#include "support/recording_reporter.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(ReportLinks, ALinkOfAnotherUserInAFolderOthersCanWriteIsNeverFollowed) {
  enum class Owner { kUser, kOther, kRoot };
  struct Case {
    const char* name;
    mode_t folderMode;
    Owner folderOwner;
    Owner linkOwner;
    bool dangling;  // the link names a file that does not exist yet
    bool followed;
  };
  const Case cases[] = {
      {"the user's own link, world-writable folder", 0777, Owner::kUser, Owner::kUser, false, true},
      {"root's link, world-writable folder", 0777, Owner::kUser, Owner::kRoot, false, true},
      {"another's link, folder only the user writes", 0755, Owner::kUser, Owner::kOther, false,
       true},
      {"another's link, world-writable folder", 0777, Owner::kUser, Owner::kOther, false, false},
      {"another's link, sticky folder", 01777, Owner::kUser, Owner::kOther, false, false},
      {"another's link, group-writable folder", 0775, Owner::kUser, Owner::kOther, false, false},
      {"another's link, folder of another user", 0755, Owner::kOther, Owner::kOther, false, false},
      {"another's dangling link, world-writable folder", 0777, Owner::kUser, Owner::kOther, true,
       false},
  };
  // How the report comes to the planted link: Save in the window (a new
  // file), a report named on the command line (appended), and a save after
  // the open report was removed and the link put in its place.
  enum class Way { kCreate, kOpenForAppend, kAppendAgain };
  const std::string block = "block\r\n";
  std::vector<std::string> notRun;
  for (const Case& c : cases) {
    for (const Way way : {Way::kCreate, Way::kOpenForAppend, Way::kAppendAgain}) {
      SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
      const TempDir dir;
      const fs::path shared = dir / "shared";
      const fs::path victim = dir / "victim.txt";
      const fs::path report = shared / "disk.txt";
      fs::create_directory(shared);
      if (!c.dangling) WriteBytes(victim, "victim\n");
      const auto uid = [](Owner o) -> uid_t {
        return o == Owner::kUser ? ::geteuid() : o == Owner::kRoot ? 0 : testing::kNobody;
      };
      ReportWriter writer;
      if (way == Way::kAppendAgain) {
        writer.Create(report.string());
        fs::remove(report);
      }
      if (!testing::LinkOwnedBy(victim, report, uid(c.linkOwner)) ||
          ::chown(shared.c_str(), uid(c.folderOwner), static_cast<gid_t>(-1)) != 0) {
        notRun.push_back(c.name);
        continue;
      }
      ::chmod(shared.c_str(), c.folderMode);
      const int failure = FailureOf([&] {
        if (way == Way::kCreate) writer.Create(report.string());
        if (way == Way::kOpenForAppend) writer.OpenForAppend(report.string());
        writer.Append(block, Language::English);
      });
      if (c.followed) {
        EXPECT_EQ(failure, 0);
        const std::string before = c.dangling || way == Way::kCreate ? "" : "victim\n";
        EXPECT_EQ(ReadBytes(victim), before + block);
      } else {
        EXPECT_EQ(failure, err::kPathFileAccess);
        EXPECT_EQ(fs::exists(victim), !c.dangling);
        if (!c.dangling) {
          EXPECT_EQ(ReadBytes(victim), "victim\n");
        }
      }
      EXPECT_TRUE(fs::is_symlink(report));
    }
  }
  if (!notRun.empty()) GTEST_SKIP() << "needs root to give a link away: " << notRun[0];
}

TEST(ReportLinks, ALinkToAPlantedLinkIsRefusedAndTheUsersOwnChainFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  const TempDir dir;
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  WriteBytes(dir / "victim.txt", "victim\n");
  ASSERT_TRUE(testing::LinkOwnedBy(dir / "victim.txt", shared / "planted", testing::kNobody));
  ASSERT_TRUE(
      testing::LinkOwnedBy("shared/planted", dir / "mine", ::geteuid()));  // relative to its folder
  ASSERT_TRUE(testing::LinkOwnedBy("victim.txt", dir / "mine-direct", ::geteuid()));
  ASSERT_TRUE(testing::LinkOwnedBy("mine-direct", dir / "mine-chain", ::geteuid()));
  ReportWriter writer;
  EXPECT_EQ(FailureOf([&] { writer.OpenForAppend((dir / "mine").string()); }),
            err::kPathFileAccess);
  EXPECT_EQ(ReadBytes(dir / "victim.txt"), "victim\n");
  writer.OpenForAppend((dir / "mine-chain").string());
  writer.Append("ours\r\n", Language::English);
  EXPECT_EQ(ReadBytes(dir / "victim.txt"), "victim\nours\r\n");
}

// The other process of the next test: it appends its block at the moment
// our write fails, through a descriptor of its own. The failing write itself
// raises SIGXFSZ, so the handler runs between that write and our roll-back.
int otherFd = -1;
const char kOthersBlock[] = "the other process's block\r\n";
extern "C" void AppendOthersBlock(int) {
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  [[maybe_unused]] const ssize_t n = ::write(otherFd, kOthersBlock, sizeof kOthersBlock - 1);
}

TEST(ReportRollBack, AFailedBlockTakesBackOnlyWhatItAddedNeverAnotherWritersBlock) {
  const std::string ours = std::string(8, 'a') + "\r\n", block(10, 'b'), others(kOthersBlock);
  struct Case {
    const char* name;
    rlim_t limit;      // the disk is full at this size
    bool otherWrites;  // another process appends once our write fails
    std::string after;
  };
  const Case cases[] = {
      {"full at once, nobody else", 10, false, ours},
      {"full at once, another block meanwhile", 10, true, ours + others},
      {"half a block, nobody else", 15, false, ours},
      // Ours came first: cutting it would cut the other's away too.
      {"half a block, another block after it", 15, true, ours + block.substr(0, 5) + others},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string path = (dir / "report.txt").string();
    ReportWriter writer;
    writer.Create(path);
    writer.Append(ours, Language::English);
    otherFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(otherFd, 0);
    int failure = 0;
    {
      const testing::FileSizeLimit limit(c.limit);
      const auto previous = ::signal(SIGXFSZ, c.otherWrites ? AppendOthersBlock : SIG_IGN);
      failure = FailureOf([&] { writer.Append(block, Language::English); });
      ::signal(SIGXFSZ, previous);
    }
    ::close(otherFd);
    EXPECT_EQ(failure, err::kDiskFull);
    EXPECT_EQ(ReadBytes(path), c.after);
  }
}

// SIGTERM, SIGHUP and SIGINT sent while a big block is being written: the
// block is written whole, then the signal ends the process as always. With
// another thread in the process (a window system's), that thread would take
// the signal and end the process in the middle of the write.
TEST(ReportSignals, AShutdownOrAClosedTerminalWaitsForTheBlock) {
  const fs::path shm = "/dev/shm";
  const bool onShm = fs::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0;
  const TempDir fallback;
  const fs::path folder = onShm ? shm : fallback.path();
  // Big enough that the write is still going on when the signal comes.
  const std::string block(64 << 20, 'x');
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    for (const bool otherThread : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (otherThread ? ", another thread" : ""));
      const fs::path path = folder / ("dirweigh-signal-test-" + std::to_string(::getpid()));
      WriteBytes(path, "");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (otherThread) {
          std::thread([] {
            for (;;) ::pause();
          }).detach();
        }
        ReportWriter writer;
        writer.OpenForAppend(path.string());
        writer.Append(block, Language::English);
        ::_exit(0);  // the signal did not come through
      }
      // The signal goes once the first bytes are in.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      std::error_code ec;
      while (fs::file_size(path, ec) == 0 && std::chrono::steady_clock::now() < deadline) {
      }
      ::kill(child, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(fs::file_size(path, ec), block.size());
      fs::remove(path, ec);
    }
  }
}

// A block as a save writes it, of `rows` rows.
std::string BlockOf(Language language, int rows) {
  ListSnapshot list{"/srv/archive", "Total: 12.34 Megabyte in 98 Files", {}};
  for (int r = 0; r < rows; ++r) {
    list.rows.push_back({"/srv/archive/project-" + std::to_string(r), "1", "0.12", "0.50"});
  }
  return ReportBlock(language, list, "12/24/2023 6:05:09 PM");
}

const std::string kEnglishNote = "The block above is incomplete: saving it was cut short.\r\n";
const std::string kGermanNote =
    "Der Block dar\xFC"
    "ber ist unvollst\xE4ndig: sein Speichern wurde abgebrochen.\r\n";

// Where a kill may cut the last block, and what the next save puts between
// what is left and its own block. Nothing that is left changes.
TEST(ReportKill, TheNextBlockStartsOnALineOfItsOwnBelowANote) {
  const std::string whole = BlockOf(Language::English, 3);
  const std::size_t hyphensEnd = whole.find(std::string(80, '-')) + 80;  // at its CR LF
  struct Case {
    const char* name;
    std::string left;  // the file as the kill left it
    Language next;     // the language of the next save
    std::string between;
  };
  const Case cases[] = {
      {"a whole block", whole, Language::English, ""},
      {"cut inside a line", whole + whole.substr(0, hyphensEnd - 7), Language::English,
       "\r\n" + kEnglishNote},
      {"cut between CR and LF", whole + whole.substr(0, hyphensEnd + 1), Language::German,
       "\n" + kGermanNote},
      {"cut after a line", whole + whole.substr(0, hyphensEnd + 2), Language::English,
       kEnglishNote},
      {"cut in its three empty lines", whole + whole.substr(0, whole.size() - 2), Language::German,
       kGermanNote},
      {"the first block cut in its first line", whole.substr(0, 10), Language::English,
       "\r\n" + kEnglishNote},
      {"a German block cut", BlockOf(Language::German, 1).substr(0, 20), Language::English,
       "\r\n" + kEnglishNote},
      // A file of other text, named on the command line: its last line ended,
      // and nothing said about blocks.
      {"other text without a line end", "my own notes", Language::English, "\r\n"},
      {"other text", "my own notes\n", Language::English, ""},
      {"an empty file", "", Language::English, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const fs::path path = dir / "report.txt";
    WriteBytes(path, c.left);
    const std::string next = BlockOf(c.next, 1);
    ReportWriter writer;
    writer.OpenForAppend(path.string());
    writer.Append(next, c.next);
    EXPECT_EQ(ReadBytes(path), c.left + c.between + next);
    // The next save, after a whole block, adds no note.
    writer.Append(next, c.next);
    EXPECT_EQ(ReadBytes(path), c.left + c.between + next + next);
  }
}

// A writer killed in the middle of a block, at random offsets, over many
// rounds: every next save starts on a line of its own, below the note where
// the kill cut a block, and leaves every byte before it as it was.
TEST(ReportKill, AWriterKilledMidBlockLeavesAFileTheNextSaveGoesOnWith) {
  const fs::path shm = "/dev/shm";
  const bool onShm = fs::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0;
  const TempDir fallback;
  const fs::path path =
      (onShm ? shm : fallback.path()) / ("dirweigh-kill-test-" + std::to_string(::getpid()));
  const std::string big = BlockOf(Language::English, 20000);  // 1.4 MB
  const std::string next = BlockOf(Language::German, 2);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kRounds = 40;
  int cut = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteBytes(path, "");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ReportWriter writer;
      writer.OpenForAppend(path.string());
      for (;;) writer.Append(big, Language::English);
    }
    // Killed once the file has grown to a random length within its first
    // three blocks: the file grows while a write is going on.
    const auto target = std::uniform_int_distribution<std::uintmax_t>(1, 3 * big.size())(random);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    while (fs::file_size(path, ec) < target && std::chrono::steady_clock::now() < deadline) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string left = ReadBytes(path);
    ASSERT_FALSE(left.empty());

    ReportWriter writer;
    writer.OpenForAppend(path.string());
    writer.Append(next, Language::German);
    const std::string after = ReadBytes(path);
    ASSERT_GE(after.size(), left.size() + next.size());
    EXPECT_EQ(after.compare(0, left.size(), left), 0) << "a byte before the cut changed";
    EXPECT_EQ(after.substr(after.size() - next.size()), next);
    const std::string between = after.substr(left.size(), after.size() - left.size() - next.size());
    const bool whole = left.size() % big.size() == 0;
    cut += whole ? 0 : 1;
    if (whole) {
      EXPECT_EQ(between, "");
    } else {
      // The note on a line of its own: after the cut line's end.
      const std::string ended = left + between;
      ASSERT_GE(ended.size(), 2 + kGermanNote.size());
      EXPECT_EQ(ended.substr(ended.size() - kGermanNote.size() - 2), "\r\n" + kGermanNote);
      EXPECT_LE(between.size(), 2 + kGermanNote.size());
    }
  }
  fs::remove(path);
  // Nearly every kill lands inside a block; a run where few did proved little.
  EXPECT_GT(cut, kRounds / 2);
}

}  // namespace
}  // namespace dw
