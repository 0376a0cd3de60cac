#pragma once
// Game data kept in asset files: a record type (registered with Registry::Record) written as a
// YAML map under content/assets ("data/time/night.yaml"). A field or an operation argument of
// type RecordAsset<T> names the file; it is read and checked with the registry when the scene
// is read (its own problems are reported at the file's lines), loaded once per content folder
// and path, and shared, read-only, by every user.
//
//   struct TimeSettings { static constexpr bool kReflectRecord = true; float Exposure = 1.3f; };
//   void SetTime(const RecordAsset<TimeSettings>& setting);   // arg: data/time/night.yaml

#include <map>
#include <memory>
#include <string>

#include "platform/reflect/assets.h"
#include "platform/reflect/registry.h"

namespace sd {

template <class T>
struct RecordAsset {
  std::string path;
  std::shared_ptr<const T> record;

  explicit operator bool() const { return record != nullptr; }
  const T& operator*() const { return *record; }
  const T* operator->() const { return record.get(); }
  friend bool operator==(const RecordAsset& a, const RecordAsset& b) { return a.path == b.path; }
};

namespace reflect::detail {
// Reads the record of type `type` from the asset file at `path` into `self`, reporting its
// problems at the file's own lines; false when the file is missing or has problems.
bool ReadRecordAsset(const std::string& path, std::type_index type, void* self,
                     const Registry& registry);
}  // namespace reflect::detail

namespace reflect {

template <RecordType T>
struct Codec<RecordAsset<T>> {
  static bool Read(const Value& v, RecordAsset<T>& out, Context& c) {
    std::string path;
    if (!detail::ReadAsset(v, path, c)) return false;
    if (path.empty()) {
      out = {};
      return true;
    }
    // Shared by content folder and path: a second scene naming the file reads it no more.
    static std::map<std::string, std::shared_ptr<const T>> loaded;
    const std::string key = Assets::contentDir() + "\n" + path;
    auto it = loaded.find(key);
    if (it == loaded.end()) {
      auto record = std::make_shared<T>();
      if (!detail::ReadRecordAsset(path, typeid(T), record.get(), c.registry())) record = nullptr;
      it = loaded.emplace(key, std::move(record)).first;
    }
    if (!it->second) {
      c.Problem(v.mark, "the data asset '" + path + "' has problems");
      return false;
    }
    if (!c.checking()) out = {path, it->second};
    return true;
  }
  static std::string Print(const RecordAsset<T>& v, const Registry&) {
    return v.path.empty() ? "none" : QuoteJson(v.path);
  }
};

}  // namespace reflect
}  // namespace sd
