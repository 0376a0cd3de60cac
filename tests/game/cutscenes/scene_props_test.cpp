/*
 * Exercises small scene components inside a world loaded from YAML: a door, a body that is placed
 * by hand, a bus stop, a stored value and a bus with passengers. Each test loads its own objects,
 * drives the component by a direct call, by frames or by its event lists, then reads the result
 * from neighbouring components, Prefs or the log. Prefs links two of the tests: one reads the
 * SelectedBus key to choose a timeline, the other writes that key from event lists.
 */
#include <gmock/gmock.h>

#include "tests/game/cutscenes/cutscene_world.h"

namespace sd::game::test {
namespace {

using PropsTest = CutsceneTest;

TEST_F(PropsTest, DoorTellsItsAnimatorWhichWayItOpens) {
  for (auto [type, expected] : {std::pair{"IN", 0}, std::pair{"OUT", 1}}) {
    SCOPED_TRACE(type);
    Load(R"(  - name: Door
    components: [{type: Animator}]
    children:
      - name: Leaf
        components: [{type: Door, openType: )" +
         std::string(type) + "}]\n");
    Animator& animator = world().Get<Animator>("Door");
    // The default of 7 matches neither expected value, so the 0 for "IN" can only come from
    // SetType. The controller has to be set first because it declares the parameter.
    animator.SetController(AnimatorController::FromYaml(
        "parameters: {TypeOpen: {type: int, default: 7}}\nstates: [{name: Closed}]\n",
        "door.yaml"));
    world().Get<Door>("Door/Leaf").SetType();
    EXPECT_EQ(animator.GetInteger("TypeOpen"), expected);
  }
}

TEST_F(PropsTest, PlacingAFallingBodyStopsIt) {
  Load(R"(  - name: Crate
    position: [30, 20, 0]
    components:
      - {type: BoxCollider}
      - {type: Rigidbody}
      - {type: PositionRotationSet}
  - name: Shelf
    position: [31, 2, 4]
    rotation: [0, 90, 0]
)");
  // The crate must really be falling, or the zero velocity checked after placing it would prove
  // nothing.
  world().Step(30);
  Rigidbody& body = world().Get<Rigidbody>("Crate");
  ASSERT_LT(body.velocity().y, -1.0f);
  world().Get<PositionRotationSet>("Crate").SetPositionAndRotation(&world().Get("Shelf"));
  EXPECT_EQ(body.velocity(), Vec3(0, 0, 0));
  const Transform& crate = world().Get("Crate").transform();
  EXPECT_NEAR(glm::distance(crate.position(), Vec3(31, 2, 4)), 0.0f, 1e-4f);
  EXPECT_NEAR(math::Angle(crate.rotation(), math::Euler({0, 90, 0})), 0.0f, 1e-3f);
  world().Step();  // one more step of gravity is all it has picked up since
  EXPECT_GT(body.velocity().y, -0.5f);
}

TEST_F(PropsTest, BusStopPlaysTheChosenBusOrNothing) {
  struct Case {
    int selected;  // -1: the key is absent
    int timelines;
    const char* plays;  // nullptr: nothing
    bool error;
  };
  // The stored choice counts from one: 1 plays bus0 and 5 plays bus4. Absent, 0 and 6 play nothing
  // without complaint, while 4 with only two timelines also logs one error.
  const Case cases[] = {
      {-1, 5, nullptr, false}, {0, 5, nullptr, false}, {1, 5, "bus0", false}, {3, 5, "bus2", false},
      {5, 5, "bus4", false},   {6, 5, nullptr, false}, {4, 2, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Load(R"(  - name: Stop
    components:
      - {type: PlayableDirector, playOnAwake: false}
      - {type: BusStopTimeLines, Station: {ref: Stop}}
)");
    // The first row leaves the key unwritten, before any later row stores a value.
    if (c.selected >= 0) Prefs::SetInt("SelectedBus", c.selected);
    BusStopTimeLines& stop = world().Get<BusStopTimeLines>("Stop");
    for (int i = 0; i < c.timelines; ++i)
      stop.Scenes.push_back(EventsTimeline(5, "bus" + std::to_string(i)));
    // Cleared after loading, so the error count covers PlayTimeline alone.
    world().log().Clear();
    stop.PlayTimeline();
    PlayableDirector& station = world().Get<PlayableDirector>("Stop");
    if (c.plays) {
      ASSERT_NE(station.playableAsset, nullptr);
      EXPECT_EQ(station.playableAsset->assetPath, std::string("timelines/") + c.plays + ".yaml");
    } else {
      EXPECT_EQ(station.playableAsset, nullptr);
    }
    EXPECT_EQ(world().log().Errors().size(), c.error ? 1u : 0u) << Errors();
  }
}

// A chapter's choice reaches the bus stop through the stored value an event list writes.
TEST_F(PropsTest, StoredValueWritesItsKeyFromAnEventList) {
  Load(R"(  - name: Choice
    components:
      - {type: StoredValue, Key: SelectedBus, Value: 2}
      - type: EventTriggers
        OnEnableEvent: [{target: Choice, call: StoredValue.Store, arg: 4}]
        OnStartEvent: [{target: Choice, call: StoredValue.Store}]
  - name: Unkeyed
    components: [{type: StoredValue, Value: 9}]
)");
  EXPECT_EQ(Prefs::GetInt("SelectedBus"), 2);  // enabled with 4, then its first frame wrote 2
  // Coming back on runs the enable list again but not the start list, so the 4 is no longer
  // overwritten by 2.
  world().Get("Choice").SetActive(false);
  world().Get("Choice").SetActive(true);
  EXPECT_EQ(Prefs::GetInt("SelectedBus"), 4);
  world().log().Clear();
  world().Get<StoredValue>("Unkeyed").Store();
  EXPECT_EQ(world().log().Errors(),
            std::vector<std::string>{"Unkeyed: StoredValue.Key is not set"});
}

TEST_F(PropsTest, PassengersRideWithTheBusKeepingTheirPlace) {
  Load(R"(  - name: Bus
    position: [5, 0, 5]
    rotation: [0, 90, 0]
    components: [{type: BusManager, passengers: {ref: Riders}}]
  - name: Riders
    position: [6, 1, 5]
)");
  // The path lookup below succeeds only if Riders now hangs under Bus. The bus is turned by 90
  // degrees and away from the origin, so keeping the old numbers as local coordinates would
  // visibly move the riders.
  world().Get<BusManager>("Bus").setChild(&world().Get("Bus"));
  SceneObject* riders = world().Find("Bus/Riders");
  ASSERT_NE(riders, nullptr);
  EXPECT_NEAR(glm::distance(riders->transform().position(), Vec3(6, 1, 5)), 0.0f, 1e-4f);
  // The bus moves 10 along z, so the riders must go from z 5 to z 15 with x and y unchanged.
  world().Get("Bus").transform().SetPosition({5, 0, 15});
  EXPECT_NEAR(glm::distance(riders->transform().position(), Vec3(6, 1, 15)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace sd::game::test
