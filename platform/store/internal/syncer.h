#pragma once
// The store's background syncer: a thread with its own connection that checkpoints the WAL
// into the main file (fsyncing both) a short delay after a commit, so commits on the game's
// thread never wait for the disk.

#include "platform/store/internal/sqlite.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace sd::internal {

class Syncer {
 public:
  Syncer(std::filesystem::path file, std::chrono::milliseconds delay);
  ~Syncer();  // stops the thread; call SyncNow first for a final sync
  Syncer(const Syncer&) = delete;
  Syncer& operator=(const Syncer&) = delete;

  // After each commit. Cheap when a sync is already scheduled.
  void NoteCommit() {
    unsynced_.store(true, std::memory_order_release);
    if (!scheduled_.exchange(true, std::memory_order_acq_rel)) Schedule();
  }
  // Checkpoints and fsyncs on the calling thread now. Returns false when that failed. The
  // last sync before the store closes passes `rewind` false: no commit follows to profit from
  // a rewound log, and the rewind's own commit would make the close checkpoint again.
  bool SyncNow(bool rewind = true);
  // Forgets the connection (the file behind it was replaced). Until a sync, the new file's log
  // counts as holding commits, unless `logHeldCommits` is false.
  void Reset(bool logHeldCommits = true);

 private:
  void Schedule();
  void Run();
  bool SyncLocked(bool rewind);  // needs dbMutex_
  bool SyncLog(bool rewind);     // needs dbMutex_; checkpoints whatever the log holds

  const std::filesystem::path file_;
  const std::chrono::milliseconds delay_;

  std::atomic<bool> scheduled_{false};
  // Commits since the last sync; without any, a sync (on pause, quit, or a second one in a
  // row) has nothing to make durable and skips its fsyncs.
  std::atomic<bool> unsynced_{true};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point due_;  // needs wakeMutex_
  bool stop_ = false;                          // needs wakeMutex_

  std::mutex dbMutex_;  // the connection is used by the thread and by SyncNow
  Database db_;
  bool failing_ = false;  // a failure was logged; the next success ends the streak

  std::thread thread_;
};

}  // namespace sd::internal
