/*
 * Puts one EnemyController in a baked yard and checks when it runs to its goal, when it stops, and
 * how catches complete the activity. Play must come first in a test: it loads the day, attaches
 * physics and navigation, bakes the yard and parks the player far away. Tests then steer the
 * runner only by moving the player closer or further off, or call OnCaught directly. The catch
 * count is static and so outlives a world, which is why replaying the chapter has its own test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/characters/enemy_controller.h"
#include "platform/animation/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

// The flow's small day with a yard to run in: a floor on a navigation surface, the runner's
// goal 15 m ahead, and one runner.
const std::string kYard = R"(  - name: Yard
    components: [{type: NavMeshSurface}]
    children:
      - name: Floor
        position: [0, -0.5, 0]
        components: [{type: BoxCollider, size: [40, 1, 40]}]
  - name: Goal
    position: [0, 0, 15]
  - name: Runner
    components:
      - {type: Rigidbody, mass: 40, constraints: FreezeRotation}
      - {type: CapsuleCollider, center: [0, 0.7, 0], radius: 0.25, height: 1.4}
      - {type: CharacterMotor}
      - {type: NavMeshAgent}
      - {type: Animator}
      - {type: EnemyController, target: {ref: Goal}}
)";

class ChaseTest : public FlowTest {
 protected:
  // This body runs before the members and the FlowTest base are destroyed, so the engine lets go
  // of both systems while they still exist.
  ~ChaseTest() override { Leave(); }

  // A gameplay start with the yard baked before the first frame.
  void Play() {
    // A second Play must detach the systems from the world they were added to before another day
    // is loaded. On the first call added_ is false and this does nothing.
    Leave();
    // Set before loading, so a replay starts from the same chapter index whatever an earlier play
    // left in the preferences.
    Prefs::SetInt("Activity", 0);
    LoadDay(DefaultChapters() + kYard);
    world().Get<Animator>("Runner").SetController(
        Assets::Load<AnimatorController>("animators/student.yaml"));
    world().engine().AddSystem(&physics_);
    world().engine().AddSystem(&navigation_);
    // Set before the bake is asserted: if that fails, Play returns early and Leave still has to
    // remove both systems.
    added_ = true;
    ASSERT_TRUE(navigation_.Bake("Yard"));
    Player().transform().SetPosition({0, 0, -30});
    // The floor's top is at y 0 (centre -0.5, height 1) and so is the capsule's foot (centre 0.7,
    // height 1.4), so the runner starts already standing.
    world().Step(30);  // the runner settles on the floor, the player far away
  }
  void Leave() {
    if (!added_) return;
    world().engine().RemoveSystem(&navigation_);
    world().engine().RemoveSystem(&physics_);
    added_ = false;
  }

  SceneObject& Player() { return world().Get("Player"); }
  EnemyController& runner() { return world().Get<EnemyController>("Runner"); }
  NavMeshAgent& agent() { return world().Get<NavMeshAgent>("Runner"); }
  Vec3 at() { return world().Get("Runner").transform().position(); }
  // Rounds to the nearest frame, because plain truncation could lose a frame to float error in the
  // division.
  void Seconds(float s) { world().Step(int(std::lround(s / sd::test::TestWorld::kDt))); }

  PhysicsWorld physics_;
  NavigationSystem navigation_;
  bool added_ = false;
};

TEST_F(ChaseTest, RunsWhenThePlayerIsAtMostTheLookRadiusAway) {
  Play();
  struct Case {
    const char* name;
    bool beyond;
    float speed;
  };
  for (const Case c : {Case{"exactly at the radius", false, 2}, Case{"just beyond", true, 0}}) {
    SCOPED_TRACE(c.name);
    Player().transform().SetPosition(at() + Vec3{0, 0, -10});
    // The distance is measured instead of taken as 10, since adding to a position and subtracting
    // again can round, and the first case needs exact equality.
    const float d = glm::distance(Player().transform().position(), at());
    // Moves the radius, not the player: nextafter gives the largest float below d, so the player
    // is outside by the smallest possible amount.
    runner().lookRadius = c.beyond ? std::nextafter(d, 0.0f) : d;
    world().Step();
    EXPECT_FLOAT_EQ(agent().speed, c.speed);
    // Sends the player away again so the next case starts with a runner that is standing still.
    Player().transform().SetPosition({0, 0, -30});
    world().Step(5);
  }
}

TEST_F(ChaseTest, LeavingTheRadiusStopsTheRunnerAtOnceAndComingBackResumes) {
  Play();
  // The player stands behind the runner and the goal lies ahead on +z, so running shows as a
  // growing z.
  Player().transform().SetPosition(at() + Vec3{0, 0, -5});
  world().Step(60);
  const float ran = at().z;
  EXPECT_GT(ran, 0.5f) << "runs toward its goal";
  EXPECT_EQ(agent().destination(), world().Get("Goal").transform().position());

  Player().transform().SetPosition({0, 0, -30});
  world().Step(2);
  EXPECT_FLOAT_EQ(agent().speed, 0);
  const Vec3 stopped = at();
  world().Step(30);
  EXPECT_LT(glm::distance(at(), stopped), 0.02f);

  Player().transform().SetPosition(at() + Vec3{0, 0, -5});
  world().Step(60);
  EXPECT_GT(at().z, stopped.z + 0.5f);
  EXPECT_EQ(agent().destination(), world().Get("Goal").transform().position());
}

TEST_F(ChaseTest, TheThirdCatchCompletesTheActivityOnceThreeSecondsLater) {
  Play();
  Player().transform().SetPosition(at() + Vec3{0, 0, -5});
  world().Step(30);
  for (int i = 0; i < 3; ++i) runner().OnCaught();
  EXPECT_EQ(EnemyController::f_Caughted, 3);
  EXPECT_TRUE(agent().isStopped());
  const Vec3 caught = at();
  // 2.9 s and then 0.2 s more bracket the three-second delay: nothing may complete before it, and
  // exactly one completion must follow.
  Seconds(2.9f);
  EXPECT_EQ(Hits("Complete"), 0);
  EXPECT_LT(glm::distance(at(), caught), 0.05f) << "a caught runner stays where it was caught";
  Seconds(0.2f);
  EXPECT_EQ(Hits("Complete"), 1);

  runner().OnCaught();
  // Longer than the delay, so a second completion would have had time to show.
  Seconds(4);
  EXPECT_EQ(Hits("Complete"), 1) << "a fourth catch does nothing more";
}

TEST_F(ChaseTest, EveryGameplayStartCountsCatchesFromZero) {
  Play();
  for (int i = 0; i < 3; ++i) runner().OnCaught();
  Seconds(3.1f);
  ASSERT_EQ(Hits("Complete"), 1);

  Play();  // the chapter played again in the same run
  // Without a reset the next catches would count as 4, 5 and 6, and the third one of this play
  // would complete nothing.
  EXPECT_EQ(EnemyController::f_Caughted, 0);
  for (int i = 0; i < 3; ++i) runner().OnCaught();
  Seconds(3.1f);
  EXPECT_EQ(Hits("Complete"), 1);
}

TEST_F(ChaseTest, WithNoChapterRunningTheThirdCatchCompletesNothing) {
  Play();
  // Cleared after the start-up, so the delayed completion finds no chapter and must pass quietly,
  // without an error.
  activities().currentActivity = nullptr;
  const size_t errors = world().log().Errors().size();
  for (int i = 0; i < 3; ++i) runner().OnCaught();
  Seconds(3.1f);
  EXPECT_EQ(Hits("Complete"), 0);
  EXPECT_EQ(world().log().Errors().size(), errors);
}

}  // namespace
}  // namespace sd::game::test
