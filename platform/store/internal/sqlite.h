#pragma once
// Small owning wrappers over the SQLite C API, used only inside the store.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sd::internal {

// One connection; closed on destruction.
class Database {
 public:
  Database() = default;
  explicit Database(sqlite3* db) : db_(db) {}
  ~Database() { Close(); }
  Database(Database&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens `file` with `flags` (SQLITE_OPEN_*); on failure returns an empty Database and fills
  // `error`.
  static Database Open(const std::string& file, int flags, std::string* error);

  sqlite3* Get() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }
  void Close();

  // Runs statements without results; returns the SQLite result code.
  int Exec(const char* sql);
  // The message of the last failed call on this connection.
  std::string ErrorText() const;

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement; finalized on destruction.
class Statement {
 public:
  Statement() = default;
  ~Statement() { Reset(nullptr); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Returns the SQLite result code; on success the statement is ready to bind and step.
  int Prepare(sqlite3* db, std::string_view sql);
  sqlite3_stmt* Get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Binds text by pointer and length, so keys with any bytes (NUL included) go through
  // unchanged. The text must outlive the next Step.
  int BindText(int index, std::string_view text);
  int BindInt(int index, int32_t value) { return sqlite3_bind_int(stmt_, index, value); }
  int Step() { return sqlite3_step(stmt_); }
  // Ends the current run so the connection holds no read transaction between calls.
  void Rewind();

  std::string_view ColumnText(int column) const;
  int64_t ColumnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
  int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }

 private:
  void Reset(sqlite3_stmt* stmt);
  sqlite3_stmt* stmt_ = nullptr;
};

// Result codes that mean "the bytes are not a database we can read", as opposed to the file
// being unreachable, locked or on a full or read-only disk.
inline bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

}  // namespace sd::internal
