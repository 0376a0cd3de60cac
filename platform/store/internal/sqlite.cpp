/*
 * Wraps SQLite handles so that each has one owner, which releases it when replaced or destroyed. A
 * statement is prepared once, then bound, stepped and rewound as often as needed. Failures come
 * back as SQLite result codes, or from Open as an empty Database.
 */
#include "platform/store/internal/sqlite.h"

namespace sd::internal {

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Database Database::Open(const std::string& file, int flags, std::string* error) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    // Read before the close: SQLite usually hands back a connection even when opening fails, and
    // the message belongs to it.
    if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return Database();
  }
  return Database(db);
}

void Database::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Database::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::string Database::ErrorText() const {
  return db_ ? sqlite3_errmsg(db_) : "no connection";
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Reset(other.stmt_);
    other.stmt_ = nullptr;
  }
  return *this;
}

int Statement::Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  // The old statement is finalized either way, so a failed Prepare leaves this object empty.
  Reset(rc == SQLITE_OK ? stmt : nullptr);
  if (rc != SQLITE_OK) sqlite3_finalize(stmt);
  return rc;
}

int Statement::BindText(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty key is still text.
  static const char kEmpty[] = "";
  return sqlite3_bind_text(stmt_, index, text.empty() ? kEmpty : text.data(),
                           static_cast<int>(text.size()), SQLITE_STATIC);
}

void Statement::Rewind() {
  sqlite3_reset(stmt_);
  // BindText makes no copy, so this drops the pointer to the caller's text.
  sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Asked after the text, because fetching it may convert the value and change its length.
  const int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string_view(text, static_cast<size_t>(size)) : std::string_view();
}

void Statement::Reset(sqlite3_stmt* stmt) {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = stmt;
}

}  // namespace sd::internal
