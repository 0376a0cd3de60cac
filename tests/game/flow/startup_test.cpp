#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

using StartupTest = FlowTest;

// Managers of later folders and other steps take their place by slot, whatever the order in
// which they were enlisted; the same name enlisted again runs once.
TEST_F(StartupTest, StepsRunInSlotOrder) {
  std::vector<std::string> ran;
  EnlistStartup(StartupSlot::CutsceneManager, "test: last", [&] { ran.push_back("last"); });
  EnlistStartup(StartupSlot::CameraManager - 1, "test: first", [&] { ran.push_back("first"); });
  EnlistStartup(StartupSlot::ActivityManager - 1, "test: before the chapter", [&] {
    ran.push_back(ActivityManager::Instance->currentActivity ? "late" : "before the chapter");
  });
  EnlistStartup(StartupSlot::CameraManager - 1, "test: first", [&] { ran.push_back("first"); });
  StartDay();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "before the chapter", "last"}));
  for (const char* name : {"test: last", "test: first", "test: before the chapter"})
    EnlistStartup(0, name, [] {});
}

// A second game manager in the scene does not start the chapter a second time.
TEST_F(StartupTest, OnlyTheRegisteredGameManagerStartsTheScene) {
  RecordOutlets();
  LoadDay();
  SceneObject& copy = world().engine().CreateObject("Second Managers");
  copy.AddComponent<GameManager>();
  world().Step();
  EXPECT_EQ(world().log().Count("WakeUp Activity Start"), 1u);
  EXPECT_EQ(google(), std::vector<std::string>{"WakeUp Activity Start"});
}

// A step that throws is logged under its name; the steps after it still run.
TEST_F(StartupTest, AFailingStepDoesNotStopTheOthers) {
  EnlistStartup(StartupSlot::CameraManager, "test: broken", [] { throw std::runtime_error("no"); });
  StartDay();
  EXPECT_TRUE(world().log().Contains("GameInit: test: broken: no"));
  EXPECT_TRUE(Active("Activities/WakeUp"));
  EnlistStartup(0, "test: broken", [] {});
}

}  // namespace
}  // namespace sd::game::test
