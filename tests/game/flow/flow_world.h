#pragma once
// A small day for the flow's behaviour tests: the four managers (and the camera and cutscene
// managers the start-up also calls) on "Managers", a HUD canvas
// with the clock, two cash labels and the completion, alert, help and loading panels, and three
// chapters under "Activities" (WakeUp, Breakfast, Mall). Every chapter's OnInit, OnComplete and
// OnFailed lists hit the counters under "Probes". The store and the services' data live in a
// fresh folder per test; with the outlets (both trackers and the advert controller) in the day,
// the screens reach the hit and event files and the adverts asked for reach the log.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/ads.h"
#include "game/flow/flow.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/ads/outlets.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

// Counts the calls of an event list.
class Counter final : public Component {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

inline void RegisterTestTypes(reflect::Registry& r) {
  RegisterAllTypes(r);
  r.Component<Counter>("Counter").field("hits", &Counter::hits).operation("Hit", &Counter::Hit);
}

inline std::string ChapterYaml(const std::string& name, int cash, const std::string& time,
                               float delay = 0, bool active = true) {
  return "      - name: " + name + "\n        active: " + (active ? "true" : "false") +
         "\n        components:\n          - type: Activity\n            Cash: " +
         std::to_string(cash) + "\n            Time: \"" + time +
         "\"\n            OnInitDelayTimer: " + std::to_string(delay) +
         "\n            OnInit: [{target: Probes/Init, call: Counter.Hit}]"
         "\n            OnComplete: [{target: Probes/Complete, call: Counter.Hit}]"
         "\n            OnFailed: [{target: Probes/Failed, call: Counter.Hit}]\n";
}

inline std::string DefaultChapters() {
  return ChapterYaml("WakeUp", 100, "6:30 AM") + ChapterYaml("Breakfast", 200, "7:15 AM") +
         ChapterYaml("Mall", 300, "5:30 PM");
}

inline std::string DayYaml(const std::string& chapters = DefaultChapters(), bool trackers = false) {
  const std::string trackersYaml =
      trackers
          ? "  - name: Trackers\n    components: [{type: GoogleAnalytics}, {type: FB_Analytics}]\n"
            "  - name: Admob\n    components: [{type: AdmobScript}]\n"
          : "";
  return R"(objects:
  - name: Managers
    components:
      - type: GameManager
        Player: {ref: Player}
        DoubleXCash: 150
      - type: UIManager
        ActivityCompletePanel: {ref: Canvas/Complete}
        AlertPanel: {ref: Canvas/Alert}
        Loading: {ref: Canvas/Loading}
        infoPanel: {ref: Canvas/Help}
        LoadingSlider: {ref: Canvas/Loading/Bar}
        ActivityCompleteCashTxt: {ref: Canvas/Complete/Reward}
        TimerTxt: {ref: Canvas/Clock}
        AlertMsgText: {ref: Canvas/Alert/Message}
        LoadingText: {ref: Canvas/Loading/Percent}
        infoText: {ref: Canvas/Help/Sentence}
        AlertPanelActionButton: {ref: Canvas/Alert/Action}
        PlayerControls: [{ref: Canvas/Walk}, {ref: Canvas/Joystick}]
        CarControls: [{ref: Canvas/Ride}]
      - type: SaveManager
        Cashtxt: [{ref: Canvas/Cash}, {ref: Canvas/Complete/Balance}]
      - type: DialogueManager
      - type: ActivityManager
        Activities: {ref: Activities}
      - type: CameraManager
        MainCamera: {ref: Rig}
      - type: TimelineManager
        CutsceneCamera: {ref: Cutscene Camera}
        Fade: {ref: Canvas/Fade}
  - name: Player
    components: [{type: Animator}, {type: TimelineHandler}]
  - name: Rig
    components: [{type: OrbitCamera}]
    children: [{name: Pivot, children: [{name: Camera, components: [{type: Camera}]}]}]
  - {name: Cutscene Camera, active: false, components: [{type: Camera}]}
  - name: Canvas
    children:
      - {name: Clock, components: [{type: Text}]}
      - {name: Cash, components: [{type: Text}]}
      - name: Complete
        active: false
        children:
          - {name: Reward, components: [{type: Text}]}
          - {name: Balance, components: [{type: Text}]}
      - name: Alert
        active: false
        children:
          - {name: Message, components: [{type: Text}]}
          - {name: Action, components: [{type: Button}]}
      - name: Help
        active: false
        children: [{name: Sentence, components: [{type: Text}]}]
      - name: Loading
        active: false
        children:
          - {name: Bar, components: [{type: Slider}]}
          - {name: Percent, components: [{type: Text}]}
      - {name: Walk}
      - {name: Joystick}
      - {name: Ride, active: false}
      - {name: Fade, components: [{type: CanvasGroup, alpha: 0, blocksRaycasts: false}]}
)" + trackersYaml +
         R"(  - name: Probes
    children:
      - {name: Init, components: [{type: Counter}]}
      - {name: Complete, components: [{type: Counter}]}
      - {name: Failed, components: [{type: Counter}]}
  - name: Activities
    children:
)" + chapters;
}

class FlowTest : public ::testing::Test {
 protected:
  FlowTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sd-flow-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_ = Store::Open(dir_);
    Prefs::Install(store_.get());
    services_ = MakeServices(dir_);
    GameManager::count = 0;
  }
  ~FlowTest() override {
    world_.reset();
    poller_.reset();
    services_.reset();
    Prefs::Install(nullptr);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Puts both trackers and the advert controller into the day, so every screen report and
  // advert request reaches them.
  void RecordOutlets() { trackers_ = true; }

  // Loads the day with the given stored values and runs its first frame (the start-up).
  void StartDay(int activity = 0, int cash = 0, const std::string& chapters = DefaultChapters()) {
    Prefs::SetInt("Activity", activity);
    Prefs::SetInt("Cash", cash);
    LoadDay(chapters);
    world().Step();
  }
  void LoadDay(const std::string& chapters = DefaultChapters()) {
    world_.reset();  // one engine at a time
    poller_.reset();
    // Fresh services with each world: the advert network's clock starts with the engine's.
    services_.reset();
    services_ = MakeServices(dir_);
    world_ = std::make_unique<sd::test::TestWorld>(RegisterTestTypes);
    poller_ = std::make_unique<ServicesPoller>(*services_, world_->engine());
    world_->engine().AddSystem(poller_.get());
    ASSERT_TRUE(world_->LoadScene(DayYaml(chapters, trackers_), "GamePlay")) << Errors();
  }

  sd::test::TestWorld& world() { return *world_; }
  Services& services() { return *services_; }
  std::string Label(std::string_view path) { return world().Get<Text>(path).text; }
  bool Active(std::string_view path) { return world().Get(path).activeSelf(); }
  int Hits(std::string_view probe) {
    return world().Get<Counter>("Probes/" + std::string(probe)).hits;
  }
  std::string Errors() {
    std::string s;
    for (auto& e : world_->log().Errors()) s += e + "\n";
    return s;
  }
  UIManager& ui() { return world().Get<UIManager>("Managers"); }
  SaveManager& save() { return world().Get<SaveManager>("Managers"); }
  GameManager& game() { return world().Get<GameManager>("Managers"); }
  ActivityManager& activities() { return world().Get<ActivityManager>("Managers"); }
  Activity& chapter(std::string_view name) {
    return world().Get<Activity>("Activities/" + std::string(name));
  }

  // The screens each back end received since the last ForgetReports (none without trackers):
  // the game's tracker's hit titles, the analytics log's event names.
  std::vector<std::string> google() const {
    auto all = HitScreens(dir_);
    return {all.begin() + std::min(all.size(), googleSeen_), all.end()};
  }
  std::vector<std::string> fb() const {
    auto all = EventNames(dir_);
    return {all.begin() + std::min(all.size(), fbSeen_), all.end()};
  }
  void ForgetReports() {
    googleSeen_ = HitScreens(dir_).size();
    fbSeen_ = EventNames(dir_).size();
  }
  // Adverts asked of the controller (shown or not, by what had loaded).
  int interstitials() const { return InterstitialsAsked(world_->log()); }
  int rewarded() const { return RewardedAsked(world_->log()); }
  bool trackers_ = false;

 protected:
  std::unique_ptr<sd::test::TestWorld> world_;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<ServicesPoller> poller_;
  size_t googleSeen_ = 0, fbSeen_ = 0;
};

}  // namespace sd::game::test
