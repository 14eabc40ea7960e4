#include "engine/history.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>
#include <set>
#include <thread>
#include <tuple>

#include "engine/failure.h"
#include "engine/history_open.h"
#include "engine/history_tables.h"

namespace dw {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Weeks from Monday to Sunday (5 January 1970 was a Monday), months of the
// calendar, both in UTC.
std::int64_t WeekOf(std::int64_t time) {
  return FloorDiv(time - 4 * kDay, 7 * kDay);
}
std::int64_t MonthOf(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  return std::int64_t{utc.tm_year} * 12 + utc.tm_mon;
}

// Thins the analyses of start older than limits.allDays: the latest of each
// week is kept, and beyond limits.weeklyDays the latest of each month, for
// each set of scan options on its own.
void Thin(SqliteDatabase& db, std::int64_t start, std::int64_t now, const HistoryLimits& limits) {
  SqliteStatement list(db,
                       "SELECT id, time, exclude, one_file_system, links_once FROM analysis"
                       " WHERE start = ?1 AND time <= ?2 ORDER BY time DESC, id DESC");
  list.Bind(1, start).Bind(2, now - limits.allDays * kDay);
  std::set<std::tuple<std::string, std::int64_t, std::int64_t, bool, std::int64_t>> kept;
  std::vector<std::int64_t> doomed;
  while (list.Step()) {
    const std::int64_t time = list.Integer(1);
    const std::int64_t age = now - time;
    const bool weekly = age < limits.weeklyDays * kDay;
    if (!kept.emplace(list.Bytes(2), list.Integer(3), list.Integer(4), weekly,
                      weekly ? WeekOf(time) : MonthOf(time))
             .second) {
      doomed.push_back(list.Integer(0));
    }
  }
  list.Reset();
  AnalysisEraser eraser(db);
  for (const std::int64_t id : doomed) eraser.Erase(id);
}

// The bytes the database's pages hold, free pages not counted.
std::int64_t UsedBytes(SqliteDatabase& db) {
  return (db.Integer("PRAGMA page_count") - db.Integer("PRAGMA freelist_count")) *
         db.Integer("PRAGMA page_size");
}

// Beyond limits.maxBytes the oldest analyses of any start directory go
// (never `keep`), until the pages in use are within three quarters of it.
// True when any went.
bool Bound(SqliteDatabase& db, std::int64_t keep, const HistoryLimits& limits) {
  if (UsedBytes(db) <= limits.maxBytes) return false;
  SqliteStatement oldest(db, "SELECT id FROM analysis WHERE id != ?1 ORDER BY time, id LIMIT ?2");
  AnalysisEraser eraser(db);
  do {
    // A sixteenth at a time: few rounds, and little more taken than needed.
    const std::int64_t batch =
        std::max<std::int64_t>(1, db.Integer("SELECT count(*) FROM analysis") / 16);
    std::vector<std::int64_t> ids;
    oldest.Bind(1, keep).Bind(2, batch);
    while (oldest.Step()) ids.push_back(oldest.Integer(0));
    oldest.Reset();
    if (ids.empty()) break;
    for (const std::int64_t id : ids) eraser.Erase(id);
  } while (UsedBytes(db) > limits.maxBytes / 4 * 3);
  db.Execute(
      "DELETE FROM folder WHERE id NOT IN (SELECT folder FROM size);"
      "DELETE FROM start WHERE id NOT IN (SELECT start FROM analysis);");
  return true;
}

std::string ErrorLine(const std::filesystem::path& file, const SqliteError& e, bool recording) {
  if (e.busy()) {
    return "dirweigh: history is in use by another dirweigh (" + file.string() + ")" +
           (recording ? "; this analysis is not recorded" : "");
  }
  std::string reason = e.what();
  if (e.systemErrno() != 0) reason += " (" + Failure::FromErrno(e.systemErrno()).text() + ")";
  return HistoryLine(file, reason);
}

// Runs work on the opened database; a damaged one is set aside and work
// runs once more on a new one when `again` allows. Every failure becomes a
// line.
template <class Work>
void WithHistory(const std::filesystem::path& path, const HistoryLimits& limits, bool create,
                 bool again, bool recording, std::vector<std::string>& lines, Work&& work) {
  // SQLite answers "busy" at once, without its wait, where waiting could
  // deadlock (two instances making a new database, one changing its
  // journal); the work is tried again then, for as long as it would wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.busyMilliseconds);
  for (int attempt = 0; attempt < 2;) {
    try {
      std::unique_ptr<SqliteDatabase> db =
          OpenHistory(path, create, limits.busyMilliseconds, lines);
      if (db) work(*db);
      return;
    } catch (const SqliteError& e) {
      if (e.damaged()) {
        if (SetAsideDamaged(path, lines) && again && attempt++ == 0) continue;
        return;
      }
      if (e.busy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      lines.push_back(ErrorLine(path, e, recording));
    } catch (const HistoryRefused& refused) {
      lines.push_back(HistoryLine(path, refused.reason + "; left as it is"));
    } catch (const std::bad_alloc&) {
      lines.push_back(HistoryLine(path, ErrorText(err::kOutOfMemory)));
    } catch (const std::exception& e) {
      lines.push_back(HistoryLine(path, e.what()));
    }
    return;
  }
}

bool Exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path TextHistoryPath(const std::filesystem::path& database) {
  return database.parent_path() / "history";
}

std::vector<std::string> HistoryDatabase::Record(AnalysisRecord& record) const {
  std::vector<std::string> lines;
  record.id = 0;
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  WithHistory(path_, limits_, true, true, true, lines, [&](SqliteDatabase& db) {
    bool freed = false;
    {
      SqliteTransaction transaction(db);
      const std::int64_t id = AnalysisWriter(db).Insert(record);
      SqliteStatement start(db, "SELECT start FROM analysis WHERE id = ?1");
      start.Bind(1, id);
      if (start.Step()) Thin(db, start.Integer(0), record.time, limits_);
      start.Reset();
      freed = Bound(db, id, limits_);
      transaction.Commit();
      record.id = id;
    }
    // The file shrinks by the pages the old analyses left free; it is
    // recorded either way.
    if (freed) {
      try {
        db.Execute("PRAGMA incremental_vacuum");
      } catch (const SqliteError&) {
      }
    }
  });
  return lines;
}

HistoryRead HistoryDatabase::Read(const std::string& start) const {
  HistoryRead read;
  // A text history waiting to be imported makes the database.
  const bool create = !Exists(path_) && Exists(TextHistoryPath(path_));
  WithHistory(path_, limits_, create, false, false, read.lines, [&](SqliteDatabase& db) {
    SqliteStatement list(db,
                         "SELECT analysis.id, time, files, bytes, exclude, one_file_system,"
                         " links_once, unreadable, folder_limit FROM analysis"
                         " JOIN start ON start.id = analysis.start"
                         " WHERE start.path = ?1 ORDER BY time, analysis.id");
    list.Bind(1, start);
    while (list.Step()) {
      AnalysisRecord record;
      record.id = list.Integer(0);
      record.time = list.Integer(1);
      record.start = start;
      record.files = list.Integer(2);
      record.bytes = list.Integer(3);
      record.options.exclude = SplitPatterns(list.Bytes(4));
      record.options.oneFileSystem = list.Integer(5) != 0;
      record.options.countLinksOnce = list.Integer(6) != 0;
      if (!list.IsNull(7)) record.unreadable = list.Integer(7);
      record.folderLimit = list.Integer(8);
      read.analyses.push_back(std::move(record));
    }
  });
  return read;
}

std::vector<std::string> HistoryDatabase::Load(AnalysisRecord& record) const {
  std::vector<std::string> lines;
  record.rows.clear();
  record.folders.clear();
  WithHistory(path_, limits_, false, false, false, lines, [&](SqliteDatabase& db) {
    SqliteStatement rows(db,
                         "SELECT folder.path, size.files, size.bytes FROM size"
                         " JOIN folder ON folder.id = size.folder"
                         " WHERE size.analysis = ?1 ORDER BY folder.path");
    rows.Bind(1, record.id);
    while (rows.Step()) {
      const std::string relative = rows.Bytes(0);
      // A row is one name below the start (or the start itself); a path
      // kept whole is a row too.
      const bool row =
          relative.empty() || relative.front() == '/' || relative.find('/') == std::string::npos;
      (row ? record.rows : record.folders)
          .push_back({PathBelowStart(record.start, relative), rows.Integer(1), rows.Integer(2)});
    }
  });
  return lines;
}

std::vector<HistoryDatabase::Size> HistoryDatabase::Sizes(const std::string& start,
                                                          const std::string& path,
                                                          std::vector<std::string>& lines) const {
  std::vector<Size> sizes;
  WithHistory(path_, limits_, false, false, false, lines, [&](SqliteDatabase& db) {
    SqliteStatement list(db,
                         "SELECT analysis.time, size.bytes FROM analysis"
                         " JOIN start ON start.id = analysis.start"
                         " LEFT JOIN folder ON folder.start = start.id AND folder.path = ?2"
                         " LEFT JOIN size ON size.analysis = analysis.id AND size.folder = folder.id"
                         " WHERE start.path = ?1 ORDER BY analysis.time, analysis.id");
    list.Bind(1, start).Bind(2, RelativeToStart(start, path));
    while (list.Step()) {
      Size size;
      size.time = list.Integer(0);
      if (!list.IsNull(1)) size.bytes = list.Integer(1);
      sizes.push_back(size);
    }
  });
  return sizes;
}

}  // namespace dw
