// A thin layer over SQLite's C API for the history: a connection and its
// prepared statements as objects that close themselves, every value bound
// as a parameter, and every failure an exception that carries SQLite's
// code, so that the history's callers see one line instead of return codes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace dw {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& text, int systemErrno = 0)
      : std::runtime_error(text), code_(code), systemErrno_(systemErrno) {}
  // The extended result code (SQLITE_BUSY, SQLITE_CORRUPT_..., ...).
  int code() const { return code_; }
  // The errno of the system call that failed, 0 when none did.
  int systemErrno() const { return systemErrno_; }
  // The file is not a database or is damaged inside.
  bool damaged() const;
  // Another connection holds the lock for longer than the busy timeout.
  bool busy() const;

 private:
  int code_;
  int systemErrno_;
};

class SqliteStatement;

class SqliteDatabase {
 public:
  // Opens path with sqlite3_open_v2's flags (extended result codes added);
  // throws SqliteError.
  SqliteDatabase(const std::string& path, int flags);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* get() const { return db_; }
  // Runs statements that take no parameters (schema, pragmas, BEGIN).
  void Execute(const char* sql);
  // The first column of the first row of a statement without parameters.
  std::int64_t Integer(const char* sql);
  std::int64_t LastInsertId() const;
  // Throws the connection's last error as SqliteError.
  [[noreturn]] void Fail(int code) const;

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement. Bind numbers count from 1, column numbers from 0.
class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Bind(int index, std::int64_t value);
  // Bytes as a BLOB: paths need not be UTF-8.
  SqliteStatement& Bind(int index, std::string_view bytes);
  SqliteStatement& BindNull(int index);
  // True while there is a row to read.
  bool Step();
  // Runs a statement that returns no rows, and resets it for the next use.
  void Run();
  // Makes the statement ready to run again (the bindings stay).
  void Reset();

  std::int64_t Integer(int column) const;
  bool IsNull(int column) const;
  std::string Bytes(int column) const;

 private:
  SqliteDatabase& db_;
  sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE, rolled back unless Commit is called.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDatabase& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteDatabase& db_;
  bool open_ = true;
};

}  // namespace dw
