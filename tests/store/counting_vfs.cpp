/*
 * Puts a thin layer between SQLite and its default VFS so that tests can see which thread touches
 * files. The constructor registers a copy of the default VFS whose xOpen is replaced. Open then
 * lets the real VFS open the file and hands SQLite a method table that counts and forwards. Counts
 * go to the instance in `current`, while g_base leads Open to the real VFS.
 */
#include "tests/store/counting_vfs.h"

namespace sd::test {
namespace {

// `base` must stay first: SQLite holds a sqlite3_file* to it, which the methods cast back to
// CountingFile.
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;  // right behind this struct, in the same allocation
};

// Counts on each call, so a forwarder that calls it twice adds 2.
sqlite3_file* Real(sqlite3_file* f) {
  if (CountingVfs::current) CountingVfs::current->CountOperation();
  return reinterpret_cast<CountingFile*>(f)->real;
}
sqlite3_vfs* g_base = nullptr;

int Close(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xRead(Real(f), p, n, o);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (CountingVfs::current) CountingVfs::current->CountSync();
  // Read directly, not through Real, because CountSync has already counted the operation.
  sqlite3_file* real = reinterpret_cast<CountingFile*>(f)->real;
  return real->pMethods->xSync(real, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

// Version 3 tells SQLite that the shared memory and fetch entries are present; the order must
// match sqlite3_io_methods.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  if (CountingVfs::current) CountingVfs::current->CountOperation();
  auto* file = reinterpret_cast<CountingFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = g_base->xOpen(g_base, name, file->real, flags, outFlags);
  // SQLite calls xClose even after a failed open if pMethods is set, so this mirrors what the real
  // file did.
  file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
  return rc;
}

}  // namespace

CountingVfs* CountingVfs::current = nullptr;

CountingVfs::CountingVfs() : base_(sqlite3_vfs_find(nullptr)), thread_(std::this_thread::get_id()) {
  g_base = base_;
  // The copy keeps the base's other functions, so of the VFS's own calls just xOpen is counted.
  vfs_ = *base_;
  vfs_.zName = "sd-counting";
  vfs_.pNext = nullptr;
  // SQLite allocates this many bytes per file: the wrapper, then the real file that Open places at
  // file + 1.
  vfs_.szOsFile = static_cast<int>(sizeof(CountingFile)) + base_->szOsFile;
  vfs_.xOpen = Open;
  current = this;
  sqlite3_vfs_register(&vfs_, 1);
}

// Connections opened through vfs_ must be closed first, since they keep a pointer to it.
CountingVfs::~CountingVfs() {
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(base_, 1);
  current = nullptr;
}

}  // namespace sd::test
