/*
 * Maps asset paths to files below the content folder, reads YAML from them and remembers what was
 * loaded. The state sits in the one Cache behind TheCache(). Load asks Cached for a slot and fills
 * it, while LoadYaml checks the file and passes its text to ParseYaml, which logs each problem
 * with its position. Validate keeps its own answers beside the loaded assets. Neither set of keys
 * names the content folder, so changing the folder has to clear both.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/reflect/assets.h"

#include "platform/core/log.h"
#include "platform/reflect/yaml.h"

namespace sd {

namespace {

struct Cache {
  std::string contentDir = SD_SOURCE_CONTENT_DIR;
  struct Key {
    std::type_index type;
    std::string path;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    // Types whose hash_code happens to coincide only share a bucket; operator== still tells them
    // apart.
    size_t operator()(const Key& k) const {
      return k.type.hash_code() ^ (std::hash<std::string>()(k.path) * 31);
    }
  };
  std::unordered_map<Key, std::shared_ptr<void>, KeyHash> entries;
  struct Kind {
    std::string ending, name;
    Assets::Validator why;
  };
  std::vector<Kind> kinds;
  bool validating = false;
  std::unordered_map<std::string, std::string> validated;  // path -> problem ("" when sound)
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

void Assets::SetContentDir(std::string dir) {
  TheCache().contentDir = std::move(dir);
  UnloadAll();
}

const std::string& Assets::contentDir() {
  return TheCache().contentDir;
}

std::string Assets::FilePath(std::string_view assetPath) {
  // assetPath must be relative: operator/ drops everything on its left when the right side is
  // absolute.
  return (std::filesystem::path(TheCache().contentDir) / "assets" / assetPath).string();
}

bool Assets::Exists(std::string_view assetPath) {
  std::error_code ec;
  return !assetPath.empty() && std::filesystem::is_regular_file(FilePath(assetPath), ec);
}

void Assets::ReportProblem(std::string_view assetPath, int line, int column,
                           std::string_view message) {
  if (line > 0)
    Log::Error("{}:{}:{}: {}", FilePath(assetPath), line, column, message);
  else
    Log::Error("{}: {}", FilePath(assetPath), message);
}

bool Assets::Cached(std::type_index type, std::string_view path, std::shared_ptr<void>*& slot) {
  // The null entry goes in before the load runs, so an asset that asks for itself while loading
  // gets null instead of recursing. Nested loads may grow the map, but a rehash does not move its
  // elements, so slot stays valid.
  auto [it, inserted] = TheCache().entries.try_emplace(Cache::Key{type, std::string(path)});
  slot = &it->second;
  return !inserted;
}

bool Assets::LoadYaml(std::string_view assetPath, reflect::Value& out) {
  if (!Exists(assetPath)) {
    ReportProblem(assetPath, 0, 0, "missing asset");
    return false;
  }
  const std::string file = FilePath(assetPath);
  std::error_code ec;
  // A failed size query returns the largest uintmax_t, so it is refused here too.
  if (std::filesystem::file_size(file, ec) > reflect::kMaxFileBytes) {
    ReportProblem(assetPath, 0, 0, "the file is larger than 8 MiB");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // A file that could not be opened has failbit set without eofbit.
  if (!in && !in.eof()) {
    ReportProblem(assetPath, 0, 0, "cannot read the file");
    return false;
  }
  return ParseYaml(text, assetPath, out);
}

bool Assets::ParseYaml(std::string_view text, std::string_view assetPath, reflect::Value& out) {
  std::vector<reflect::TextProblem> problems;
  const bool parsed = reflect::ParseYaml(text, out, problems);
  for (const reflect::TextProblem& p : problems)
    ReportProblem(assetPath, p.mark.line, p.mark.column, p.message);
  // Both tests count: a listed problem refuses the text even if the parser returned true.
  return parsed && problems.empty();
}

void Assets::ReportProblem(std::string_view assetPath, const reflect::Value& at,
                           std::string_view message) {
  ReportProblem(assetPath, at.mark.line, at.mark.column, message);
}

void Assets::UnloadAll() {
  TheCache().entries.clear();
  TheCache().validated.clear();
}

void Assets::SetValidator(std::string ending, std::string kind, Validator why) {
  auto& kinds = TheCache().kinds;
  for (auto& k : kinds)
    if (k.ending == ending) {
      k = {std::move(ending), std::move(kind), std::move(why)};
      return;
    }
  kinds.push_back({std::move(ending), std::move(kind), std::move(why)});
}

void Assets::SetValidating(bool on) {
  TheCache().validating = on;
}

std::string Assets::Validate(std::string_view assetPath) {
  Cache& cache = TheCache();
  if (!cache.validating) return {};
  for (const auto& kind : cache.kinds) {
    // The first registered kind whose ending fits gives the answer; later ones are not asked.
    if (!assetPath.ends_with(kind.ending)) continue;
    auto [it, added] = cache.validated.try_emplace(std::string(assetPath));
    if (added) {
      const std::string why = kind.why(FilePath(assetPath));
      if (!why.empty())
        it->second = kind.name + " '" + std::string(assetPath) + "' could not be read: " + why;
    }
    return it->second;
  }
  return {};
}

}  // namespace sd
