#pragma once
// The asset cache: files under <content dir>/assets, named by their path below it
// ("animators/teacher.yaml"), loaded once per type and path and shared by every user.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/reflect/value.h"

namespace sd {

// Loaded assets are cached by type and path and shared; a failed
// load is cached too (as null), so a broken asset is reported once, not every frame.
class Assets {
 public:
  // The content folder (holding assets/); the source tree's content by default.
  static void SetContentDir(std::string dir);
  static const std::string& contentDir();
  // The file of an asset path.
  static std::string FilePath(std::string_view assetPath);
  static bool Exists(std::string_view assetPath);
  // Logs "FILE:LINE:COLUMN: message" for a problem in an asset (line 0: no position).
  static void ReportProblem(std::string_view assetPath, int line, int column,
                            std::string_view message);
  // Reads a YAML asset; a missing file or any problem of its text (syntax, limits, anchors,
  // duplicate keys) is reported and gives false.
  static bool LoadYaml(std::string_view assetPath, reflect::Value& out);
  // The same for an asset given as text (tests, generated assets), reported under assetPath.
  static bool ParseYaml(std::string_view text, std::string_view assetPath, reflect::Value& out);
  // Reports a problem at a value of a YAML asset.
  static void ReportProblem(std::string_view assetPath, const reflect::Value& at,
                            std::string_view message);

  // T provides `static std::shared_ptr<T> LoadAsset(const std::string& assetPath)` that
  // logs its own problems and returns null on failure.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view assetPath) {
    if (assetPath.empty()) return nullptr;
    std::shared_ptr<void>* slot = nullptr;
    if (Cached(typeid(T), assetPath, slot)) return std::static_pointer_cast<T>(*slot);
    std::shared_ptr<T> loaded = T::LoadAsset(std::string(assetPath));
    *slot = loaded;
    return loaded;
  }
  // Forgets every cached asset (tests; the app never needs it).
  static void UnloadAll();

  // A look into files of one kind deeper than their existence (a picture that does not
  // decode), for the content check: `why` gives what is wrong with the file, empty when it is
  // sound. Modules that read a kind register its validator by the file name's ending.
  using Validator = std::function<std::string(const std::string& file)>;
  static void SetValidator(std::string ending, std::string kind, Validator why);
  // Off by default: a run leaves the look to the code that reads the file anyway.
  static void SetValidating(bool on);
  // "<kind> '<path>' could not be read: <why>", or empty when the asset is sound, validating is
  // off or its kind has no validator. Each path is looked into once.
  static std::string Validate(std::string_view assetPath);

 private:
  // True when present; otherwise `slot` is where the new entry goes.
  static bool Cached(std::type_index type, std::string_view path, std::shared_ptr<void>*& slot);
};

}  // namespace sd
