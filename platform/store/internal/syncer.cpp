#include "platform/store/internal/syncer.h"

#include "platform/core/log.h"
#include "platform/store/internal/prefs_file.h"

namespace sd::internal {

Syncer::Syncer(std::filesystem::path file, std::chrono::milliseconds delay)
    : file_(std::move(file)), delay_(delay) {
  thread_ = std::thread([this] { Run(); });
}

Syncer::~Syncer() {
  {
    std::lock_guard lock(wakeMutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Syncer::Schedule() {
  {
    std::lock_guard lock(wakeMutex_);
    due_ = std::chrono::steady_clock::now() + delay_;
  }
  wake_.notify_one();
}

bool Syncer::SyncNow(bool rewind) {
  std::lock_guard lock(dbMutex_);
  return SyncLocked(rewind);
}

void Syncer::Reset(bool logHeldCommits) {
  std::lock_guard lock(dbMutex_);
  db_.Close();
  unsynced_.store(logHeldCommits, std::memory_order_release);
}

void Syncer::Run() {
  std::unique_lock lock(wakeMutex_);
  while (!stop_) {
    if (!scheduled_.load(std::memory_order_acquire)) {
      wake_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < due_) {
      wake_.wait_until(lock, due_);
      continue;
    }
    // Cleared before the checkpoint: a commit that finds the flag cleared schedules another
    // sync, and one that still found it set finished before this checkpoint starts.
    scheduled_.store(false, std::memory_order_release);
    lock.unlock();
    const bool synced = SyncNow();
    lock.lock();
    if (!synced && !scheduled_.exchange(true, std::memory_order_acq_rel)) {
      due_ = std::chrono::steady_clock::now() + delay_;
    }
  }
}

bool Syncer::SyncLocked(bool rewind) {
  // Cleared before the checkpoint, like `scheduled_`: a commit after this point sets it again.
  if (!unsynced_.exchange(false, std::memory_order_acq_rel)) return true;
  const bool synced = SyncLog(rewind);
  if (!synced) unsynced_.store(true, std::memory_order_release);
  return synced;
}

bool Syncer::SyncLog(bool rewind) {
  if (!db_) {
    std::string error;
    db_ = Database::Open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, &error);
    if (db_) {
      sqlite3_busy_timeout(db_.Get(), 1000);
      // Never the last connection to close in normal use, but if it is, it must not
      // checkpoint behind the store's back.
      sqlite3_db_config(db_.Get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      if (db_.Exec("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0") != SQLITE_OK) {
        error = db_.ErrorText();
        db_.Close();
      }
    }
    if (!db_) {
      if (!failing_) Log::Error("store: cannot sync {} to disk: {}", file_.string(), error);
      failing_ = true;
      return false;
    }
  }

  // A passive checkpoint never takes the writer lock, so the game's commits go on meanwhile.
  // With synchronous=NORMAL it fsyncs the log before copying it and the main file after.
  int logFrames = 0;
  int copiedFrames = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_.Get(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                     &copiedFrames);
  if (rewind && rc == SQLITE_OK && logFrames > 0 && logFrames == copiedFrames) {
    // The log is fully copied, so the next commit would rewind it and fsync on the game's
    // thread; rewind it here instead.
    rc = RewindLog(db_);
  }
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
    if (!failing_) Log::Error("store: cannot sync {} to disk: {}", file_.string(), db_.ErrorText());
    failing_ = true;
    return false;
  }
  if ((rc & 0xff) == SQLITE_BUSY) return false;  // someone else holds the log; try again later
  failing_ = false;
  return true;
}

}  // namespace sd::internal
