#pragma once
// A SQLite VFS over the default one that counts file operations and fsyncs, split by whether
// they ran on the thread that installed it. While installed it is the default, so the store
// uses it.

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace sd::test {

class CountingVfs {
 public:
  CountingVfs();   // installs, counting from the calling thread
  ~CountingVfs();  // restores the previous default
  CountingVfs(const CountingVfs&) = delete;
  CountingVfs& operator=(const CountingVfs&) = delete;

  int SyncsOnInstallingThread() const { return syncsHere_.load(); }
  int SyncsOnOtherThreads() const { return syncsElsewhere_.load(); }
  // Any call on an open file (read, write, lock, shared memory, ...) or the VFS itself.
  int OperationsOnInstallingThread() const { return operationsHere_.load(); }
  void ResetCounts() {
    syncsHere_ = 0;
    syncsElsewhere_ = 0;
    operationsHere_ = 0;
  }

  // For the file methods.
  static CountingVfs* current;
  void CountOperation() {
    if (std::this_thread::get_id() == thread_) ++operationsHere_;
  }
  void CountSync() {
    CountOperation();
    (std::this_thread::get_id() == thread_ ? syncsHere_ : syncsElsewhere_)++;
  }

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* base_ = nullptr;
  std::thread::id thread_;
  std::atomic<int> syncsHere_{0};
  std::atomic<int> syncsElsewhere_{0};
  std::atomic<int> operationsHere_{0};
};

}  // namespace sd::test
