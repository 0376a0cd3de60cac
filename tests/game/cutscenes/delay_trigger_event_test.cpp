/*
 * Checks that a delay fires its events after the given game time, or at once for zero and below,
 * with the countdown label and camera focus held only while it runs. The waits are counted in
 * frames, 60 to a second. Probe A counts the events of Delay, which has a label and a focus point,
 * and probe B those of Silent, which has neither.
 */
#include <gmock/gmock.h>

#include "tests/game/cutscenes/cutscene_world.h"

namespace sd::game::test {
namespace {

// A delay with a countdown label and a focus point that it releases at its end.
class DelayTest : public CutsceneTest {
 protected:
  void SetUp() override {
    Load(R"(  - name: Delay
    components:
      - type: DelayTriggerEvent
        Events: [{target: Probes/A, call: Probe.Hit}]
        FocusPoint: {ref: Spot}
        foucsAuto: true
        TimerText: {ref: Timer}
  - name: Silent
    components:
      - type: DelayTriggerEvent
        Events: [{target: Probes/B, call: Probe.Hit}]
  - name: Spot
    position: [0, 1, 5]
  - name: Timer
    active: false
    components: [{type: Text}]
)");
  }
  DelayTriggerEvent& delay() { return world().Get<DelayTriggerEvent>("Delay"); }
  Text& label() { return world().Get<Text>("Timer"); }
  bool focused() { return world().Get<CameraManager>("Managers").focus; }
};

TEST_F(DelayTest, CountsDownThreeTwoOneZeroThenFiresAndReleasesTheCamera) {
  delay().TriggerEvent(3);
  EXPECT_TRUE(focused());
  std::vector<std::string> shown;
  int frames = 0;
  // The limit of 400 frames ends the loop if the events never fire. A text is recorded only when
  // it differs from the last one, so each number appears once.
  while (Hits("A") == 0 && frames < 400) {
    if (Active("Timer") && (shown.empty() || shown.back() != label().text))
      shown.push_back(label().text);
    world().Step();
    ++frames;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
  // 3 seconds at 60 frames each make 180.
  EXPECT_NEAR(frames, 180, 2);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_FALSE(Active("Timer"));
  EXPECT_FALSE(focused());
}

TEST_F(DelayTest, ZeroOrNegativeFiresAtOnceWithoutShowingTheLabel) {
  for (float time : {0.0f, -2.0f}) {
    SCOPED_TRACE(time);
    const int before = Hits("A");
    delay().TriggerEvent(time);
    EXPECT_EQ(Hits("A"), before + 1);
    EXPECT_FALSE(Active("Timer"));
  }
}

TEST_F(DelayTest, FrozenTimeNeverFinishes) {
  Time::SetTimeScale(0);
  delay().TriggerEvent(1);
  world().Get<DelayTriggerEvent>("Silent").TriggerEvent(1);
  // 300 frames would be five seconds at normal speed, far beyond the delay of 1.
  world().Step(300);
  Time::SetTimeScale(1);
  EXPECT_EQ(Hits("A"), 0);
  EXPECT_EQ(Hits("B"), 0);
  // Ten frames more than the full second still to run.
  world().Step(70);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_EQ(Hits("B"), 1);
}

TEST_F(DelayTest, TwoCallsRunSideBySide) {
  world().Get<DelayTriggerEvent>("Silent").TriggerEvent(0.5f);
  world().Get<DelayTriggerEvent>("Silent").TriggerEvent(1.0f);
  // Frame 35 lies past the first delay's 30 frames, and frame 65 past the second's 60. A second
  // call that replaced the first would give only one hit.
  world().Step(35);
  EXPECT_EQ(Hits("B"), 1);
  world().Step(30);
  EXPECT_EQ(Hits("B"), 2);
}

// Switched off halfway: the events never fire, but the label and the camera are given back.
TEST_F(DelayTest, SwitchedOffHalfwayHidesTheLabelAndReleasesTheFocus) {
  delay().TriggerEvent(3);
  world().Step(60);
  ASSERT_TRUE(Active("Timer"));
  ASSERT_TRUE(focused());
  world().Get("Delay").SetActive(false);
  EXPECT_FALSE(Active("Timer"));
  EXPECT_FALSE(focused());
  world().Get("Delay").SetActive(true);
  // Only about 120 frames were left, so a countdown resumed by switching on again would have fired
  // by now.
  world().Step(300);
  EXPECT_EQ(Hits("A"), 0);
}

}  // namespace
}  // namespace sd::game::test
