// Content's description cache: compact descriptions in a folder outside the content, each
// taken only while everything it was made from is unchanged.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/reflect/content.h"
#include "platform/reflect/internal/compact.h"
#include "platform/reflect/yaml.h"

namespace sd::reflect {

namespace fs = std::filesystem;

namespace {

// The suffix goes after the whole name, so "a/b.yaml" is kept at dir/a/b.yaml.compact. Subfolders
// carry over, which is why ToCache creates the entry's parent folder.
fs::path EntryOf(const fs::path& dir, const std::string& file) {
  return dir / (file + ".compact");
}

// Keeps first-seen order. ToCache puts the file itself in first, and FromCache depends on finding
// it at index 0.
template <class T>
void AddOnce(std::vector<T>& to, const T& item) {
  if (std::find(to.begin(), to.end(), item) == to.end()) to.push_back(item);
}

}  // namespace

// An empty folder turns off both taking and writing. With take false, entries are still written
// but not taken.
void Content::SetDescriptionCache(fs::path dir, bool take) {
  cacheDir_ = std::move(dir);
  takeFromCache_ = take;
}

// Zero means the asset can't be stamped, and 1 marks one held in memory. A file on disk is judged
// by size and modification time without reading it; the | 2 keeps its stamp off both reserved
// values, as a hash of 0 becomes 2 and a hash of 1 becomes 3.
uint64_t Content::AssetStamp(const std::string& path) const {
  if (memoryAssets_.count(path)) return 1;
  if (dir_.empty()) return 0;
  std::error_code ec;
  const fs::path file = dir_ / "assets" / path;
  const auto size = fs::file_size(file, ec);
  if (ec) return 0;
  const auto time = fs::last_write_time(file, ec).time_since_epoch().count();
  if (ec) return 0;
  const uint64_t parts[2] = {uint64_t(size), uint64_t(time)};
  return internal::HashBytes({reinterpret_cast<const char*>(parts), sizeof parts}) | 2;
}

std::shared_ptr<const Description> Content::FromCache(const std::string& file,
                                                      std::string_view text) {
  if (cacheDir_.empty() || !takeFromCache_) return nullptr;
  const fs::path entry = EntryOf(cacheDir_, file);
  std::error_code ec;
  const auto size = fs::file_size(entry, ec);
  // Checked before the buffer below is allocated, so an oversized entry costs no memory.
  if (ec || size > 4 * kMaxFileBytes) return nullptr;
  std::ifstream in(entry, std::ios::binary);
  std::string bytes(size_t(size), '\0');
  if (!in.read(bytes.data(), std::streamsize(bytes.size()))) return nullptr;
  internal::CompactKey key;
  std::string_view body;
  if (!internal::OpenCompact(bytes, key, body)) return nullptr;
  if (!registryFingerprint_) registryFingerprint_ = internal::RegistryFingerprint(registry_);
  // The caller already has this file's text, so it is hashed directly; the loop below has to read
  // the other files again.
  if (key.registry != registryFingerprint_ || key.files.empty() || key.files[0].first != file ||
      key.files[0].second != internal::HashBytes(text))
    return nullptr;
  for (size_t i = 1; i < key.files.size(); ++i) {
    std::string used;
    if (!ReadText(key.files[i].first, used) || internal::HashBytes(used) != key.files[i].second)
      return nullptr;
  }
  // A zero stamp is refused even when it matches: an asset missing both then and now would
  // otherwise compare equal.
  for (const auto& [asset, stamp] : key.assets)
    if (AssetStamp(asset) != stamp || !stamp) return nullptr;
  auto description = internal::ReadCompact(body, registry_);
  if (!description || description->file() != file) return nullptr;
  // Kept so that ToCache can copy these sources for a later description that uses this one as a
  // template.
  sources_[file] = {std::move(key.files), std::move(key.assets)};
  ++cacheTakes_;
  return description;
}

void Content::ToCache(const Description& description, std::string_view text,
                      std::vector<std::string> assets) {
  if (cacheDir_.empty()) return;
  // What the file was made from: itself, and what its templates were made from.
  Sources sources;
  sources.files.emplace_back(description.file(), internal::HashBytes(text));
  for (std::string& a : assets) AddOnce(sources.assets, {a, AssetStamp(a)});
  for (const auto& used : description.data().templates) {
    auto it = sources_.find(used->file());
    if (it == sources_.end()) return;  // read before the cache was set: its sources are unknown
    for (const auto& f : it->second.files) AddOnce(sources.files, f);
    for (const auto& a : it->second.assets) AddOnce(sources.assets, a);
  }
  const std::string file = description.file();
  // Recorded even for a description with problems, and copied because the lists are moved into the
  // key below.
  sources_[file] = sources;
  if (!description.ok()) return;
  if (!registryFingerprint_) registryFingerprint_ = internal::RegistryFingerprint(registry_);
  const std::string bytes = internal::WriteCompact(
      description, {registryFingerprint_, std::move(sources.files), std::move(sources.assets)},
      registry_);
  if (bytes.empty()) return;
  // Written beside and renamed over, so a reader never sees half an entry.
  const fs::path entry = EntryOf(cacheDir_, file);
  // The process id keeps two processes from writing to the same partial file.
  const fs::path partial = entry.string() + ".partial" + std::to_string(getpid());
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  {
    // The inner block closes the stream before the rename. The flush brings out write errors while
    // the partial file can still be dropped.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) {
      fs::remove(partial, ec);
      return;
    }
  }
  fs::rename(partial, entry, ec);
  if (ec) {
    fs::remove(partial, ec);
    return;
  }
  ++cacheWrites_;
}

}  // namespace sd::reflect
