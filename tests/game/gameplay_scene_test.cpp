// The shipped gameplay scene: it reads cleanly, holds the day's chapters in order, and its
// buttons play the day through the UI event system.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(SD_SOURCE_CONTENT_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GamePlaySceneTest : public FlowTest {
 protected:
  void SetUp() override {
    Screen::Set(1920, 1080, 400);
    world_ = std::make_unique<sd::test::TestWorld>(RegisterTestTypes);
    // The scene names the shipped assets (materials, the sky).
    const std::filesystem::path assets = std::string(SD_SOURCE_CONTENT_DIR) + "/assets";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets))
      if (entry.is_regular_file())
        world_->AddAsset(std::filesystem::relative(entry.path(), assets).generic_string());
    // And the shipped templates (the places of the day).
    const std::filesystem::path templates = std::string(SD_SOURCE_CONTENT_DIR) + "/templates";
    for (const auto& entry : std::filesystem::directory_iterator(templates))
      if (entry.path().extension() == ".yaml")
        world_->AddTemplate(entry.path().stem().string(),
                            ReadContent("templates/" + entry.path().filename().string()));
    Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);
    world_->engine().AddSystem(&input_);
    world_->engine().AddSystem(&events_);
    world_->engine().AddSystem(&animation_);  // cutscenes play, and skipping ends them
  }
  void TearDown() override { world_.reset(); }

  void Click(std::string_view path) {
    std::string error;
    EXPECT_TRUE(ui::ClickButton(path, &error)) << error;
    world_->Step(10);  // a scene load takes a few frames
  }
  std::string Text(std::string_view path) { return world_->Get<sd::Text>(path).text; }

  // The engine is gone (TearDown) before these go.
  InputSystem input_;
  EventSystem events_;
  AnimationSystem animation_;
};

TEST_F(GamePlaySceneTest, HoldsTheDaysChaptersInOrder) {
  const std::string yaml = ReadContent("scenes/GamePlay.yaml");
  ASSERT_FALSE(yaml.empty());
  EXPECT_EQ(world_->Check(yaml, "GamePlay"), std::vector<std::string>{});
  ASSERT_TRUE(world_->LoadScene(yaml, "GamePlay"));

  const std::vector<std::pair<std::string, std::string>> day = {
      {"WakeUp", "6:30 AM"},         {"BrushTeeth", "6:45 AM"}, {"Breakfast", "7:15 AM"},
      {"TravelToSchool", "7:45 AM"}, {"Greeting", "8:15 AM"},   {"ComputerLab", "9:00 AM"},
      {"CleanGround", "10:30 AM"},   {"Lunch", "12:30 PM"},     {"ClassroomQuiz", "1:30 PM"},
      {"ScavengerHunt", "3:00 PM"},  {"Mall", "5:30 PM"},       {"Dinner", "7:30 PM"},
      {"Sleep", "10:00 PM"}};
  const SceneObject& chapters = world_->Get("Activities");
  ASSERT_EQ(chapters.childCount(), day.size());
  for (size_t i = 0; i < day.size(); ++i) {
    EXPECT_EQ(chapters.child(i).name(), day[i].first);
    EXPECT_EQ(chapters.child(i).GetComponent<Activity>().Time, day[i].second);
  }
}

TEST_F(GamePlaySceneTest, ButtonsPlayTheWholeDay) {
  world_->AddScene("GamePlay", ReadContent("scenes/GamePlay.yaml"));
  ASSERT_TRUE(world_->engine().LoadSceneNow("GamePlay"));
  world_->Step(2);  // the first chapter's start list runs the frame after it starts
  int64_t paid = 0;
  for (int chapter = 0; chapter < 13; ++chapter) {
    SCOPED_TRACE(chapter);
    EXPECT_EQ(Prefs::GetInt("Activity"), chapter);
    const Activity* running = ActivityManager::Instance->currentActivity.get();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Text("HUD/Clock"), running->Time);
    paid += running->Cash;
    // A chapter that opens with a cutscene hides the HUD until the cutscene is skipped.
    if (world_->Get("Cutscenes/Canvas/Skip").activeInHierarchy()) Click("Cutscenes/Canvas/Skip");
    Click("HUD/Skip");
    EXPECT_EQ(Text("Panels/Complete/Reward"), MoneyText(running->Cash));
    EXPECT_EQ(Text("HUD/Cash"), MoneyText(paid));
    Click("Panels/Complete/Next");
  }
  // After the last chapter a new day begins (this build has no menu scene).
  EXPECT_EQ(Prefs::GetInt("Activity"), 0);
  EXPECT_EQ(Prefs::GetInt("Cash"), paid);
  EXPECT_EQ(Text("HUD/Clock"), "6:30 AM");
  EXPECT_TRUE(world_->log().Errors().empty()) << Errors();
}

}  // namespace
}  // namespace sd::game::test
