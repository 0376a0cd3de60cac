// The shipped gameplay scene, with every template it uses, prints the same whether it was read
// from its YAML or taken from its compact description.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/platform_systems.h"
#include "app/printer.h"
#include "app/types.h"
#include "platform/reflect/reflect.h"

namespace sd::app {
namespace {

namespace fs = std::filesystem;

// Writes the object's own lines before those of its children, so the order of the lines also
// checks the order of siblings.
void PrintTree(const SceneObject& o, const reflect::Registry& registry,
               std::vector<std::string>& out) {
  for (std::string& line : PrintObject(o, registry)) out.push_back(std::move(line));
  for (size_t i = 0; i < o.childCount(); ++i) PrintTree(o.child(i), registry, out);
}

struct Printed {
  std::vector<std::string> lines;
  size_t taken = 0;
  size_t written = 0;
};

// Builds a fresh Content and Engine per call, so the cache folder is what carries descriptions
// from the first load to the second.
Printed LoadGamePlay(const reflect::Registry& registry, const fs::path& cache) {
  CaptureSink log;
  reflect::Content content(registry, SD_SOURCE_CONTENT_DIR);
  content.SetDescriptionCache(cache);
  Engine engine;
  PlatformSystems systems(engine);
  engine.SetSceneSource(&content);
  engine.SetTemplateSource(&content);
  Printed p;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // Printed.
  EXPECT_TRUE(engine.LoadSceneNow("GamePlay"));
  p.lines = PrintScene(engine);
  const Scene& scene = engine.activeScene();
  for (size_t i = 0; i < scene.rootCount(); ++i) PrintTree(scene.root(i), registry, p.lines);
  p.taken = content.descriptionsTaken();
  p.written = content.descriptionsWritten();
  return p;
}

TEST(DescriptionCache, TheShippedGamePlayPrintsTheSameFromItsCompactDescription) {
  // mkdtemp overwrites the trailing X characters in place, so `dir` holds the real folder name
  // afterwards.
  std::string dir = (fs::temp_directory_path() / "sd_descriptions_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  reflect::Registry registry;
  RegisterPlatformTypes(registry);
  RegisterGameTypes(registry);
  Screen::Set(1920, 1080, 400);
  Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);

  // The folder is still empty here, so this load has nothing to take and must write.
  const Printed yaml = LoadGamePlay(registry, dir);
  EXPECT_EQ(yaml.taken, 0u);
  EXPECT_GE(yaml.written, 1u);
  const Printed cached = LoadGamePlay(registry, dir);
  EXPECT_EQ(cached.taken, 1u);
  EXPECT_EQ(cached.written, 0u);
  // Keeps the comparison below from passing on two empty or nearly empty prints.
  ASSERT_GT(cached.lines.size(), 100u);
  EXPECT_EQ(cached.lines, yaml.lines);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sd::app
