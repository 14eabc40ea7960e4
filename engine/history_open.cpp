#include "engine/history_open.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "engine/failure.h"
#include "engine/history_tables.h"
#include "engine/history_text.h"
#include "engine/regular_file.h"

namespace dw {

namespace {

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

std::string ErrnoText(int error) {
  return Failure::FromErrno(error).text();
}

// Throws HistoryRefused unless path is a regular file, missing, or a link
// that may be followed to one. Looked at without blocking (a FIFO) and
// without opening anything but a regular file.
void CheckFile(const std::string& path) {
  const int fd = OpenRegularFile(path, O_RDONLY | O_NONBLOCK, 0, FinalLinks::kOnlyTrusted);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  switch (errno) {
    case ENOENT:
      return;
    case ELOOP:
      throw HistoryRefused{"a symbolic link of another user in a folder others can write"};
    case ENODEV:
    case EISDIR:
      throw HistoryRefused{"not a regular file"};
    default:
      throw HistoryRefused{ErrnoText(errno)};
  }
}

void CheckFiles(const std::string& path) {
  CheckFile(path);
  for (const char* side : kSideFiles) CheckFile(path + side);
}

// The file a checked link at path leads to; a link to nothing yet leads to
// that name in the folder it names.
std::string LinkTarget(const std::string& path) {
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string target(resolved);
    std::free(resolved);
    return target;
  }
  if (errno != ENOENT) throw HistoryRefused{ErrnoText(errno)};
  char text[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
    throw HistoryRefused{ErrnoText(length < 0 ? errno : ENAMETOOLONG)};
  }
  std::filesystem::path target(std::string(text, static_cast<std::size_t>(length)));
  if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
  char* folder = ::realpath(target.parent_path().c_str(), nullptr);
  if (folder == nullptr) throw HistoryRefused{ErrnoText(errno)};
  const std::filesystem::path joined = std::filesystem::path(folder) / target.filename();
  std::free(folder);
  return joined.string();
}

void Import(SqliteDatabase& db, const std::filesystem::path& path,
            std::vector<std::string>& lines) {
  const std::filesystem::path text = TextHistoryPath(path);
  AnalysisWriter writer(db);
  const TextHistoryRead read =
      ReadTextHistory(text, [&](AnalysisRecord&& record) { writer.Insert(record); });
  if (!read.problem.empty()) {
    lines.push_back(HistoryLine(text, read.problem + "; not imported"));
  } else if (read.damaged > 0) {
    lines.push_back(
        HistoryLine(text, std::to_string(read.damaged) +
                              (read.damaged == 1 ? " damaged record" : " damaged records") +
                              " skipped in the import"));
  }
}

// Makes an empty database the history's, or checks that it is one.
void Prepare(SqliteDatabase& db, const std::filesystem::path& path,
             std::vector<std::string>& lines) {
  // One statement, so that all three are read from the same state of the
  // file while another instance may be making it.
  const auto ours = [&] {
    SqliteStatement look(db,
                         "SELECT (SELECT application_id FROM pragma_application_id),"
                         " (SELECT user_version FROM pragma_user_version),"
                         " (SELECT count(*) FROM sqlite_master)");
    if (!look.Step()) return false;
    const std::int64_t id = look.Integer(0);
    if (id == 0 && look.Integer(2) == 0) return false;
    if (id != history::kApplicationId) throw HistoryRefused{"not a dirweigh history"};
    if (look.Integer(1) > history::kSchemaVersion) {
      throw HistoryRefused{"written by a newer dirweigh"};
    }
    return true;
  };
  // A commit reaches the disk at the next checkpoint; a power cut may cost
  // the last analyses, never a whole one's consistency.
  db.Execute("PRAGMA synchronous = NORMAL");
  if (ours()) {
    db.Execute("PRAGMA journal_mode = WAL");
    return;
  }
  // Only an empty database takes these two; freed pages can then be given
  // back when old analyses go.
  db.Execute("PRAGMA auto_vacuum = INCREMENTAL");
  db.Execute("PRAGMA journal_mode = WAL");
  SqliteTransaction transaction(db);
  if (ours()) return;  // another instance made it meanwhile
  CreateHistoryTables(db);
  db.Execute("PRAGMA application_id = 1684632183");  // history::kApplicationId
  db.Execute("PRAGMA user_version = 1");             // history::kSchemaVersion
  // Said once it is in: a failed commit is tried again, and imports again.
  std::vector<std::string> imported;
  Import(db, path, imported);
  transaction.Commit();
  lines.insert(lines.end(), imported.begin(), imported.end());
}

std::string DateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

static_assert(history::kApplicationId == 1684632183);
static_assert(history::kSchemaVersion == 1);

std::string HistoryLine(const std::filesystem::path& file, const std::string& reason) {
  return "dirweigh: history " + file.string() + ": " + reason;
}

std::unique_ptr<SqliteDatabase> OpenHistory(const std::filesystem::path& path, bool create,
                                            int busyMilliseconds, std::vector<std::string>& lines) {
  std::string file = path.string();
  CheckFiles(file);
  struct stat st {};
  const bool exists = ::lstat(file.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    file = LinkTarget(file);
    CheckFiles(file);
  } else if (!exists && !create) {
    return nullptr;
  }
  // NOFOLLOW: a link that took the name since it was checked is refused.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  if (create) flags |= SQLITE_OPEN_CREATE;
  auto db = std::make_unique<SqliteDatabase>(file, flags);
  sqlite3_busy_timeout(db->get(), busyMilliseconds);
  // The file may have been written by anyone who could write the folder:
  // nothing in it changes what a statement does beyond its tables.
  sqlite3_db_config(db->get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db->get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

  Prepare(*db, path, lines);
  return db;
}

bool SetAsideDamaged(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::string file = path.string();
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    try {
      file = LinkTarget(file);
    } catch (const HistoryRefused&) {
    }
  }
  const std::string base = file + ".damaged-" + DateText();
  std::string aside = base;
  for (int n = 2; Exists(aside) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
  if (::rename(file.c_str(), aside.c_str()) != 0) {
    lines.push_back(HistoryLine(path, "damaged, and it cannot be set aside: " + ErrnoText(errno)));
    return false;
  }
  // Its log goes with it: replayed into a new database it would damage that.
  ::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
  ::rename((file + "-journal").c_str(), (aside + "-journal").c_str());
  ::unlink((file + "-shm").c_str());
  lines.push_back("dirweigh: history " + path.string() + " was damaged: set aside as " + aside +
                  ", a new one takes its place");
  return true;
}

}  // namespace dw
