// A content folder on disk: the scene list, build indices, and the check of every file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/reflect/fixtures.h"
#include "tests/support/test_world.h"

namespace sd::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Gives each test its own empty content folder and a registry holding the core and fixture types.
// Tests write files first and then build a Content over the folder.
class ContentDir : public ::testing::Test {
 protected:
  ContentDir() {
    std::string pattern = (fs::temp_directory_path() / "sd-content-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    dir_ = ::mkdtemp(pattern.data());
    reflect::RegisterCoreTypes(registry_);
    RegisterFixtureTypes(registry_);
  }
  ~ContentDir() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    fs::remove_all(dir_, ec);
  }

  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((dir_ / file).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before Write
    // returns. Writing to an existing file replaces its text.
    std::ofstream(dir_ / file) << text;
  }
  std::vector<std::string> CheckAll(reflect::Content& c) {
    std::vector<std::string> out;
    for (auto& p : c.CheckAll()) out.push_back(p.ToString());
    return out;
  }

  fs::path dir_;
  reflect::Registry registry_;
};

// The order is the scene list, the listed scenes, the unlisted one, then templates. Menu is listed
// twice and Desk used twice, yet the fault inside each file appears once. Positions count from 1:
// in "layer: 99" the value starts at column 8.
TEST_F(ContentDir, CheckAllReportsEveryFileOnceInOrder) {
  Write("scenes.yaml", "- Menu\n- Game\n- Menu\n- Lost\n");
  Write("scenes/Menu.yaml", "objects: [{name: Title, components: [{type: Probe, clip: a.png}]}]\n");
  Write("scenes/Game.yaml", "objects:\n  - template: Desk\n  - template: Desk\n");
  Write("scenes/Unlisted.yaml", "objects: [{name: X, components: [{type: Nope}]}]\n");
  Write("templates/Desk.yaml", "name: Desk\ncomponents: [{type: Counter, value: x}]\n");
  Write("templates/Spare.yaml", "name: Spare\nlayer: 99\n");
  Write("assets/b.png", "");
  reflect::Content content(registry_, dir_);
  EXPECT_THAT(CheckAll(content),
              ElementsAre("scenes.yaml:3:3: scene 'Menu' is listed twice",
                          "scenes.yaml:4:3: missing scene file 'scenes/Lost.yaml'",
                          "scenes/Menu.yaml:1:58: missing asset 'a.png'",
                          "scenes/Unlisted.yaml:1:41: unknown component type 'Nope'",
                          "templates/Desk.yaml:2:37: expected a whole number, found 'x'",
                          "templates/Spare.yaml:2:8: 99 is out of range (0 to 31)"));

  // Menu now names b.png, which exists, so its problem goes and the six become five.
  Write("scenes/Menu.yaml", "objects: [{name: Title, components: [{type: Probe, clip: b.png}]}]\n");
  content.ClearCache();
  EXPECT_EQ(content.CheckAll().size(), 5u) << "a fixed file reads clean once the cache is cleared";
}

TEST_F(ContentDir, TheSceneListGivesBuildIndicesAndOnlyListedScenesLoad) {
  Write("scenes.yaml", "# build order\n- Boot\n- Menu\n");
  Write("scenes/Boot.yaml", "objects: [{name: Camera}]\n");
  Write("scenes/Menu.yaml", "objects: [{name: Title}]\n");
  Write("scenes/Hidden.yaml", "objects: [{name: Secret}]\n");
  reflect::Content content(registry_, dir_);
  EXPECT_THAT(content.sceneNames(), ElementsAre("Boot", "Menu"));
  // The index is the place in the list counted from 0, and the comment line takes no place. Hidden
  // has a file but no entry, hence -1.
  EXPECT_EQ(content.BuildIndex("Menu"), 1);
  EXPECT_EQ(content.NameOf(0), "Boot");
  EXPECT_EQ(content.BuildIndex("Hidden"), -1);

  CaptureSink log;
  Engine engine;
  // The engine is handed the address of content, which is declared earlier and so is destroyed
  // after it.
  engine.SetSceneSource(&content);
  ASSERT_TRUE(engine.LoadSceneNow("Menu"));
  EXPECT_EQ(engine.activeScene().buildIndex(), 1);
  EXPECT_NE(engine.Find("Title"), nullptr);
  EXPECT_FALSE(engine.LoadSceneNow("Hidden"));
  // The refused load leaves the earlier scene active.
  EXPECT_EQ(engine.activeScene().name(), "Menu");
}

TEST_F(ContentDir, AMissingSceneListIsAProblem) {
  reflect::Content content(registry_, dir_);
  EXPECT_THAT(CheckAll(content), ElementsAre("scenes.yaml: missing file"));
}

TEST_F(ContentDir, AFolderWhereAFileIsExpectedIsAProblemNotAnEmptyFile) {
  fs::create_directories(dir_ / "scenes.yaml");
  EXPECT_THAT(CheckAll(*std::make_unique<reflect::Content>(registry_, dir_)),
              ElementsAre("scenes.yaml: a folder, where a file is expected"));
  // The empty folder must go before a file can be written under the same name.
  fs::remove(dir_ / "scenes.yaml");
  Write("scenes.yaml", "- Menu\n");
  fs::create_directories(dir_ / "scenes/Menu.yaml");
  reflect::Content content(registry_, dir_);
  EXPECT_THAT(
      CheckAll(content),
      ElementsAre("scenes.yaml:1:3: 'scenes/Menu.yaml' is a folder, where a file is expected"));
  // Reading the scene directly blames the file itself with no position (0, 0), while CheckAll
  // blames the list entry that names it, at 1:3.
  EXPECT_THAT(content.ReadScene("Menu")->problems(),
              ElementsAre(reflect::Problem{"scenes/Menu.yaml", 0, 0,
                                           "a folder, where a file is expected"}));
}

}  // namespace
}  // namespace sd::test
