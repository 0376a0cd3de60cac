/*
 * Finds scene and template files by name, in memory first and then on disk, and turns them into
 * shared, cached Descriptions from which scenes and template instances are built. Both kinds of
 * file pass through Content::Read, which tries the in-process cache, then the description cache,
 * then a full read of the YAML. Problems are stored in the Description rather than thrown, so
 * callers must test ok() before they instantiate. Scenes are built in steps by a job, templates in
 * one go by Build. The job refers back to its Content, which must outlive it.
 */
#include "platform/reflect/content.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

#include "platform/reflect/internal/description.h"
#include "platform/reflect/internal/yaml_text.h"

namespace sd::reflect {

namespace fs = std::filesystem;
using Kind = Description::Kind;

std::string Problem::ToString() const {
  if (line <= 0) return fmt::format("{}: {}", file, message);
  return fmt::format("{}:{}:{}: {}", file, line, column, message);
}

// ---- Description ----

Description::Description(std::unique_ptr<Data> data) : data_(std::move(data)) {}
// Defaulted here, where description.h has completed Data; in the header the unique_ptr could not
// delete it.
Description::~Description() = default;
Description::Kind Description::kind() const {
  return data_->kind;
}
const std::string& Description::name() const {
  return data_->name;
}
const std::string& Description::file() const {
  return data_->file;
}
size_t Description::objectCount() const {
  return data_->objects.size();
}

// Asks the templates recursively and without a seen set, unlike problems(), so it relies on
// templates never including themselves.
bool Description::ok() const {
  if (!data_->problems.empty()) return false;
  for (auto& t : data_->templates)
    if (!t->ok()) return false;
  return true;
}

std::vector<Problem> Description::problems() const {
  std::vector<Problem> out;
  // Files are told apart by the address of their Data, which works because the cache hands out one
  // Description per file. If A uses B and C, and both use D, the order is A, B, D, C.
  std::set<const Data*> seen;
  auto collect = [&](auto& self, const Description& d) -> void {
    if (!seen.insert(d.data_.get()).second) return;
    out.insert(out.end(), d.data_->problems.begin(), d.data_->problems.end());
    for (auto& t : d.data_->templates) self(self, *t);
  };
  collect(collect, *this);
  return out;
}

// ---- the scene job ----

namespace {

class ContentSceneJob final : public SceneJob {
 public:
  ContentSceneJob(Content& content, std::string name, size_t perStep)
      : content_(content), name_(std::move(name)), perStep_(perStep) {}

  // The first call reads the whole file, however large, and then starts building in the same call;
  // only the building is bounded by perStep_. The Instantiator keeps the scene from that first
  // call, so later calls must pass the same one.
  bool Step(Scene& scene) override {
    if (!description_) {
      description_ = content_.ReadScene(name_);
      if (!description_->ok()) {
        for (const Problem& p : description_->problems()) Log::Error(p.ToString());
        // A failed read ends the job: true means finished and ok() tells the failure. No
        // Instantiator exists then, so Step must not be called again.
        ok_ = false;
        return true;
      }
      instantiator_ = std::make_unique<Instantiator>(content_.registry(), description_, scene);
    }
    return instantiator_->Step(perStep_);
  }
  // Stays at 0 until the description is read, and also after a failed read.
  float progress() const override { return instantiator_ ? instantiator_->progress() : 0.0f; }
  bool ok() const override { return ok_; }

 private:
  Content& content_;
  std::string name_;
  size_t perStep_;
  std::shared_ptr<const Description> description_;
  std::unique_ptr<Instantiator> instantiator_;
  bool ok_ = true;
};

// Scene "Home" gives "scenes/Home.yaml". This string is the path below the content folder and also
// the key of memoryFiles_ and cache_; CheckAll cuts the name back out of it, so the two must
// change together.
std::string FileOf(Kind kind, std::string_view name) {
  return fmt::format("{}/{}.yaml", kind == Kind::Scene ? "scenes" : "templates", name);
}

}  // namespace

// ---- Content ----

Content::Content(const Registry& registry, fs::path dir)
    : registry_(registry), dir_(std::move(dir)) {
  ReadSceneList();
}

Content::Content(const Registry& registry) : registry_(registry) {}

Content::~Content() = default;

void Content::AddScene(std::string name, std::string yaml) {
  // The index is the list's size before the push, so it matches the position. A scene already
  // listed keeps its index and only its text is replaced. No mark is added, so sceneNames_ can be
  // longer than sceneMarks_.
  if (sceneIndex_.emplace(name, int(sceneNames_.size())).second) sceneNames_.push_back(name);
  memoryFiles_[FileOf(Kind::Scene, name)] = std::move(yaml);
  ClearCache();
}

void Content::AddTemplate(std::string name, std::string yaml) {
  memoryFiles_[FileOf(Kind::Template, name)] = std::move(yaml);
  // Other cached descriptions may have this template expanded inside them, so dropping just its
  // own entry would leave them stale.
  ClearCache();
}

void Content::AddAsset(std::string path) {
  memoryAssets_[std::move(path)] = true;
}

void Content::SetObjectsPerStep(size_t objects) {
  // A budget of 0 would build nothing per step, and a load would never finish. Jobs already begun
  // keep the number they were given.
  objectsPerStep_ = std::max<size_t>(objects, 1);
}

void Content::ClearCache() {
  // Descriptions already handed out live on through their shared_ptr, so a running job is not
  // disturbed. The remembered asset lookups stay.
  cache_.clear();
}

bool Content::ReadText(const std::string& file, std::string& text) const {
  if (auto it = memoryFiles_.find(file); it != memoryFiles_.end()) {
    text = it->second;
    return true;
  }
  // An empty dir_ means memory only; without this test the path would be taken relative to the
  // working directory.
  if (dir_.empty()) return false;
  // A folder opens like an empty file; it is not one.
  std::error_code ec;
  if (!fs::is_regular_file(dir_ / file, ec)) return false;
  // Opened at the end so that tellg gives the size, and in binary so that this size matches the
  // bytes read.
  std::ifstream in(dir_ / file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // One byte past the limit is enough for the reader to report the size.
  const std::streamoff size = in.tellg();
  in.seekg(0);
  text.resize(size < 0 ? internal::kMaxFileBytes + 1
                       : std::min(size_t(size), internal::kMaxFileBytes + 1));
  in.read(text.data(), std::streamsize(text.size()));
  // Cuts the buffer to what was really read, which matters when the size was unknown or the file
  // shrank meanwhile.
  text.resize(size_t(in.gcount()));
  return true;
}

static bool FileExists(const fs::path& dir, const std::string& file) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(dir / file, ec);
}

// A folder where a content file is expected: reported as such rather than as missing.
static bool IsFolder(const fs::path& dir, const std::string& file) {
  std::error_code ec;
  return !dir.empty() && fs::is_directory(dir / file, ec);
}
static const char* const kFolder = "a folder, where a file is expected";

bool Content::SceneExists(std::string_view name) const {
  if (!internal::ValidFileName(name)) return false;
  const std::string file = FileOf(Kind::Scene, name);
  return memoryFiles_.count(file) || FileExists(dir_, file);
}

bool Content::TemplateExists(std::string_view name) const {
  if (!internal::ValidFileName(name)) return false;
  const std::string file = FileOf(Kind::Template, name);
  return memoryFiles_.count(file) || FileExists(dir_, file);
}

bool Content::AssetExists(std::string_view path) const {
  // Noted before the lookup, so missing assets are recorded too: a description also depends on an
  // asset being absent. The pointer is null outside a read.
  if (foundAssets_) foundAssets_->emplace_back(path);
  // Memory comes before assetCache_, so an asset added later is found even if an earlier disk
  // lookup had stored false.
  if (memoryAssets_.count(path)) return true;
  if (dir_.empty()) return false;
  const std::string key(path);
  if (auto it = assetCache_.find(key); it != assetCache_.end()) return it->second;
  const bool exists = FileExists(dir_, "assets/" + key);
  assetCache_[key] = exists;
  return exists;
}

void Content::ReadSceneList() {
  const std::string file = "scenes.yaml";
  std::string text;
  if (!ReadText(file, text)) {
    listProblems_.push_back({file, 0, 0, IsFolder(dir_, file) ? kFolder : "missing file"});
    return;
  }
  Value root;
  std::vector<internal::TextProblem> problems;
  const bool parsed = internal::ParseYaml(text, root, problems);
  for (auto& p : problems)
    listProblems_.push_back({file, p.mark.line, p.mark.column, std::move(p.message)});
  // An empty file counts as an empty list, not as a problem.
  if (!parsed || root.isNull()) return;
  if (!root.isList()) {
    listProblems_.push_back({file, root.mark.line, root.mark.column,
                             "expected the list of scene names in build order"});
    return;
  }
  for (const Value& v : root.list) {
    if (!v.isScalar() || !internal::ValidFileName(v.scalar)) {
      listProblems_.push_back({file, v.mark.line, v.mark.column, "expected a scene name"});
      continue;
    }
    // Build indices count accepted names, not lines: Home, Home, Shop gives Home 0 and Shop 1,
    // with the second Home reported.
    if (!sceneIndex_.emplace(v.scalar, int(sceneNames_.size())).second) {
      listProblems_.push_back(
          {file, v.mark.line, v.mark.column, fmt::format("scene '{}' is listed twice", v.scalar)});
      continue;
    }
    sceneNames_.push_back(v.scalar);
    // Pushed together with the name, so both vectors share their index for the scenes read from
    // the file.
    sceneMarks_.push_back(v.mark);
  }
}

std::shared_ptr<const Description> Content::ReadScene(std::string_view name) {
  return Read(Kind::Scene, name);
}

std::shared_ptr<const Description> Content::ReadTemplate(std::string_view name) {
  return Read(Kind::Template, name);
}

// Failures are cached as well: a missing file stays missing for later reads until ClearCache, even
// if it has appeared on disk since.
std::shared_ptr<const Description> Content::Read(Kind kind, std::string_view name) {
  const std::string file = FileOf(kind, name);
  if (auto it = cache_.find(file); it != cache_.end()) return it->second;
  auto data = std::make_unique<Description::Data>();
  data->kind = kind;
  data->name = std::string(name);
  data->file = file;
  std::string text;
  if (!internal::ValidFileName(name) || !ReadText(file, text)) {
    data->problems.push_back({file, 0, 0, IsFolder(dir_, file) ? kFolder : "missing file"});
  } else if (auto cached = FromCache(file, text)) {
    cache_[file] = cached;
    return cached;
  } else {
    std::vector<std::string> found;
    // Reading a file can read its templates through this same method. Each level therefore
    // collects assets in its own list and puts the outer one back afterwards.
    std::vector<std::string>* outer = std::exchange(foundAssets_, &found);
    // The description enters cache_ only after the read, so a template that includes itself would
    // not be found there; reading_ is what makes the loop visible. Scenes are left out, as they
    // cannot be used as templates.
    if (kind == Kind::Template) reading_.push_back(data->name);
    internal::ReadDescription(*this, *data, text);
    if (kind == Kind::Template) reading_.pop_back();
    foundAssets_ = outer;
    auto description = std::make_shared<const Description>(std::move(data));
    cache_[file] = description;
    ToCache(*description, text, std::move(found));
    return description;
  }
  auto description = std::make_shared<const Description>(std::move(data));
  cache_[file] = description;
  return description;
}

// Looks at one folder level only and returns names without extension, in whatever order the file
// system gives; the caller's set sorts them.
static std::vector<std::string> FilesIn(const fs::path& dir, const std::string& sub) {
  std::vector<std::string> names;
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir / sub, ec)) return names;
  for (const auto& entry : fs::directory_iterator(dir / sub, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".yaml")
      names.push_back(entry.path().stem().string());
  return names;
}

std::vector<Problem> Content::CheckAll() {
  std::vector<Problem> out = listProblems_;
  // Scenes added in memory have no mark and sit behind the listed ones, so the second bound leaves
  // them out.
  for (size_t i = 0; i < sceneNames_.size() && i < sceneMarks_.size(); ++i)
    if (!SceneExists(sceneNames_[i])) {
      const std::string file = FileOf(Kind::Scene, sceneNames_[i]);
      out.push_back({"scenes.yaml", sceneMarks_[i].line, sceneMarks_[i].column,
                     IsFolder(dir_, file) ? fmt::format("'{}' is {}", file, kFolder)
                                          : fmt::format("missing scene file '{}'", file)});
    }
  for (Kind kind : {Kind::Scene, Kind::Template}) {
    const std::string sub = kind == Kind::Scene ? "scenes" : "templates";
    std::set<std::string> names;
    for (auto& n : FilesIn(dir_, sub)) names.insert(n);
    // The 6 is the slash plus ".yaml": "scenes/Home.yaml" has 16 characters, and 16 - 6 - 6 leaves
    // the 4 of "Home".
    for (auto& [file, text] : memoryFiles_)
      if (file.starts_with(sub + "/"))
        names.insert(file.substr(sub.size() + 1, file.size() - sub.size() - 6));
    for (const std::string& n : names) {
      auto d = Read(kind, n);
      // Takes the file's own problems instead of problems(), because templates get their own round
      // and would otherwise be reported again for each user.
      const auto& own = d->data().problems;
      out.insert(out.end(), own.begin(), own.end());
    }
  }
  return out;
}

// Gives -1 for an unknown name, which NameOf in turn answers with an empty string.
int Content::BuildIndex(std::string_view name) const {
  auto it = sceneIndex_.find(name);
  return it == sceneIndex_.end() ? -1 : it->second;
}

std::string Content::NameOf(int buildIndex) const {
  if (buildIndex < 0 || size_t(buildIndex) >= sceneNames_.size()) return "";
  return sceneNames_[size_t(buildIndex)];
}

// Does not touch the file: an unknown name still gives a job, which fails in its first Step.
std::unique_ptr<SceneJob> Content::Begin(std::string_view name) {
  return std::make_unique<ContentSceneJob>(*this, std::string(name), objectsPerStep_);
}

SceneObject* Content::Build(std::string_view name, Scene& scene) {
  // Asked first so that a missing template logs one plain line instead of a list of problems.
  if (!TemplateExists(name)) {
    Log::Error("Template '{}' not found", name);
    return nullptr;
  }
  auto description = ReadTemplate(name);
  if (!description->ok()) {
    for (const Problem& p : description->problems()) Log::Error(p.ToString());
    Log::Error("Template '{}' could not be instantiated", name);
    return nullptr;
  }
  Instantiator instantiator(registry_, description, scene);
  // Builds everything within this call; the per-step limit applies to scene jobs only.
  instantiator.Finish();
  return instantiator.roots().empty() ? nullptr : instantiator.roots().front();
}

}  // namespace sd::reflect
