#pragma once
// Part of the reflect facade (include platform/reflect/reflect.h). Scene and template files:
// the reader turns a file into a checked Description (cached per file), the Instantiator builds
// objects from one, and Content serves both to the engine as its scene and template source.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd::reflect {

// One problem of a content file; `file` is relative to the content folder
// ("scenes/Home.yaml"), line and column are 1-based (0 when the problem has no position).
struct Problem {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
  // "scenes/Home.yaml:12:7: unknown field 'Cahs' of Activity" ("file: message" without position)
  std::string ToString() const;
  friend bool operator==(const Problem&, const Problem&) = default;
};

// A scene or template file read and checked against the registry: every object, component and
// value it describes, with template instances expanded. Internals: internal/description.h.
class Description {
 public:
  enum class Kind { Scene, Template };
  struct Data;
  explicit Description(std::unique_ptr<Data> data);
  ~Description();
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  Kind kind() const;
  const std::string& name() const;
  const std::string& file() const;
  // No problems in this file nor in the templates it uses.
  bool ok() const;
  // This file's problems in file order, then those of the templates it uses (each file once).
  std::vector<Problem> problems() const;
  size_t objectCount() const;
  const Data& data() const { return *data_; }

 private:
  std::unique_ptr<Data> data_;
};

// Builds the objects of a checked description into `scene` (which should be staged, so that no
// callback runs before every object and value is in place), under `parent` when one is given.
// Objects are created first, then every value is applied, so references may point anywhere in
// the description. Step() does a bounded amount of work, for loads spread over frames.
class Instantiator {
 public:
  Instantiator(const Registry& registry, std::shared_ptr<const Description> description,
               Scene& scene, SceneObject* parent = nullptr);
  ~Instantiator();
  // Creates or fills up to `budget` objects; true when finished.
  bool Step(size_t budget);
  void Finish() { Step(SIZE_MAX); }
  float progress() const;
  // The root objects built (for a template: one).
  const std::vector<SceneObject*>& roots() const { return roots_; }

 private:
  const Registry& registry_;
  std::shared_ptr<const Description> description_;
  Scene& scene_;
  SceneObject* parent_;
  std::vector<SceneObject*> objects_;
  std::vector<SceneObject*> roots_;
  size_t created_ = 0;
  size_t filled_ = 0;
};

// The content folder: content/scenes.yaml (scene names in build order), scenes/<Name>.yaml,
// templates/<Name>.yaml and assets/. Files may also be given in memory (tests, tools); those
// take precedence over the folder.
class Content final : public SceneSource, public TemplateSource {
 public:
  // Reads scenes.yaml from `dir` at once (its problems are reported by CheckAll).
  Content(const Registry& registry, std::filesystem::path dir);
  // No folder: every file is given in memory.
  explicit Content(const Registry& registry);
  ~Content() override;

  // In-memory files. A scene added this way is appended to the scene list when not in it yet.
  // Adding a file drops every cached description.
  void AddScene(std::string name, std::string yaml);
  void AddTemplate(std::string name, std::string yaml);
  void AddAsset(std::string path);
  // How many objects a scene load builds per frame (at least 1).
  void SetObjectsPerStep(size_t objects);
  void ClearCache();
  // A folder for compact descriptions ("" for none). A file read from YAML without problems is
  // written there; a later read takes it instead of the YAML while the file, the templates it
  // uses, the assets it names and the registry are what they were. Anything else is ignored
  // and written anew. With `take` false entries are only written (a check reads everything).
  void SetDescriptionCache(std::filesystem::path dir, bool take = true);
  // Descriptions written to and taken from that folder so far.
  size_t descriptionsWritten() const { return cacheWrites_; }
  size_t descriptionsTaken() const { return cacheTakes_; }

  const std::vector<std::string>& sceneNames() const { return sceneNames_; }
  const std::filesystem::path& dir() const { return dir_; }
  bool SceneExists(std::string_view name) const;
  bool TemplateExists(std::string_view name) const;
  bool AssetExists(std::string_view path) const;

  // Reads and checks a file, or returns its cached description. A missing file gives a
  // description with that problem.
  std::shared_ptr<const Description> ReadScene(std::string_view name);
  std::shared_ptr<const Description> ReadTemplate(std::string_view name);
  // Reads every listed scene, every scene and template file and the scene list; returns every
  // problem, file by file (scenes.yaml, scenes by name, templates by name).
  std::vector<Problem> CheckAll();

  // SceneSource: a job reads (or takes the cached description), then builds a bounded number
  // of objects per Step. A scene with problems logs each and builds nothing.
  int BuildIndex(std::string_view name) const override;
  std::string NameOf(int buildIndex) const override;
  std::unique_ptr<SceneJob> Begin(std::string_view name) override;
  // TemplateSource: the template's root, built staged into `scene`; nullptr (logged) when it is
  // missing or has problems.
  SceneObject* Build(std::string_view name, Scene& scene) override;
  bool Exists(std::string_view name) const override { return TemplateExists(name); }

  const Registry& registry() const { return registry_; }

 private:
  friend class Reader;
  std::shared_ptr<const Description> Read(Description::Kind kind, std::string_view name);
  bool ReadText(const std::string& file, std::string& text) const;
  void ReadSceneList();
  // The description cache (description_cache.cpp).
  struct Sources {
    std::vector<std::pair<std::string, uint64_t>> files;   // the file first, then its templates
    std::vector<std::pair<std::string, uint64_t>> assets;  // path -> AssetStamp
  };
  // Changes when the asset's file does (its size and time); 0 when it is missing.
  uint64_t AssetStamp(const std::string& path) const;
  std::shared_ptr<const Description> FromCache(const std::string& file, std::string_view text);
  void ToCache(const Description& description, std::string_view text,
               std::vector<std::string> assets);

  const Registry& registry_;
  std::filesystem::path dir_;  // empty: memory only
  size_t objectsPerStep_ = 1000;
  std::vector<std::string> sceneNames_;
  std::vector<Mark> sceneMarks_;  // where scenes.yaml lists each (in-memory scenes have none)
  std::map<std::string, int, std::less<>> sceneIndex_;  // name -> build index
  std::vector<Problem> listProblems_;
  std::map<std::string, std::string, std::less<>> memoryFiles_;  // "scenes/X.yaml" -> text
  std::map<std::string, bool, std::less<>> memoryAssets_;
  mutable std::unordered_map<std::string, bool> assetCache_;
  std::map<std::string, std::shared_ptr<const Description>, std::less<>> cache_;
  std::vector<std::string> reading_;  // templates being read, to catch self-inclusion
  std::filesystem::path cacheDir_;
  bool takeFromCache_ = true;
  uint64_t registryFingerprint_ = 0;                     // taken when the cache is first used
  std::map<std::string, Sources, std::less<>> sources_;  // by file, for the files that use it
  std::vector<std::string>* foundAssets_ = nullptr;      // assets looked up by the current read
  size_t cacheWrites_ = 0;
  size_t cacheTakes_ = 0;
};

}  // namespace sd::reflect
