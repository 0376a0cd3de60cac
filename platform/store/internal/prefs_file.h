#pragma once
// Opening, checking and setting aside the store's SQLite file. Nothing here logs: callers
// decide what a problem is worth, so retries can stay quiet.

#include "platform/store/internal/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sd::internal {

inline constexpr const char* kPrefsFileName = "prefs.sqlite3";
inline constexpr const char* kCreatePrefsTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID";

using PrefsEntries = std::vector<std::pair<std::string, int32_t>>;

enum class FileState {
  Ready,        // open for writing, checked, loaded
  NotAStore,    // the bytes are not a store of ours; set it aside and start again
  Unavailable,  // cannot be opened for writing now (permissions, disk, locks); may pass
};

struct OpenedFile {
  FileState state = FileState::Unavailable;
  std::string problem;  // why, when not Ready
  Database db;
  PrefsEntries entries;
  std::vector<std::string> skippedRows;  // rows whose key or value is not ours to read
  bool logHeldCommits = true;            // the log may hold commits not yet synced to the disk
};

// Creates the data dir if needed, opens or creates the file, checks it is a store (schema and
// integrity), switches to WAL and loads every row.
OpenedFile OpenPrefsFile(const std::filesystem::path& dataDir);

// Commits a write that changes nothing. When the WAL is empty or fully checkpointed, the next
// commit rewinds it and fsyncs its header; this makes the caller's thread be the one that
// pays for it, instead of the game's next write. Returns the SQLite result code.
int RewindLog(Database& db);

// Best-effort read of a store that cannot be opened for writing; empty on any failure.
PrefsEntries ReadPrefsReadOnly(const std::filesystem::path& dataDir);

// Renames the file (and its -wal, -shm and -journal companions) to
// `prefs.sqlite3.corrupt-YYYYMMDD-HHMMSS[-N]`, never replacing an existing file. Returns the new
// name of the main file, or nothing with `error` filled.
std::optional<std::filesystem::path> MovePrefsFileAside(const std::filesystem::path& dataDir,
                                                        std::string* error);

}  // namespace sd::internal
