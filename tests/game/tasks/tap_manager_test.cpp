/*
 * Checks which presses a TapManager passes on, for touch and for desktop, in a scene with one
 * button at the screen centre. Each test feeds scripted input, steps a frame so that the input
 * system takes it up, then calls Tap, which calls back with the position of each new press off the
 * UI.
 */
#include <gmock/gmock.h>

#include <vector>

#include "tests/game/tasks/tasks_world.h"

namespace sd::game::test {
namespace {

// A button in the middle of the screen (760..1160 x 340..740); everything else is the world.
const char* kTapScene = R"(  - name: Reader
    components: [{type: TapManager}]
  - name: UI
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - name: Button
        components:
          - {type: RectTransform, sizeDelta: [400, 400]}
          - {type: Image}
          - type: Button
)";

class TapManagerTest : public TaskTest {
 protected:
  void SetUp() override { Load(kTapScene); }
  TapManager& reader() { return world().Get<TapManager>("Reader"); }
  // Tap makes its calls before it returns, so the local vector is complete here; empty means no
  // call was made.
  std::vector<Vec3> Taps() {
    std::vector<Vec3> taps;
    reader().Tap([&](Vec3 p) { taps.push_back(p); });
    return taps;
  }
};

TEST_F(TapManagerTest, ReportsNewPressesOnTheWorldAndNoneOnTheUi) {
  // (960, 540) is the screen centre, on the button, and (100, 200) is clear of it. Device(7) is
  // neither Mobile nor DeskTop and must report nothing even off the button.
  const struct {
    Device device;
    Vec2 at;
    bool reported;
  } cases[] = {
      {Device::Mobile, {100, 200}, true},  {Device::Mobile, {960, 540}, false},
      {Device::DeskTop, {100, 200}, true}, {Device::DeskTop, {960, 540}, false},
      {Device(7), {100, 200}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.device) << " at " << c.at.x);
    reader().CurrentDevices = c.device;
    input().Tap(c.at);
    world().Step();
    const auto taps = Taps();
    if (c.reported)
      EXPECT_THAT(taps, testing::ElementsAre(Vec3(c.at.x, c.at.y, 0)));
    else
      EXPECT_TRUE(taps.empty());
    world().Step(3);  // the press ends
  }
}

TEST_F(TapManagerTest, AHeldTouchIsReportedOnlyInItsFirstFrame) {
  reader().CurrentDevices = Device::Mobile;
  input().FeedTouch(0, InputSystem::TouchEvent::Down, {100, 200});
  input().FeedTouch(1, InputSystem::TouchEvent::Down, {300, 400});
  world().Step();
  EXPECT_THAT(Taps(), testing::ElementsAre(Vec3(100, 200, 0), Vec3(300, 400, 0)));
  // Both fingers are still down, but their presses are no longer new.
  world().Step();
  EXPECT_TRUE(Taps().empty());
}

TEST_F(TapManagerTest, InitFollowsThePlatform) {
  input().SetPlatform(RuntimePlatform::Phone);
  reader().Init();
  EXPECT_EQ(reader().CurrentDevices, Device::Mobile);
  input().SetPlatform(RuntimePlatform::Desktop);
  reader().Init();
  EXPECT_EQ(reader().CurrentDevices, Device::DeskTop);
}

}  // namespace
}  // namespace sd::game::test
