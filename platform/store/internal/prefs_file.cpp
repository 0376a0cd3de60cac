#include "platform/store/internal/prefs_file.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

namespace sd::internal {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

// A busy lock means another process has the file; give it a moment but stay off long waits.
constexpr int kBusyTimeoutMs = 500;

OpenedFile Fail(FileState state, std::string problem) {
  OpenedFile out;
  out.state = state;
  out.problem = std::move(problem);
  return out;
}

OpenedFile FailWith(Database& db, int rc, std::string_view what) {
  return Fail(IsDamage(rc) ? FileState::NotAStore : FileState::Unavailable,
              fmt::format("{}: {}", what, db.ErrorText()));
}

// Single integer result of a statement, or the SQLite error code.
int QueryInt(Database& db, const char* sql, int64_t* out) {
  Statement stmt;
  int rc = stmt.Prepare(db.Get(), sql);
  if (rc != SQLITE_OK) return rc;
  rc = stmt.Step();
  if (rc == SQLITE_ROW) {
    *out = stmt.ColumnInt(0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Empty when the prefs table has the contract's shape, otherwise what is wrong. Any layout
// that behaves like the contract passes, whatever its SQL text.
std::string CheckSchema(Database& db, int* rc) {
  Statement list;
  *rc = list.Prepare(db.Get(),
                     "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = 'prefs' "
                     "AND type = 'table'");
  if (*rc != SQLITE_OK) return "cannot read the schema";
  *rc = list.Step();
  if (*rc == SQLITE_DONE) {
    *rc = SQLITE_OK;
    return "no prefs table";
  }
  if (*rc != SQLITE_ROW) return "cannot read the schema";
  const bool withoutRowid = list.ColumnInt(0) == 1;
  *rc = SQLITE_OK;

  Statement columns;
  *rc = columns.Prepare(
      db.Get(), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs') ORDER BY cid");
  if (*rc != SQLITE_OK) return "cannot read the prefs columns";
  struct Column {
    const char* name;
    const char* type;
    bool notNull;
    int pk;
  };
  constexpr std::array<Column, 2> kExpected = {
      {{"key", "TEXT", true, 1}, {"value", "INTEGER", true, 0}}};
  size_t count = 0;
  bool same = withoutRowid;
  while ((*rc = columns.Step()) == SQLITE_ROW) {
    if (count < kExpected.size()) {
      const Column& want = kExpected[count];
      same = same && columns.ColumnText(0) == want.name &&
             SameWord(columns.ColumnText(1), want.type) &&
             (columns.ColumnInt(2) != 0) == want.notNull && columns.ColumnInt(3) == want.pk;
    }
    ++count;
  }
  if (*rc != SQLITE_DONE) return "cannot read the prefs columns";
  *rc = SQLITE_OK;
  if (!same || count != kExpected.size()) return "the prefs table has another schema";
  return {};
}

std::string CheckIntegrity(Database& db, int* rc) {
  Statement check;
  *rc = check.Prepare(db.Get(), "PRAGMA integrity_check(1)");
  if (*rc != SQLITE_OK) return "cannot run the integrity check";
  *rc = check.Step();
  if (*rc != SQLITE_ROW) return "cannot run the integrity check";
  std::string first(check.ColumnText(0));
  *rc = SQLITE_OK;
  if (first == "ok") return {};
  return "integrity check failed: " + first;
}

// Loads every row; rows another program may have put there that we cannot represent are
// listed and left out (and rewritten if the game writes that key).
int LoadRows(Database& db, OpenedFile* out) {
  Statement rows;
  int rc = rows.Prepare(db.Get(), "SELECT key, value FROM prefs");
  if (rc != SQLITE_OK) return rc;
  while ((rc = rows.Step()) == SQLITE_ROW) {
    std::string key(rows.ColumnText(0));
    const int64_t value = rows.ColumnInt(1);
    if (rows.ColumnType(0) != SQLITE_TEXT || rows.ColumnType(1) != SQLITE_INTEGER ||
        value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
      out->skippedRows.push_back(std::move(key));
      continue;
    }
    out->entries.emplace_back(std::move(key), static_cast<int32_t>(value));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Makes the empty file a store: WAL format, then the table in one transaction of the log. No
// step can leave a half-made store behind: until the table's commit the file holds nothing and
// is created again by the next start. Costs three syncs (the header, and the log's header and
// directory entry) where a table made in the rollback journal and then converted cost ten.
int CreateStore(Database& db) {
  // Per connection, and before the first commit: a commit to the log is then a plain write.
  int rc = db.Exec("PRAGMA synchronous=NORMAL");
  if (rc != SQLITE_OK) return rc;
  Statement mode;
  rc = mode.Prepare(db.Get(), "PRAGMA journal_mode");
  if (rc != SQLITE_OK) return rc;
  rc = mode.Step();
  if (rc != SQLITE_ROW) return rc;
  const bool wal = SameWord(mode.ColumnText(0), "wal");
  mode = Statement();
  if (!wal) {
    // The switch writes only the header of a file without content: there is nothing for a
    // rollback journal to restore, and its file would cost two syncs.
    rc = db.Exec("PRAGMA journal_mode=MEMORY; PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK) return rc;
  }
  const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreatePrefsTable + "; COMMIT";
  rc = db.Exec(create.c_str());
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db.Get())) db.Exec("ROLLBACK");
  return rc;
}

}  // namespace

OpenedFile OpenPrefsFile(const fs::path& dataDir) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) return Fail(FileState::Unavailable, "cannot create the data dir: " + ec.message());

  const std::string file = (dataDir / kPrefsFileName).string();
  std::string error;
  Database db = Database::Open(
      file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      &error);
  if (!db) return Fail(FileState::Unavailable, "cannot open: " + error);
  sqlite3_busy_timeout(db.Get(), kBusyTimeoutMs);
  // Until the file is known to be ours, closing must not checkpoint a leftover log into it:
  // a file set aside keeps the bytes it had.
  sqlite3_db_config(db.Get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Reading the page count reads the header (and rolls back a leftover journal), so this is
  // where bytes that are no database show up.
  int64_t pages = 0;
  int rc = QueryInt(db, "PRAGMA page_count", &pages);
  if (rc != SQLITE_OK) return FailWith(db, rc, "cannot read");

  // A file that holds nothing yet is a new store, also one whose creation was cut short.
  bool fresh = pages == 0;
  if (!fresh) {
    std::string problem = CheckSchema(db, &rc);
    if (rc != SQLITE_OK) return FailWith(db, rc, problem);
    if (!problem.empty()) {
      int64_t objects = 0;
      rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", &objects);
      if (rc != SQLITE_OK) return FailWith(db, rc, "cannot read the schema");
      if (objects != 0) return Fail(FileState::NotAStore, problem);
      fresh = true;
    }
  }
  if (fresh) {
    rc = CreateStore(db);
    if (rc != SQLITE_OK) return FailWith(db, rc, "cannot create the store");
  } else {
    std::string problem = CheckIntegrity(db, &rc);
    if (rc != SQLITE_OK) return FailWith(db, rc, problem);
    if (!problem.empty()) return Fail(FileState::NotAStore, problem);
  }

  OpenedFile out;
  // Commits a killed run left in the log are not on the disk yet, nor a new store's table; an
  // absent or empty log holds none, so the first sync may wait for the game's own writes.
  const auto logSize = fs::file_size(file + "-wal", ec);
  out.logHeldCommits = !ec && logSize > 0;

  // WAL with synchronous=NORMAL: a commit is a write into the log, durable against a killed
  // process; fsyncs happen only in checkpoints. The background syncer owns checkpoints, so
  // the automatic one (which would run on the committing thread) is off.
  Statement mode;
  rc = mode.Prepare(db.Get(), "PRAGMA journal_mode=WAL");
  if (rc == SQLITE_OK) rc = mode.Step();
  if (rc != SQLITE_ROW) return FailWith(db, rc, "cannot switch to WAL");
  if (!SameWord(mode.ColumnText(0), "wal")) {
    return Fail(FileState::Unavailable, "cannot switch to WAL");
  }
  mode = Statement();
  rc = db.Exec("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0");
  if (rc != SQLITE_OK) return FailWith(db, rc, "cannot configure");
  // A new store's log holds its table, so the next commit appends without a rewind.
  if (!fresh) {
    rc = RewindLog(db);
    if (rc != SQLITE_OK) return FailWith(db, rc, "cannot write");
  }

  rc = LoadRows(db, &out);
  if (rc != SQLITE_OK) return FailWith(db, rc, "cannot read the prefs table");
  sqlite3_db_config(db.Get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  out.state = FileState::Ready;
  out.db = std::move(db);
  return out;
}

int RewindLog(Database& db) {
  int64_t version = 0;
  int rc = QueryInt(db, "PRAGMA user_version", &version);
  if (rc != SQLITE_OK) return rc;
  const std::string rewrite = "PRAGMA user_version = " + std::to_string(version);
  return db.Exec(rewrite.c_str());
}

PrefsEntries ReadPrefsReadOnly(const fs::path& dataDir) {
  const fs::path path = dataDir / kPrefsFileName;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return {};
  // A WAL store in a folder we cannot write may lack the -shm file SQLite needs; then the
  // immutable form reads the main file alone, which after a clean close holds everything.
  const std::string plain = path.string();
  const std::string immutable = "file:" + plain + "?immutable=1";
  for (const std::string& name : {plain, immutable}) {
    Database db =
        Database::Open(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (!db) continue;
    OpenedFile loaded;
    int rc = SQLITE_OK;
    if (!CheckSchema(db, &rc).empty() || rc != SQLITE_OK) continue;
    if (LoadRows(db, &loaded) == SQLITE_OK) return std::move(loaded.entries);
  }
  return {};
}

std::optional<fs::path> MovePrefsFileAside(const fs::path& dataDir, std::string* error) {
  const fs::path file = dataDir / kPrefsFileName;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

  auto taken = [&](const fs::path& base) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base, ec))) return true;
    for (const char* suffix : kCompanions) {
      if (fs::exists(fs::symlink_status(base.string() + suffix, ec))) return true;
    }
    return false;
  };
  fs::path target = dataDir / fmt::format("{}.corrupt-{}", kPrefsFileName, stamp);
  for (int n = 2; taken(target); ++n) {
    target = dataDir / fmt::format("{}.corrupt-{}-{}", kPrefsFileName, stamp, n);
  }

  if (std::rename(file.c_str(), target.c_str()) != 0) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  // The companions belong to the bytes just moved; left behind, SQLite would apply them to
  // the new store.
  for (const char* suffix : kCompanions) {
    const std::string from = file.string() + suffix;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(from, ec))) {
      const std::string to = target.string() + suffix;
      if (std::rename(from.c_str(), to.c_str()) != 0) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
      }
    }
  }
  return target;
}

}  // namespace sd::internal
