/*
 * Checks the contract between scene files and the game flow types, without running any gameplay.
 * The first test fills a registry directly and looks up names in it, while the other two pass
 * scene text to a TestWorld and compare the problems it reports. Being registered and being
 * writable are separate matters: SaveManager.Cash must be found by name in the first test and
 * refused as a scene value in the second.
 */
#include <gmock/gmock.h>

#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

// Every field and operation a scene may wire, by the names scenes use.
TEST(FlowRegistration, NamesEveryFieldAndOperation) {
  // One type with the names that must be found on it. The overload count is exact, so an operation
  // that gains or loses a variant fails as well as one that is missing.
  struct Case {
    const char* type;
    std::vector<const char*> fields;
    std::vector<std::pair<const char*, size_t>> operations;  // name, overloads
  };
  const Case cases[] = {
      {"SaveManager",
       {"Cashtxt", "Activity", "Cash"},
       {{"Init", 1}, {"AddCash", 1}, {"deductCash", 1}, {"HaveCash", 1}}},
      {"Strings", {"helpSentence"}, {}},
      {"UIManager",
       {"Controls", "ActivityCompletePanel", "AlertPanel", "Loading", "infoPanel", "LoadingSlider",
        "ActivityCompleteCashTxt", "TimerTxt", "Pricetxt", "AlertMsgText", "LoadingText",
        "infoText", "AlertPanelActionButton", "ActionButtonSprite", "PlayerControls", "CarControls",
        "rewardCoins", "saveManager", "load"},
       {{"Init", 1},
        {"ActivityComplete", 1},
        {"DoubleCoins", 1},
        {"next", 1},
        {"SceneLoad", 1},
        {"setMsg", 1},
        {"HelpSentence", 1},
        {"showInfo", 1},
        {"Drive", 1},
        {"rateUs", 1}}},
      {"Activity",
       {"Cash", "Time", "OnInitDelayTimer", "OnInit", "OnComplete", "OnFailed", "UI"},
       {{"OnActivityInit", 1}, {"ActivityComplete", 2}, {"ActivityFailed", 1}}},
      {"ActivityManager",
       {"Activities", "Activity", "currentActivity", "saveManager"},
       {{"Init", 1}, {"NextActivity", 1}, {"NexActivityUnlock", 2}}},
      {"GameManager",
       {"Player", "Cycle", "DoubleXCash", "count"},
       {{"SetPlayerRotationAndPosition", 1},
        {"SetScyclePosAndRotation", 1},
        {"UnParent", 1},
        {"pickObject", 1},
        {"SetTimeScale", 1},
        {"GoogleAnalytic", 1},
        {"PauseAdds", 1},
        {"LevelCompletedAds", 1},
        {"RewardedAds", 1},
        {"skip", 1},
        {"OffObject", 1},
        {"onObject", 1},
        {"DoubleCash", 1},
        {"ActiveObject", 1}}},
  };
  reflect::Registry registry;
  reflect::RegisterCoreTypes(registry);
  RegisterTestTypes(registry);
  for (const Case& c : cases) {
    const reflect::TypeInfo* type = registry.FindType(c.type);
    // This has to stop the test, since the loops below dereference the type. The checks inside
    // them carry on after a failure, so one run lists each missing name of a type.
    ASSERT_NE(type, nullptr) << c.type;
    for (const char* f : c.fields) EXPECT_NE(type->FindField(f), nullptr) << c.type << "." << f;
    for (auto [op, overloads] : c.operations)
      EXPECT_EQ(type->FindOperations(op).size(), overloads) << c.type << "." << op;
  }
}

// What the game keeps (the stored balance and chapter, counters, flags) is not the scene's to
// write: a scene that tries has problems and does not load.
TEST(FlowRegistration, ScenesCannotWriteWhatTheGameKeeps) {
  sd::test::TestWorld world(RegisterTestTypes);
  // Each component sets at least one value that the game owns. DoubleXCash is the exception, an
  // ordinary field placed next to a refused one.
  const auto problems = world.Check(R"(objects:
  - name: Managers
    components:
      - {type: SaveManager, Cash: 100, Activity: 3}
      - {type: GameManager, DoubleXCash: 10, count: 5}
      - {type: UIManager, load: true}
      - {type: ActivityManager, currentActivity: {ref: Managers}}
)");
  EXPECT_THAT(problems,
              ::testing::ElementsAre(
                  "scenes/Test.yaml:4:29: SaveManager.Cash is set by the game, not by scene files",
                  "scenes/Test.yaml:4:40: SaveManager.Activity is set by the game, not by scene "
                  "files",
                  "scenes/Test.yaml:5:46: GameManager.count is set by the game, not by scene files",
                  "scenes/Test.yaml:6:27: UIManager.load is set by the game, not by scene files",
                  "scenes/Test.yaml:7:33: ActivityManager.currentActivity is set by the game, not "
                  "by scene files"));
}

// A scene wires the chapter's completion with and without a delay, checked when it is read.
TEST(FlowRegistration, SceneWiresBothCompletions) {
  sd::test::TestWorld world(RegisterTestTypes);
  // The first two calls match the two ActivityComplete overloads, one with a number and one
  // without an argument. The third gives a word where a number is needed. Chapter is declared
  // after the button that targets it, so the check must also cope with references to later
  // objects.
  const auto problems = world.Check(R"(objects:
  - name: Button
    components:
      - type: Button
        onClick:
          - {target: Chapter, call: Activity.ActivityComplete, arg: 2.5}
          - {target: Chapter, call: Activity.ActivityComplete}
          - {target: Chapter, call: Activity.ActivityComplete, arg: soon}
  - name: Chapter
    components: [{type: Activity}]
)");
  // Exactly one problem means that both valid calls were accepted. It is an assertion because the
  // next line reads the first element.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(":8:"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace sd::game::test
