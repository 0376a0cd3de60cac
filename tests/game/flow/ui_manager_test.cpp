/*
 * Drives the UI manager through a started day and checks what the player would see: labels, active
 * panels and stored cash. The tests act through ui(), then read the canvas by path, the Prefs and
 * the log. Typing and loading move on with the frames, so those tests step the world and look
 * again. The loading tests also hold the manager's operation, which tells when a load has ended
 * and whether it failed.
 */
#include "platform/services/services.h"
#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

using UIManagerTest = FlowTest;

TEST_F(UIManagerTest, DoublingAddsTheRewardOnce) {
  RecordOutlets();
  StartDay(0, 50);
  chapter("WakeUp").ActivityComplete();
  EXPECT_EQ(Label("Canvas/Complete/Reward"), "$100");
  EXPECT_EQ(Prefs::GetInt("Cash"), 150);

  // WakeUp pays 100 on top of the 50 the day began with, giving 150. Doubling pays the same 100
  // again, and the reward label then shows the total cash, 250, without a dollar sign.
  ui().DoubleCoins();
  EXPECT_EQ(Prefs::GetInt("Cash"), 250);
  EXPECT_EQ(Label("Canvas/Complete/Reward"), "250");
  EXPECT_EQ(Label("Canvas/Cash"), "$250");
  // The reward is already doubled, so this call requests another advert but leaves cash and label
  // alone.
  ui().DoubleCoins();
  EXPECT_EQ(Prefs::GetInt("Cash"), 250);
  EXPECT_EQ(Label("Canvas/Complete/Reward"), "250");
  EXPECT_EQ(rewarded(), 2);  // asked each time, never waited for
}

TEST_F(UIManagerTest, AlertShowsItsActionButtonOnlyForNonAlerts) {
  StartDay();
  Button& action = world().Get<Button>("Canvas/Alert/Action");
  // The two counters tell which listener a click reaches: the one added on the button itself or
  // the one handed to Msg.
  int earlier = 0, replacement = 0;
  action.onClick.AddListener([&] { ++earlier; });

  ui().Msg("Careful", Color{0, 1, 0, 1}, true, {});
  EXPECT_TRUE(Active("Canvas/Alert"));
  EXPECT_FALSE(Active("Canvas/Alert/Action"));
  EXPECT_EQ(Label("Canvas/Alert/Message"), "Careful");

  ui().Msg("Buy?", Color{1, 1, 1, 1}, false, {});  // no action: the old listeners stay
  EXPECT_TRUE(Active("Canvas/Alert/Action"));
  action.onClick.Invoke();
  EXPECT_EQ(earlier, 1);

  // A given action takes the place of the listeners, so the click leaves earlier at 1 and raises
  // replacement to 1.
  ui().Msg("Sure?", Color{1, 1, 1, 1}, false, [&] { ++replacement; });
  action.onClick.Invoke();
  EXPECT_EQ(earlier, 1);
  EXPECT_EQ(replacement, 1);

  // setMsg changes the text and keeps the white that the last Msg set.
  ui().setMsg("Changed");
  EXPECT_EQ(Label("Canvas/Alert/Message"), "Changed");
  EXPECT_EQ(world().Get<Text>("Canvas/Alert/Message").color, (Color{1, 1, 1, 1}));
}

class HelpSentenceTest : public FlowTest {
 protected:
  void SetUp() override { StartDay(); }
  // The Strings component sits on a new object that stays in the scene, so the pointer still leads
  // to a live component while later frames type the text.
  void Say(std::string sentence) {
    SceneObject& o = world().engine().CreateObject("Sentence " + sentence);
    Strings& s = o.AddComponent<Strings>();
    s.helpSentence = std::move(sentence);
    ui().HelpSentence(&s);
  }
  // The label after each of `frames` further frames.
  std::vector<std::string> Frames(int frames) {
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      world().Step();
      out.push_back(Label("Canvas/Help/Sentence"));
    }
    return out;
  }
};

// The first character is there when the call returns, before any step. The first frame completes
// the word and the second has nothing to add.
TEST_F(HelpSentenceTest, TypesOneCharacterPerFrameStartingAtOnce) {
  Say("Go");
  EXPECT_TRUE(Active("Canvas/Help"));
  EXPECT_EQ(Label("Canvas/Help/Sentence"), "G");
  EXPECT_EQ(Frames(2), (std::vector<std::string>{"Go", "Go"}));
}

TEST_F(HelpSentenceTest, NeverShowsHalfACharacter) {
  // The literal is split before the "a" because a hex escape takes in every hex digit that
  // follows, and "a" is one. The label grows by whole characters, from 2 bytes to 3 to 6.
  Say("\xC3\x87"
      "a\xE2\x82\xAC");  // "Ça€": two, one and three bytes
  EXPECT_EQ(Label("Canvas/Help/Sentence"), "\xC3\x87");
  EXPECT_EQ(Frames(2), (std::vector<std::string>{"\xC3\x87"
                                                 "a",
                                                 "\xC3\x87"
                                                 "a\xE2\x82\xAC"}));
}

TEST_F(HelpSentenceTest, NewSentenceReplacesOneStillBeingTyped) {
  Say("Hello there");
  Frames(2);
  Say("Go");
  EXPECT_EQ(Label("Canvas/Help/Sentence"), "G");
  // By now the old sentence had 3 of its 11 characters typed. Twelve frames outlast the other 8,
  // so an old typing still running would show up here.
  EXPECT_EQ(Frames(12).back(), "Go");
}

TEST_F(HelpSentenceTest, EmptySentenceLeavesTheLabelEmpty) {
  // The label starts with text in it, so finding it empty proves that the empty sentence cleared
  // it.
  world().Get<Text>("Canvas/Help/Sentence").text = "old";
  Say("");
  EXPECT_EQ(Label("Canvas/Help/Sentence"), "");
  EXPECT_EQ(Frames(1).back(), "");
}

TEST_F(UIManagerTest, LoadingFractionOfProgress) {
  struct Case {
    float progress, fraction;
    long percent;
  };
  // The cases fit progress divided by 0.9 and held between 0 and 1: 0.45 gives 0.5, 0.9 is already
  // full, 1.2 stays at 1 and -1 at 0.
  const Case cases[] = {{0, 0, 0}, {0.45f, 0.5f, 50}, {0.9f, 1, 100}, {1.2f, 1, 100}, {-1, 0, 0}};
  for (const Case& c : cases) {
    const float f = UIManager::LoadingFraction(c.progress);
    EXPECT_FLOAT_EQ(f, c.fraction) << c.progress;
    EXPECT_EQ(std::lround(f * 100), c.percent) << c.progress;
  }
}

// "next" stores the following chapter and reloads the gameplay scene behind the loading screen.
TEST_F(UIManagerTest, NextLoadsTheFollowingChapterWithProgress) {
  StartDay(1, 0);
  ui().next();
  EXPECT_EQ(Prefs::GetInt("Activity"), 2);
  EXPECT_TRUE(Active("Canvas/Loading"));
  EXPECT_TRUE(ui().load);
  // This share keeps the operation alive, so it can still be asked after the old scene and its
  // manager are replaced.
  const std::shared_ptr<AsyncOperation> op = ui().operation;
  ASSERT_TRUE(op);
  // What the loading screen shows, up to the last frame of the old scene.
  std::vector<std::pair<float, std::string>> shown;
  // The listener reads the percent label at the moment the bar changes, so the manager has to
  // write the label before it moves the bar. The other order would pair a new bar value with the
  // previous percentage.
  world().Get<Slider>("Canvas/Loading/Bar").onValueChanged.AddListener([&](float v) {
    shown.emplace_back(v, Label("Canvas/Loading/Percent"));
  });
  // The limit of 100 frames turns a load that never ends into a failed check instead of a hang.
  for (int i = 0; i < 100 && !op->isDone(); ++i) world().Step();
  ASSERT_TRUE(op->isDone());
  ASSERT_FALSE(shown.empty());
  for (auto& [bar, percent] : shown)
    EXPECT_EQ(percent, std::to_string(std::lround(bar * 100)) + "%");
  EXPECT_EQ(shown.back(), (std::pair<float, std::string>{1.0f, "100%"}));
  world().Step();  // the new scene's start-up
  EXPECT_EQ(activities().currentActivity.get(), &chapter("Mall"));
  EXPECT_FALSE(ui().load);
  EXPECT_TRUE(world().log().Errors().empty()) << Errors();
}

// A load that cannot happen must not strand the player behind the loading screen: it comes
// down, the failure is logged, and the chapter goes on in the scene they were in.
TEST_F(UIManagerTest, ALoadThatFailsTakesTheLoadingScreenDown) {
  StartDay(1, 0);
  // Two ways to fail: "Nowhere" is not in the scene list, while "Broken" is listed but names a
  // type that is not registered.
  world().AddScene("Broken", "objects: [{name: X, components: [{type: NoSuchType}]}]");
  for (const char* scene : {"Nowhere", "Broken"}) {
    world().log().Clear();
    ui().SceneLoad(scene);
    const std::shared_ptr<AsyncOperation> op = ui().operation;
    ASSERT_TRUE(op);
    for (int i = 0; i < 10 && !op->isDone(); ++i) world().Step();
    ASSERT_TRUE(op->isDone()) << scene;
    EXPECT_TRUE(op->failed()) << scene;
    // The operation is done before the manager has reacted to it; one more frame lets it take the
    // screen down.
    world().Step();
    EXPECT_FALSE(Active("Canvas/Loading")) << scene;
    EXPECT_TRUE(world().log().Contains(std::string("Loading '") + scene +
                                       "' failed; the loading screen is taken down"))
        << Errors();
    EXPECT_EQ(world().engine().activeScene().name(), "GamePlay");
    EXPECT_EQ(activities().currentActivity.get(), &chapter("Breakfast"));
  }
}

TEST_F(UIManagerTest, DriveSwapsWalkingAndRidingControls) {
  StartDay();
  ui().Drive(true);
  EXPECT_FALSE(Active("Canvas/Walk"));
  EXPECT_FALSE(Active("Canvas/Joystick"));
  EXPECT_TRUE(Active("Canvas/Ride"));
  ui().Drive(false);
  EXPECT_TRUE(Active("Canvas/Walk"));
  EXPECT_TRUE(Active("Canvas/Joystick"));
  EXPECT_FALSE(Active("Canvas/Ride"));
}

// The device's connection, through the platform services of the fixture.
class ConnectionTest : public FlowTest {
 protected:
  void SetOnline(bool online) { services().GetDevice().SetNetworkOverride(online); }
};

TEST_F(ConnectionTest, LosingTheNetworkLoadsSplashOnce) {
  StartDay();
  // The scene must be listed before the network goes, or the load would fail instead of reaching
  // Splash.
  world().AddScene("Splash", "objects: [{name: Logo}]");
  world().Step(5);
  EXPECT_FALSE(ui().load);

  SetOnline(false);
  world().Step();
  const std::shared_ptr<AsyncOperation> op = ui().operation;
  ASSERT_TRUE(op);
  EXPECT_TRUE(Active("Canvas/Loading"));
  for (int i = 0; i < 100 && world().engine().activeScene().name() == "GamePlay"; ++i) {
    EXPECT_EQ(ui().operation, op);  // the same load, however many frames it takes
    world().Step();
  }
  EXPECT_EQ(world().engine().activeScene().name(), "Splash");
  EXPECT_TRUE(op->isDone());
}

// Without a "Splash" in the scene list the watch's load fails: once, not every frame, and the
// loading screen does not stay up at 0%.
TEST_F(ConnectionTest, LosingTheNetworkWithoutASplashSceneFailsOnce) {
  StartDay();
  SetOnline(false);
  // Thirty frames would give a watch that tried again every frame time to log many failures.
  world().Step(30);
  EXPECT_FALSE(Active("Canvas/Loading"));
  EXPECT_EQ(world().engine().activeScene().name(), "GamePlay");
  ASSERT_TRUE(ui().operation);
  EXPECT_TRUE(ui().operation->failed());
  // Each comparison adds 0 or 1, so this counts the error entries that hold the text.
  size_t failures = 0;
  for (const std::string& e : world().log().Errors())
    failures += e.find("Loading 'Splash' failed") != std::string::npos;
  EXPECT_EQ(failures, 1u) << Errors();
}

TEST_F(ConnectionTest, PausedWithoutNetworkQuits) {
  StartDay();
  world().engine().SendApplicationPause(true);
  world().engine().SendApplicationPause(false);
  EXPECT_FALSE(world().engine().quitRequested());

  // Resuming is tried before pausing because a quit request, once made, would hide whether the
  // resume had caused it.
  SetOnline(false);
  world().engine().SendApplicationPause(false);  // resuming does nothing
  EXPECT_FALSE(world().engine().quitRequested());
  world().engine().SendApplicationPause(true);
  EXPECT_TRUE(world().engine().quitRequested());
}

}  // namespace
}  // namespace sd::game::test
