#pragma once
// The persistent integer store: every lasting value of the game (progress, cash, owned items,
// advert flags) as text keys with 32-bit signed values.
//
// Owns: the store file `prefs.sqlite3` in the data dir, an in-memory copy that serves every
// read, and a background thread that syncs the file to disk.
// Depends on: core (Log), SQLite, threads.
// In the frame: game code reads and writes from the main thread at any point of the frame; a
// changed write commits to the file before it returns (no fsync), an unchanged one and every
// read touch memory only. Disk syncs run on the store's own thread, within 2 s of a write,
// and on the calling thread in Sync (application pause and quit).
//
// Faults never stop the game: a file that is no readable store is renamed aside and the store
// starts empty; when the file cannot be written, values stay in memory and each later write
// tries again. Both are logged as errors.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sd {

namespace internal {
struct StoreOptions;
}

class Store {
 public:
  // Opens (creating if needed) the store in `dataDir`. Always returns a store.
  static std::unique_ptr<Store> Open(const std::filesystem::path& dataDir);
  static std::unique_ptr<Store> Open(const std::filesystem::path& dataDir,
                                     const internal::StoreOptions& options);
  ~Store();  // syncs, like SyncForExit
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // 0 for a key never written.
  int32_t GetInt(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  bool HasKey(std::string_view key) const;
  // Removes the key: it reads 0 and HasKey is false again, here and after a reopen. Removing
  // an absent key does nothing.
  void DeleteKey(std::string_view key);
  // Every key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, int32_t>> Entries() const;

  // Writes out anything a failed write left in memory and syncs the file to disk now.
  void Sync();
  // The same at quit: without readying the log for later writes, which would cost the close
  // three more syncs. A later write still reaches the disk (the destructor syncs it).
  void SyncForExit();
  void OnApplicationPause(bool paused);

  struct Impl;

 private:
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The game's way to the store the application opened. Main thread only.
class Prefs {
 public:
  // nullptr uninstalls. The store must outlive its installation.
  static void Install(Store* store);
  static Store* Installed();

  // Without an installed store reads give 0 and false, and writes are dropped with one
  // logged error.
  static int32_t GetInt(std::string_view key);
  static void SetInt(std::string_view key, int32_t value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
};

}  // namespace sd
