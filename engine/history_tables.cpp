/*
 * Creates the history's tables and writes and deletes analyses in them. Each start and folder path
 * is stored once and referred to by id, with folder paths cut to the part below their start.
 * Inserting goes from the start's id to the analysis row and then to one size row per folder.
 * Nothing here opens a transaction: callers wrap the calls in one, so that an analysis is stored
 * or removed whole.
 */
#include "engine/history_tables.h"

#include "engine/scanner.h"

namespace dw {

// Expects a database without these tables, since a plain CREATE TABLE fails on an existing one. No
// foreign keys are declared, so deleting an analysis removes nothing else by itself. The key of
// size begins with the analysis, which keeps the rows of one analysis together for loading and
// erasing.
void CreateHistoryTables(SqliteDatabase& db) {
  db.Execute(
      "CREATE TABLE start ("
      "  id INTEGER PRIMARY KEY,"
      "  path BLOB NOT NULL UNIQUE);"
      "CREATE TABLE analysis ("
      "  id INTEGER PRIMARY KEY,"
      "  start INTEGER NOT NULL,"
      "  time INTEGER NOT NULL,"
      "  files INTEGER NOT NULL,"
      "  bytes INTEGER NOT NULL,"
      "  exclude BLOB NOT NULL,"
      "  one_file_system INTEGER NOT NULL,"
      "  links_once INTEGER NOT NULL,"
      "  unreadable INTEGER,"
      "  folder_limit INTEGER NOT NULL);"
      "CREATE INDEX analysis_of_start ON analysis (start, time);"
      "CREATE TABLE folder ("
      "  id INTEGER PRIMARY KEY,"
      "  start INTEGER NOT NULL,"
      "  path BLOB NOT NULL,"
      "  UNIQUE (start, path));"
      "CREATE TABLE size ("
      "  analysis INTEGER NOT NULL,"
      "  folder INTEGER NOT NULL,"
      "  files INTEGER NOT NULL,"
      "  bytes INTEGER NOT NULL,"
      "  PRIMARY KEY (analysis, folder)) WITHOUT ROWID;");
}

std::string RelativeToStart(const std::string& start, const std::string& path) {
  if (path == start) return "";
  const std::string prefix = ChildPath(start, "");
  // Must be strictly longer: the bare prefix would leave an empty string, which stands for the
  // start itself.
  if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
    return path.substr(prefix.size());
  }
  return path;  // not below the start: kept whole, beginning with "/"
}

// Undoes RelativeToStart: with start "/home", "a/b" becomes "/home/a/b" again, and a leading slash
// marks a path that was kept whole.
std::string PathBelowStart(const std::string& start, const std::string& relative) {
  if (relative.empty()) return start;
  if (relative.front() == '/') return relative;
  return ChildPath(start, relative);
}

// Thinning compares the joined bytes, so the same patterns in another order count as different
// scan options.
std::string JoinedPatterns(const std::vector<std::string>& patterns) {
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) joined += '\0';
    joined += patterns[i];
  }
  return joined;
}

std::vector<std::string> SplitPatterns(const std::string& joined) {
  std::vector<std::string> patterns;
  if (joined.empty()) return patterns;
  std::size_t from = 0;
  for (;;) {
    const std::size_t nul = joined.find('\0', from);
    // For the last pattern nul is npos, and npos - from still exceeds what is left, so substr
    // takes the rest.
    patterns.push_back(joined.substr(from, nul - from));
    if (nul == std::string::npos) return patterns;
    from = nul + 1;
  }
}

AnalysisWriter::AnalysisWriter(SqliteDatabase& db)
    : db_(db),
      findStart_(db, "SELECT id FROM start WHERE path = ?1"),
      addStart_(db, "INSERT INTO start (path) VALUES (?1)"),
      addAnalysis_(db,
                   "INSERT INTO analysis (start, time, files, bytes, exclude, one_file_system,"
                   " links_once, unreadable, folder_limit)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
      findFolder_(db, "SELECT id FROM folder WHERE start = ?1 AND path = ?2"),
      addFolder_(db, "INSERT INTO folder (start, path) VALUES (?1, ?2)"),
      // A path twice in one analysis (a name that a text history held in two
      // spellings) keeps its first row.
      addSize_(db,
               "INSERT OR IGNORE INTO size (analysis, folder, files, bytes)"
               " VALUES (?1, ?2, ?3, ?4)") {}

std::int64_t AnalysisWriter::StartId(const std::string& start) {
  findStart_.Bind(1, start);
  const bool found = findStart_.Step();
  // Read before Reset, which ends the row it comes from.
  const std::int64_t id = found ? findStart_.Integer(0) : 0;
  findStart_.Reset();
  if (found) return id;
  addStart_.Bind(1, start).Run();
  return db_.LastInsertId();
}

// Analyses of one start share a folder's row; the same relative path under another start gets its
// own.
std::int64_t AnalysisWriter::FolderId(std::int64_t start, const std::string& relative) {
  findFolder_.Bind(1, start).Bind(2, relative);
  const bool found = findFolder_.Step();
  const std::int64_t id = found ? findFolder_.Integer(0) : 0;
  findFolder_.Reset();
  if (found) return id;
  addFolder_.Bind(1, start).Bind(2, relative).Run();
  return db_.LastInsertId();
}

std::int64_t AnalysisWriter::Insert(const AnalysisRecord& record) {
  const std::int64_t start = StartId(record.start);
  addAnalysis_.Bind(1, start)
      .Bind(2, record.time)
      .Bind(3, record.files)
      .Bind(4, record.bytes)
      .Bind(5, JoinedPatterns(record.options.exclude))
      .Bind(6, std::int64_t{record.options.oneFileSystem})
      .Bind(7, std::int64_t{record.options.countLinksOnce})
      .Bind(9, record.folderLimit);
  if (record.unreadable) {
    addAnalysis_.Bind(8, *record.unreadable);
  } else {
    // NULL keeps "not counted" apart from 0, which means that every folder could be read.
    addAnalysis_.BindNull(8);
  }
  addAnalysis_.Run();
  // Taken before the loop, because adding a folder changes the last insert id.
  const std::int64_t id = db_.LastInsertId();
  // Rows go first, so a path in both lists keeps the figures of its row.
  for (const std::vector<HistoryRow>* rows : {&record.rows, &record.folders}) {
    for (const HistoryRow& row : *rows) {
      const std::int64_t folder = FolderId(start, RelativeToStart(record.start, row.path));
      addSize_.Bind(1, id).Bind(2, folder).Bind(3, row.files).Bind(4, row.bytes).Run();
    }
  }
  return id;
}

AnalysisEraser::AnalysisEraser(SqliteDatabase& db)
    : sizes_(db, "DELETE FROM size WHERE analysis = ?1"),
      analysis_(db, "DELETE FROM analysis WHERE id = ?1") {}

// Sizes must go too: SQLite may give a freed id to a later analysis, which would then inherit
// them. Folder and start rows stay, even when unused, until Bound clears them.
void AnalysisEraser::Erase(std::int64_t id) {
  sizes_.Bind(1, id).Run();
  analysis_.Bind(1, id).Run();
}

}  // namespace dw
