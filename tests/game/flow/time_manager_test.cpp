#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/flow/time_manager.h"
#include "platform/render/render.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

namespace fs = std::filesystem;

// A content folder of its own, so the data assets a test writes are the ones read.
struct TimeOfDayTest : ::testing::Test {
  TimeOfDayTest() {
    std::string pattern = (fs::temp_directory_path() / "sd-time-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    fs::create_directories(dir / "assets/data/time");
    fs::create_directories(dir / "assets/materials");
    Write("assets/materials/sky.yaml",
          "shader: Skybox/Procedural\nfloats: {_Exposure: 2, "
          "_AtmosphereThickness: 3}\n");
    Assets::SetContentDir(dir.string());
  }
  ~TimeOfDayTest() override {
    w.reset();
    Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);
    fs::remove_all(dir);
  }
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(dir / relative) << text;
  }
  bool Load(const std::string& setTimeArgs) {
    w.reset();  // one engine at a time
    w = std::make_unique<sd::test::TestWorld>(RegisterAllTypes);
    for (const char* a : {"materials/sky.yaml", "data/time/night.yaml", "data/time/default.yaml",
                          "data/time/bad.yaml"})
      w->AddAsset(a);
    return w->LoadScene(R"(objects:
  - name: Sun
    rotation: [50, 0, 0]
    components: [{component: Light, intensity: 1}]
  - name: World
    components: [{type: RenderSettings, skybox: materials/sky.yaml, sun: {ref: Sun}}]
  - name: Managers
    components:
      - {type: TimeManager, MainLight: {ref: Sun}}
      - type: Button
        onClick: [)" + setTimeArgs +
                        R"(]
)");
  }
  void Click() { w->Get<Button>("Managers").onClick.Invoke(); }
  Light& sun() { return w->Get<Light>("Sun"); }

  fs::path dir;
  std::unique_ptr<sd::test::TestWorld> w;
};

// A record of default values, and the second of two records applied in one frame, each land
// whole on the light and the scene's sky, and the sky asset itself is left as it was.
TEST_F(TimeOfDayTest, SetTimeAppliesTheWholeRecordAndTheLastOneWins) {
  Write("assets/data/time/default.yaml", "{}\n");
  Write("assets/data/time/night.yaml",
        "SunAngle: [-20, 90, 0]\nLightintensity: 0.2\nLightColor: [0.4, 0.5, 1, 1]\n"
        "AtmosphereThicness: 0.5\nExposure: 0.3\n");
  ASSERT_TRUE(Load("{target: Managers, call: TimeManager.SetTime, arg: data/time/default.yaml}"));
  w->Step();
  Click();
  EXPECT_NEAR(sun().transform().eulerAngles().x, 2, 1e-3);
  EXPECT_NEAR(std::fmod(sun().transform().eulerAngles().y + 360, 360), 330, 1e-3);
  EXPECT_FLOAT_EQ(sun().intensity, 0.5f);
  EXPECT_EQ(sun().color, (Color{1, 1, 1, 1}));
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 1.3f);
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_AtmosphereThickness"), 1.0f);

  ASSERT_TRUE(
      Load("{target: Managers, call: TimeManager.SetTime, arg: data/time/default.yaml},"
           " {target: Managers, call: TimeManager.SetTime, arg: data/time/night.yaml}"));
  w->Step();
  Click();
  EXPECT_FLOAT_EQ(sun().intensity, 0.2f);
  EXPECT_EQ(sun().color, (Color{0.4f, 0.5f, 1, 1}));
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 0.3f);
  EXPECT_FLOAT_EQ(Assets::Load<Material>("materials/sky.yaml")->GetFloat("_Exposure"), 2.f);
}

// The change lasts until the scene is loaded again: the reloaded scene has its own sky and
// light as its file gives them.
TEST_F(TimeOfDayTest, AReloadRestoresTheScenesOwnSkyAndLight) {
  Write("assets/data/time/night.yaml", "Lightintensity: 0.2\nExposure: 0.3\n");
  ASSERT_TRUE(Load("{target: Managers, call: TimeManager.SetTime, arg: data/time/night.yaml}"));
  w->Step();
  Click();
  ASSERT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 0.3f);
  w->engine().LoadScene("Test");
  w->Step(2);
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 2.f);
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_AtmosphereThickness"), 3.f);
  EXPECT_FLOAT_EQ(sun().intensity, 1.f);
}

// Without a light nothing changes, not even the sky; a broken record is a problem of the scene
// that names it, reported at the record's own line.
TEST_F(TimeOfDayTest, NoLightOrABrokenRecordChangesNothing) {
  Write("assets/data/time/night.yaml", "Exposure: 0.3\n");
  ASSERT_TRUE(Load("{target: Managers, call: TimeManager.SetTime, arg: data/time/night.yaml}"));
  w->Step();
  w->Get<TimeManager>("Managers").MainLight = {};
  Click();
  EXPECT_TRUE(w->log().ContainsSubstring("TimeManager.MainLight is not set"));
  EXPECT_FLOAT_EQ(RenderSettings::skyboxMaterial().GetFloat("_Exposure"), 2.f);

  Write("assets/data/time/bad.yaml", "Exposure: dark\nSunAngle: [1, 2]\n");
  EXPECT_FALSE(Load("{target: Managers, call: TimeManager.SetTime, arg: data/time/bad.yaml}"));
  EXPECT_TRUE(w->log().ContainsSubstring("data/time/bad.yaml:1:"));
  EXPECT_TRUE(w->log().ContainsSubstring("data/time/bad.yaml:2:"));
}

}  // namespace
}  // namespace sd::game::test
