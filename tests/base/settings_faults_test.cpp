// The settings file when something unusual stands at its path: what is read,
// what a write does, and what is on disk afterwards. Needs no Qt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include "base/settings.h"
#include "support/file_faults.h"
#include "support/file_fixtures.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Far more than the reader takes in: a real key first, one beyond the bound.
const std::string kOversized =
    "[Setup]\nSprache=D\n" + std::string(5 * 1024 * 1024, ';') + "\n[LetzterPfad]\nPfad=/beyond\n";

void MakeOld(const fs::path& file) {
  const std::time_t old = std::time(nullptr) - 3600;
  const utimbuf times{old, old};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

struct SettingsCase {
  const char* name;
  std::function<void(const fs::path& path)> arrange;
  bool asNobody;  // root may write anything; the case is about a user
  // What the reads give.
  std::optional<Language> language;
  std::string lastPath;  // "~": the default, the home directory
  // The write of "Setup"/"Sprache" = "E": its error number, 0 when it works.
  int writeError;
  // Afterwards: the file's type and bytes (for a regular file) and every
  // name in the folder.
  fs::file_type type;
  std::string bytes;
  std::vector<std::string> names;
};

std::vector<SettingsCase> SettingsCases() {
  const fs::file_type regular = fs::file_type::regular;
  return {
      {"FIFO",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       false,
       std::nullopt,
       "~",
       70,
       fs::file_type::fifo,
       "",
       {"Dirweigh.ini"}},
      {"link to /dev/zero",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       false,
       std::nullopt,
       "~",
       70,
       fs::file_type::symlink,
       "",
       {"Dirweigh.ini"}},
      {"oversized file",
       [](const fs::path& p) { WriteBytes(p, kOversized); },
       false,
       Language::German,
       "~",
       75,
       regular,
       kOversized,
       {"Dirweigh.ini"}},
      // A CR LF that lost its final LF; the write mends it as it adds a line.
      {"lone CR at the end",
       [](const fs::path& p) {
         WriteBytes(p, "[Setup]\r\nSprache=D\r\n[LetzterPfad]\r\nPfad=/tmp\r");
       },
       false,
       Language::German,
       "/tmp",
       0,
       regular,
       "[Setup]\r\nSprache=E\r\n[LetzterPfad]\r\nPfad=/tmp\r",
       {"Dirweigh.ini"}},
      {"lone CR after the last key of the section written",
       [](const fs::path& p) { WriteBytes(p, "[LetzterPfad]\r\nPfad=/tmp\r\n[Setup]\r\nX=1\r"); },
       false,
       std::nullopt,
       "/tmp",
       0,
       regular,
       "[LetzterPfad]\r\nPfad=/tmp\r\n[Setup]\r\nX=1\r\nSprache=E\r\n",
       {"Dirweigh.ini"}},
      {"read-only file",
       [](const fs::path& p) {
         WriteBytes(p, "[Setup]\nSprache=D\n");
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       true,
       Language::German,
       "~",
       70,
       regular,
       "[Setup]\nSprache=D\n",
       {"Dirweigh.ini"}},
      // Scratch files a killed write left: ours, old enough to be dead, go;
      // a young one may be another instance's write in progress, and a name
      // not of our making is never touched.
      {"scratch files left from a kill",
       [](const fs::path& p) {
         WriteBytes(p, "[Setup]\nSprache=D\n");
         for (const char* name :
              {"Dirweigh.ini.Ab3xY9", "Dirweigh.ini.q1W2e3", "Dirweigh.ini.old"}) {
           WriteBytes(p.parent_path() / name, "[Setup]\nSprache=");
           MakeOld(p.parent_path() / name);
         }
         WriteBytes(p.parent_path() / "Dirweigh.ini.Zz9Qq1", "[Setup]\nSprache=");
       },
       false,
       Language::German,
       "~",
       0,
       regular,
       "[Setup]\nSprache=E\n",
       {"Dirweigh.ini", "Dirweigh.ini.Zz9Qq1", "Dirweigh.ini.old"}},
  };
}

TEST(SettingsFaults, WhatStandsAtTheSettingsPath) {
  for (const SettingsCase& c : SettingsCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);  // a user's own folder, also as nobody
    const fs::path path = dir / "Dirweigh.ini";
    c.arrange(path);
    const ProfileFile file{path};
    std::optional<testing::AsNobody> nobody;
    if (c.asNobody) nobody.emplace();
    {
      testing::HangGuard guard;
      EXPECT_EQ(ReadLanguage(file), c.language);
      EXPECT_EQ(ReadLastPath(file), c.lastPath == "~" ? HomeDirectory() : c.lastPath);
      int error = 0;
      try {
        file.WriteOrThrow("Setup", "Sprache", "E");
      } catch (const Failure& f) {
        error = f.number();
      }
      EXPECT_EQ(error, c.writeError);
      EXPECT_EQ(file.WritePrivateProfileString("Setup", "Sprache", "E"), c.writeError == 0);
    }
    nobody.reset();
    EXPECT_EQ(fs::symlink_status(path).type(), c.type);
    if (c.type == fs::file_type::regular) {
      EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace dw
