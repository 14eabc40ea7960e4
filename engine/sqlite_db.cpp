/*
 * Turns SQLite's C calls into objects that own their handles and throw on failure. A failed call
 * goes to Fail, which reads the error that the connection remembers, so no other call that could
 * replace that error may come in between. A statement keeps a reference to its database and must
 * be destroyed first, because sqlite3_close refuses to close a connection that still has
 * statements. Column values belong to the current row: read them after Step has returned true and
 * before the next Step or Reset.
 */
#include "engine/sqlite_db.h"

#include <sqlite3.h>

#include <climits>

namespace dw {

bool SqliteError::damaged() const {
  // An extended code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = code_ & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool SqliteError::busy() const {
  const int primary = code_ & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

SqliteDatabase::SqliteDatabase(const std::string& path, int flags) {
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the error's details, so they are
    // copied before the close. The close has to happen here, since the destructor does not run
    // when a constructor throws.
    const std::string text = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : code;
    const int system = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(extended, text, system);
  }
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close(db_);
}

void SqliteDatabase::Fail(int code) const {
  const int extended = sqlite3_extended_errcode(db_);
  throw SqliteError(extended != SQLITE_OK ? extended : code, sqlite3_errmsg(db_),
                    sqlite3_system_errno(db_));
}

void SqliteDatabase::Execute(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code);
}

std::int64_t SqliteDatabase::Integer(const char* sql) {
  SqliteStatement statement(*this, sql);
  // No row gives 0, and so does a NULL in the column.
  return statement.Step() ? statement.Integer(0) : 0;
}

std::int64_t SqliteDatabase::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql) : db_(db) {
  const int code = sqlite3_prepare_v2(db.get(), sql, -1, &statement_, nullptr);
  if (code != SQLITE_OK) db.Fail(code);
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) db_.Fail(code);
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view bytes) {
  // The length is passed on as an int, so a larger size must be refused before the cast.
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
  if (bytes.size() > INT_MAX) throw SqliteError(SQLITE_TOOBIG, "string or blob too big");
  // An empty view may have no data; SQLite takes a null pointer as NULL.
  const int code = sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(),
                                     static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) db_.Fail(code);
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  const int code = sqlite3_bind_null(statement_, index);
  if (code != SQLITE_OK) db_.Fail(code);
  return *this;
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Makes the statement usable again after the failure; the step's error stays on the connection
  // for Fail to read.
  sqlite3_reset(statement_);
  db_.Fail(code);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
  Reset();
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
}

std::int64_t SqliteStatement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SqliteStatement::Bytes(int column) const {
  const void* data = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  // SQLite returns a null pointer for an empty blob as well as for NULL, so both come back as an
  // empty string; IsNull tells them apart.
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db) {
  // IMMEDIATE takes the write lock at once, so a busy database is waited
  // for by the busy timeout instead of failing at the first write.
  db.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  // Calls SQLite directly instead of Execute, since an exception must not leave a destructor; the
  // result is ignored.
  if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  db_.Execute("COMMIT");
  // Reached only if COMMIT succeeded. When Execute throws, open_ stays true and the destructor
  // rolls back.
  open_ = false;
}

}  // namespace dw
