// Opening the history's database safely: the files it consists of are
// checked before SQLite sees them, a new database gets the history's tables
// (and the text history imported), and a damaged one is set aside.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlite_db.h"

namespace dw {

// The history cannot be used as it stands (a planted link, a FIFO, another
// program's database, a newer version's); it is left as it is.
struct HistoryRefused {
  std::string reason;
};

// Opens the database at path for the history. Before SQLite opens anything,
// the database and its -wal, -shm and -journal files must each be a regular
// file or missing, and a final symbolic link among them in a folder others
// can write must be the user's or root's (a link that passes is followed by
// us, and SQLite opens its target refusing any link). A new or empty
// database gets the history's tables, with the text history beside it
// imported in the same transaction; `lines` receive what the import skipped.
// A database that another connection holds is waited for busyMilliseconds.
// Returns nullptr when the database is missing and `create` is false.
// Throws HistoryRefused, or SqliteError (damaged() for a file that is not a
// database or is damaged inside).
std::unique_ptr<SqliteDatabase> OpenHistory(const std::filesystem::path& path, bool create,
                                            int busyMilliseconds, std::vector<std::string>& lines);

// Renames a damaged database (and its -wal and -journal files) out of the
// way as "<name>.damaged-YYYY-MM-DD", so that a new one can start, and says
// so in `lines`. False, with a line, when it could not be renamed.
bool SetAsideDamaged(const std::filesystem::path& path, std::vector<std::string>& lines);

// "dirweigh: history FILE: reason".
std::string HistoryLine(const std::filesystem::path& file, const std::string& reason);

}  // namespace dw
