// The way into the day: the splash timers, the main menu's and the chapter selection's loads,
// the chapter locks, and the self-removing curtain.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ads.h"
#include "game/flow/activity_selection.h"
#include "game/flow/load.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_loading.h"
#include "game/flow/splash.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

// Both buttons start active and the loading panel inactive, so a hidden button or a visible panel
// in a test is the menu's own doing.
constexpr const char* kMenu = R"(objects:
  - name: Menu
    components:
      - type: MainMenu
        Loading: {ref: Loading}
        LoadingSlider: {ref: Loading/Bar}
        LoadingText: {ref: Loading/Percent}
        PrivacyButton: {ref: Privacy}
        QuitButton: {ref: Quit}
  - {name: Privacy, components: [{type: Button}]}
  - {name: Quit, components: [{type: Button}]}
  - name: Loading
    active: false
    children:
      - {name: Bar, components: [{type: Slider}]}
      - {name: Percent, components: [{type: Text, text: "0%"}]}
)";

// Six chapter buttons, each with its lock.
std::string SelectionYaml() {
  // The two reference lists and the button objects are built in one loop so that index i means the
  // same chapter in all three. The comma left after the last entry is allowed in a YAML flow list.
  std::string levels, locks, buttons;
  for (int i = 0; i < 6; ++i) {
    const std::string b = "Chapters/C" + std::to_string(i);
    levels += "{ref: " + b + "}, ";
    locks += "{ref: " + b + "/Lock}, ";
    buttons += "      - {name: C" + std::to_string(i) +
               ", components: [{type: Button}], children: [{name: Lock}]}\n";
  }
  return R"(objects:
  - name: Selection
    components:
      - type: ActivitySelection
        loadingPanel: {ref: Loading}
        loadingBar: {ref: Loading/Bar}
        LoadingText: {ref: Loading/Percent}
        Levels: [)" +
         levels + "]\n        Locks: [" + locks + R"(]
  - name: Loading
    active: false
    children:
      - {name: Bar, components: [{type: Slider}]}
      - {name: Percent, components: [{type: Text, text: "0%"}]}
  - name: Chapters
    children:
)" + buttons;
}

// Replaces the single-scene day with a world that knows several scenes by name, so that loads from
// one to another really happen. The store and its folder still come from the base fixture and
// survive each Start, which lets a test write a value first and open a scene afterwards.
class MenuTest : public FlowTest {
 protected:
  // The time scale is global and outlives the world; left at 0 or 0.5 it would slow or stop the
  // tests that follow.
  ~MenuTest() override { sd::Time::SetTimeScale(1); }

  // A world holding the menu scenes and the small day as "GamePlay", started in `first`.
  void Start(const std::string& first, const std::string& yaml) {
    // The old world has to go first: make_unique alone would build the second engine while the
    // first was still alive.
    world_.reset();
    world_ = std::make_unique<sd::test::TestWorld>(RegisterTestTypes);
    world_->AddScene("MainMenu", kMenu);
    world_->AddScene("Modes", "objects: [{name: Modes}]");
    world_->AddScene("LevelSelection", SelectionYaml());
    world_->AddScene("GamePlay", DayYaml());
    ASSERT_TRUE(world_->LoadScene(yaml, first)) << Errors();
    world().Step();
  }
  std::string Scene() { return world().engine().activeScene().name(); }
  // Adding 0.5 rounds to the nearest frame count, so a quotient such as 56.9999 gives 57 frames
  // and not 56.
  void Seconds(double s) { world().Step(int(s / sd::test::TestWorld::kDt + 0.5)); }
  // Steps until the active scene is `scene` (at most `seconds`); the seconds it took.
  double Until(const std::string& scene, double seconds = 10) {
    // On a timeout the result is about `seconds`, not an error, so callers must compare it with a
    // smaller bound or an expected time to notice that the scene never came.
    int frames = 0;
    while (Scene() != scene && frames * sd::test::TestWorld::kDt < seconds) {
      world().Step();
      ++frames;
    }
    return frames * sd::test::TestWorld::kDt;
  }
};

TEST_F(MenuTest, ChaptersOpenUpToTheStoredUnlock) {
  struct Case {
    const char* name;
    bool stored;
    int unlocked;
    size_t open;
  };
  // A stored unlock of n opens n + 1 chapters, held between 1 and the number of buttons: 3 opens
  // 4, 99 opens all 6, and -1 still opens the first.
  const Case cases[] = {
      {"fresh install", false, 0, 1}, {"three", true, 3, 4}, {"beyond the last", true, 99, 6},
      {"negative", true, -1, 1},      {"zero", true, 0, 1},
  };
  for (const Case& c : cases) {
    // The store is shared by the rows, so the value of the previous one is overwritten first.
    Prefs::SetInt("UnlockActivity", 0);
    if (c.stored) Prefs::SetInt("UnlockActivity", c.unlocked);
    Start("LevelSelection", SelectionYaml());
    for (size_t i = 0; i < 6; ++i) {
      const std::string b = "Chapters/C" + std::to_string(i);
      EXPECT_EQ(world().Get<Button>(b).interactable, i < c.open) << c.name << " " << i;
      EXPECT_EQ(Active(b + "/Lock"), i >= c.open) << c.name << " " << i;
    }
  }
  // With no chapters at all the minimum of one does not apply, whatever the unlock says.
  EXPECT_EQ(ActivitySelection::OpenChapters(5, 0), 0u);
}

// Pressing a chapter stores it before anything loads, asks for an interstitial at once, holds
// the bar for a second, and the day then starts that chapter.
TEST_F(MenuTest, SelectingAChapterStoresItAndLoadsTheDay) {
  Prefs::SetInt("UnlockActivity", 2);
  Start("LevelSelection", SelectionYaml());
  sd::Time::SetTimeScale(0.5f);  // the selection runs at normal speed whatever came before
  Start("LevelSelection", SelectionYaml());
  EXPECT_FLOAT_EQ(sd::Time::timeScale(), 1);
  auto& selection = world().Get<ActivitySelection>("Selection");
  world().engine().CreateObject("Admob").AddComponent<AdmobScript>();
  // The count is read from the world's log, so the difference before and after isolates the advert
  // asked for by this press.
  const int asked = interstitials();
  selection.selectLevel(2);
  EXPECT_EQ(Prefs::GetInt("Activity"), 2);
  EXPECT_EQ(interstitials() - asked, 1);
  EXPECT_TRUE(Active("Loading"));
  // Together with the bound of one second below, this brackets the hold: nothing has started at
  // 0.95 s, and the day is active before 1.95 s.
  Seconds(0.95);
  EXPECT_FALSE(selection.operation) << "the load started before its second";
  EXPECT_EQ(Label("Loading/Percent"), "0%");
  EXPECT_LT(Until("GamePlay"), 1.0);
  // The new scene needs a frame of its own before its managers have picked the chapter. Stored
  // index 2 is the third one, Mall.
  world().Step();
  EXPECT_EQ(activities().currentActivity.get(), &chapter("Mall"));
  EXPECT_TRUE(world().log().Errors().empty()) << Errors();
}

TEST_F(MenuTest, MainMenuWaitsFourSecondsThenLoadsWithProgress) {
  // A stopped clock would freeze the four-second wait, so the menu has to set the scale back to 1
  // itself.
  sd::Time::SetTimeScale(0);
  Start("MainMenu", kMenu);
  EXPECT_FLOAT_EQ(sd::Time::timeScale(), 1);
  EXPECT_TRUE(world().log().Contains("MainMenu"));
  EXPECT_TRUE(world().log().Contains("Analytic Error"));  // no trackers here: swallowed
  EXPECT_FALSE(Active("Privacy"));                        // no privacy address set
  EXPECT_FALSE(Active("Quit"));                           // a phone has no Quit
  auto& menu = world().Get<MainMenu>("Menu");
  world().engine().CreateObject("Admob").AddComponent<AdmobScript>();
  const int asked = interstitials();
  menu.SceneLoad("Modes");
  EXPECT_TRUE(Active("Loading"));
  EXPECT_EQ(interstitials() - asked, 1);
  // Just short of four seconds no load may exist yet; the one-second limit on the next line then
  // catches a wait that is too long.
  Seconds(3.95);
  EXPECT_FALSE(menu.operation);
  EXPECT_LT(Until("Modes"), 1.0);
}

TEST_F(MenuTest, PercentShownForAProgress) {
  struct Case {
    float progress;
    const char* shown;
  };
  // A progress of 0.9 already counts as full: 0.45 / 0.9 = 0.5 gives 50%, and 1 is capped at 100%.
  for (const Case& c : {Case{0, "0%"}, Case{0.45f, "50%"}, Case{0.9f, "100%"}, Case{1, "100%"}})
    EXPECT_EQ(LoadingPercent(UIManager::LoadingFraction(c.progress)), c.shown) << c.progress;
}

// A scene that cannot load leaves the player in the menu with the panel down and the buttons
// usable, from either menu.
TEST_F(MenuTest, AnUnknownSceneDoesNotStrandThePlayer) {
  Start("MainMenu", kMenu);
  world().Get<MainMenu>("Menu").SceneLoad("Nowhere");
  // Long enough to pass the four-second wait, since the failure can appear only once the load is
  // attempted.
  Seconds(4.5);
  EXPECT_EQ(Scene(), "MainMenu");
  EXPECT_FALSE(Active("Loading"));
  EXPECT_TRUE(world().log().Contains("Loading 'Nowhere' failed; the loading screen is taken down"));

  // Unlike "Nowhere", this scene is registered, but it names a component type that does not exist,
  // so the failure comes from its content and not from the lookup.
  world().AddScene("Broken", "objects: [{name: X, components: [{type: NoSuchType}]}]");
  Start("LevelSelection", SelectionYaml());
  world().log().Clear();
  world().Get<ActivitySelection>("Selection").levelLoadSelection("Broken");
  // The selection holds for one second, not four, so a shorter run reaches the failed load.
  Seconds(1.5);
  EXPECT_EQ(Scene(), "LevelSelection");
  EXPECT_FALSE(Active("Loading"));
  EXPECT_TRUE(world().log().Contains("Loading 'Broken' failed; the loading screen is taken down"));
}

TEST_F(MenuTest, BackGoesToTheModesScreen) {
  Start("LevelSelection", SelectionYaml());
  world().Get<ActivitySelection>("Selection").backButton();
  EXPECT_NEAR(Until("Modes"), 1.0, 0.1);
}

// Its report goes straight to the trackers; without them in the scene the menu still opens.
TEST_F(MenuTest, TheSelectionWorksWithoutTrackers) {
  Start("LevelSelection", SelectionYaml());
  EXPECT_TRUE(world().log().Errors().empty()) << Errors();
  EXPECT_TRUE(world().Get<Button>("Chapters/C0").interactable);
}

// Both splash timers reach the menu even when the player arrives with the game paused.
TEST_F(MenuTest, SplashTimersLoadTheMenuFromAPausedGame) {
  struct Case {
    const char* type;
    double wait;
  };
  // Two separate classes whose names differ only in case, each with its own wait. The scale is
  // stopped again for each row because the previous one set it to 1.
  for (const Case& c : {Case{"Splash", Splash::kWait}, Case{"splash", splash::kWait}}) {
    sd::Time::SetTimeScale(0);
    Start("Splash", std::string("objects: [{name: Timer, components: [{type: ") + c.type + "}]}]");
    EXPECT_FLOAT_EQ(sd::Time::timeScale(), 1) << c.type;
    // Start has already run one frame, so the measured time may be slightly short of the wait; the
    // tolerance covers this. The limit of 12 s ends the loop if the menu never loads.
    EXPECT_NEAR(Until("MainMenu", 12), c.wait, 0.05) << c.type;
  }
}

class CurtainTest : public MenuTest {
 protected:
  // The registered curtain is static and shared between tests. One left over would make the next
  // curtain count as a later one, which goes at once instead of after five seconds.
  void SetUp() override { load::instance = nullptr; }
  bool Exists(std::string_view path) { return world().Find(path) != nullptr; }
};

TEST_F(CurtainTest, RemovesWhatItCoversAfterFiveSeconds) {
  struct Case {
    const char* name;
    std::string yaml;
    // An empty `stays` means that nothing is left over to check.
    std::string gone, stays;  // after 5 s
  };
  // The curtain takes its parent with it, except a parent named "1", which loses just the curtain.
  // Without a parent it removes its own object.
  const Case cases[] = {
      {"under an advert object",
       "objects: [{name: Ad, children: [{name: Curtain, components: [{type: load}]}]}]", "Ad", ""},
      {"under an object named 1",
       "objects: [{name: \"1\", children: [{name: Curtain, components: [{type: load}]}]}]",
       "1/Curtain", "1"},
      {"without a parent", "objects: [{name: Curtain, components: [{type: load}]}]", "Curtain", ""},
  };
  for (const Case& c : cases) {
    load::instance = nullptr;
    Start("Scene", c.yaml);
    // 4.9 s and then 5.1 s lie on either side of the five-second life.
    Seconds(4.9);
    EXPECT_TRUE(Exists(c.gone)) << c.name;
    Seconds(0.2);
    EXPECT_FALSE(Exists(c.gone)) << c.name;
    if (!c.stays.empty()) {
      EXPECT_TRUE(Exists(c.stays)) << c.name;
    }
  }
}

TEST_F(CurtainTest, ALaterCurtainGoesAtOnceWithItsParentUnlessNamedOne) {
  // First registers itself, being the first in the scene, so Second and Third find the place
  // taken. Second takes Ad along, while Third leaves its parent "1" standing.
  Start("Scene", R"(objects:
  - {name: First, components: [{type: load}]}
  - {name: Ad, children: [{name: Second, components: [{type: load}]}]}
  - {name: "1", children: [{name: Third, components: [{type: load}]}]}
)");
  world().Step();
  EXPECT_TRUE(Exists("First"));
  EXPECT_FALSE(Exists("Ad"));
  EXPECT_FALSE(Exists("1/Third"));
  EXPECT_TRUE(Exists("1"));
  EXPECT_EQ(load::instance.get(), &world().Get<load>("First"));
}

TEST_F(CurtainTest, WithAdvertsRemovedItGoesOnItsFirstFrame) {
  // SetUp cleared the registered curtain, so this one is the first and would normally last five
  // seconds; its early removal is due to the stored flag.
  Prefs::SetInt("adspur", 1);
  Start("Scene",
        "objects: [{name: \"1\", children: [{name: Curtain, components: [{type: load}]}]}]");
  world().Step();
  EXPECT_FALSE(Exists("1/Curtain"));
  EXPECT_TRUE(Exists("1"));
}

}  // namespace
}  // namespace sd::game::test
