#include "platform/store/store.h"

#include "platform/core/log.h"
#include "platform/store/internal/prefs_file.h"
#include "platform/store/internal/sqlite.h"
#include "platform/store/internal/store_options.h"
#include "platform/store/internal/syncer.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace sd {
namespace {

namespace fs = std::filesystem;
using internal::FileState;

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

constexpr std::string_view kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr std::string_view kDelete = "DELETE FROM prefs WHERE key = ?1";

}  // namespace

struct Store::Impl {
  Impl(fs::path dir, const internal::StoreOptions& options)
      : dataDir(std::move(dir)),
        file(dataDir / internal::kPrefsFileName),
        onConnect(options.onConnect),
        syncer(file, options.syncDelay) {}

  // Opens the file for writing, setting a bad one aside. With `quiet` only a file set aside is
  // logged (the caller is inside a logged failure streak). Returns whether it is open.
  bool Connect(bool quiet);
  bool Adopt(internal::OpenedFile& opened);
  // Commits one key (the common case) in its own transaction.
  int WriteOne(std::string_view key, int32_t value);
  // Commits the key's value in memory, or its removal when memory no longer holds it.
  int WriteKey(std::string_view key);
  // Commits every key a failed write left behind, in one transaction.
  int WritePending();
  void Persist(std::string_view key);
  void ReportWriteFailure(std::string_view why);
  // Writes out what failed writes left and syncs; `closing` for the last one.
  void SyncAll(bool closing);

  const fs::path dataDir;
  const fs::path file;
  const std::function<void(sqlite3*)> onConnect;

  std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>> values;
  // Keys whose value in memory is newer than the file's (a write failed).
  std::unordered_set<std::string, KeyHash, std::equal_to<>> pending;
  bool failing = false;  // in a failure streak that was logged

  // Statements are declared after their connection so they finalize before it closes; the
  // syncer last, so its thread and connection are gone before the store's own close, which
  // then checkpoints and removes the log.
  internal::Database db;
  internal::Statement upsert;
  internal::Statement remove;
  internal::Statement begin;
  internal::Statement commit;
  internal::Syncer syncer;
};

bool Store::Impl::Connect(bool quiet) {
  internal::OpenedFile opened = internal::OpenPrefsFile(dataDir);
  if (opened.state == FileState::NotAStore) {
    std::string error;
    const auto aside = internal::MovePrefsFileAside(dataDir, &error);
    if (!aside) {
      if (!quiet) {
        Log::Error("store: {} is not a readable store ({}) and cannot be moved aside: {}",
                   file.string(), opened.problem, error);
      }
      return false;
    }
    Log::Error("store: {} is not a readable store ({}); moved it aside as {} and started empty",
               file.string(), opened.problem, aside->filename().string());
    opened = internal::OpenPrefsFile(dataDir);
  }
  if (opened.state != FileState::Ready) {
    if (!quiet) {
      Log::Error("store: cannot open {} for writing ({}); changes stay in memory", file.string(),
                 opened.problem);
    }
    return false;
  }
  return Adopt(opened);
}

bool Store::Impl::Adopt(internal::OpenedFile& opened) {
  internal::Statement up, rm, b, c;
  sqlite3* handle = opened.db.Get();
  if (up.Prepare(handle, kUpsert) != SQLITE_OK || rm.Prepare(handle, kDelete) != SQLITE_OK ||
      b.Prepare(handle, "BEGIN IMMEDIATE") != SQLITE_OK ||
      c.Prepare(handle, "COMMIT") != SQLITE_OK) {
    Log::Error("store: cannot prepare writes to {}: {}", file.string(), opened.db.ErrorText());
    return false;
  }
  for (const std::string& key : opened.skippedRows) {
    Log::Warning("store: ignoring the row for key \"{}\" in {}: not a 32-bit integer", key,
                 file.string());
  }
  // Keys the game has already seen keep their values; when this is a reconnect, the file may
  // hold keys it could not read at the start.
  for (auto& [key, value] : opened.entries) values.try_emplace(std::move(key), value);

  syncer.Reset(opened.logHeldCommits);
  upsert = std::move(up);
  remove = std::move(rm);
  begin = std::move(b);
  commit = std::move(c);
  db = std::move(opened.db);
  if (onConnect) onConnect(db.Get());
  return true;
}

int Store::Impl::WriteOne(std::string_view key, int32_t value) {
  upsert.BindText(1, key);
  upsert.BindInt(2, value);
  const int rc = upsert.Step();
  upsert.Rewind();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Store::Impl::WriteKey(std::string_view key) {
  const auto it = values.find(key);
  if (it != values.end()) return WriteOne(key, it->second);
  remove.BindText(1, key);
  const int rc = remove.Step();
  remove.Rewind();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Store::Impl::WritePending() {
  int rc = begin.Step();
  begin.Rewind();
  if (rc != SQLITE_DONE) return rc;
  for (const std::string& key : pending) {
    rc = WriteKey(key);
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) {
    rc = commit.Step();
    commit.Rewind();
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
  }
  if (rc != SQLITE_OK && !sqlite3_get_autocommit(db.Get())) db.Exec("ROLLBACK");
  return rc;
}

void Store::Impl::Persist(std::string_view key) {
  if (pending.empty() && db) {
    const int rc = WriteKey(key);
    if (rc == SQLITE_OK) {
      syncer.NoteCommit();
      return;
    }
    pending.emplace(key);
    ReportWriteFailure(db.ErrorText());
    return;
  }

  pending.emplace(key);
  if (!db && !Connect(failing)) {
    failing = true;  // Connect logged the cause unless the streak had already started
    return;
  }
  const int rc = WritePending();
  if (rc != SQLITE_OK) {
    ReportWriteFailure(db.ErrorText());
    return;
  }
  pending.clear();
  syncer.NoteCommit();
  if (failing) Log::Info("store: writes to {} work again", file.string());
  failing = false;
}

void Store::Impl::ReportWriteFailure(std::string_view why) {
  if (!failing) {
    Log::Error(
        "store: cannot write {} ({}); changes stay in memory and are written again with "
        "the next change",
        file.string(), why);
  }
  failing = true;
}

std::unique_ptr<Store> Store::Open(const fs::path& dataDir) {
  return Open(dataDir, internal::StoreOptions{});
}

std::unique_ptr<Store> Store::Open(const fs::path& dataDir, const internal::StoreOptions& options) {
  auto impl = std::make_unique<Impl>(dataDir, options);
  if (!impl->Connect(false)) {
    impl->failing = true;
    for (auto& [key, value] : internal::ReadPrefsReadOnly(dataDir)) {
      impl->values.try_emplace(std::move(key), value);
    }
  }
  return std::unique_ptr<Store>(new Store(std::move(impl)));
}

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() {
  impl_->SyncAll(/*closing=*/true);
}

int32_t Store::GetInt(std::string_view key) const {
  const auto it = impl_->values.find(key);
  return it == impl_->values.end() ? 0 : it->second;
}

bool Store::HasKey(std::string_view key) const {
  return impl_->values.contains(key);
}

void Store::SetInt(std::string_view key, int32_t value) {
  Impl& s = *impl_;
  auto it = s.values.find(key);
  if (it != s.values.end()) {
    // A failure streak makes every write a retry, even one of the same value.
    if (it->second == value && s.pending.empty()) return;
    it->second = value;
  } else {
    it = s.values.emplace(std::string(key), value).first;
  }
  s.Persist(it->first);
}

void Store::DeleteKey(std::string_view key) {
  Impl& s = *impl_;
  const auto it = s.values.find(key);
  if (it == s.values.end()) return;
  const std::string removed = it->first;
  s.values.erase(it);
  s.Persist(removed);
}

std::vector<std::pair<std::string, int32_t>> Store::Entries() const {
  std::vector<std::pair<std::string, int32_t>> out(impl_->values.begin(), impl_->values.end());
  std::sort(out.begin(), out.end());
  return out;
}

void Store::Sync() {
  impl_->SyncAll(/*closing=*/false);
}

void Store::SyncForExit() {
  impl_->SyncAll(/*closing=*/true);
}

void Store::Impl::SyncAll(bool closing) {
  if (!pending.empty()) {
    if (!db) Connect(true);
    if (db && WritePending() == SQLITE_OK) {
      pending.clear();
      if (failing) Log::Info("store: writes to {} work again", file.string());
      failing = false;
    }
  }
  if (db) syncer.SyncNow(/*rewind=*/!closing);
}

void Store::OnApplicationPause(bool paused) {
  if (paused) Sync();
}

}  // namespace sd
