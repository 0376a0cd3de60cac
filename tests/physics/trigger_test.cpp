/*
 * Checks which objects hear of a trigger being entered or left, and when. Every TriggerJournal in
 * a scene writes to the one journal, so a comparison covers the order of messages as well as their
 * text. Tests change the scene, step it, compare the journal and clear it before the next phase.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/physics/physics_world.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A static trigger volume at the origin and a kinematic visitor that starts outside it.
struct ZoneScene : PhysicsScene {
  SceneObject* zone;
  SceneObject* visitor;
  ZoneScene() {
    // The zone reaches from -1 to 1 on each axis, so the visitor at x = 5 starts well clear of it.
    zone = &Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    zone->AddComponent<TriggerJournal>(&journal);
    visitor = &Ball("Visitor", {5, 0, 0}, 0.25f, true);
    visitor->SetTag("Player");
    visitor->AddComponent<TriggerJournal>(&journal);
    // Stepping here lets tests see that an apart pair writes nothing before Enter.
    Step(2);
  }
  void Enter() {
    visitor->transform().SetPosition({0, 0, 0});
    Step();
  }
};

TEST(Triggers, EnterOnceOnBothSidesThenNothingWhileInside) {
  ZoneScene s;
  EXPECT_THAT(s.journal, IsEmpty());
  s.Enter();
  EXPECT_THAT(s.journal, ElementsAre("Zone enter Visitor", "Visitor enter Zone"));
  s.journal.clear();
  // The ball still lies wholly inside: 0.3 + 0.25 = 0.55, short of the face at 1. Movement within
  // the volume must not count as a new entry.
  s.visitor->transform().SetPosition({0.3f, 0, 0});
  s.Step(20);
  EXPECT_THAT(s.journal, IsEmpty());
  // A lookup by the base type finds the same component as one by its own type.
  EXPECT_EQ(s.zone->FindComponent<BoxCollider>(), s.zone->FindComponent<Collider>());
}

// One way of ending an overlap, with the messages expected at two moments. The lists are separate
// because switching something off is heard inside the call itself, while moving away or destroying
// the visitor is heard only in the next step.
struct LeaveCase {
  const char* name;
  // Makes googletest print the case's name instead of the raw bytes of the struct.
  friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(ZoneScene&)> leave;
  std::vector<std::string> atOnce;      // before the next step
  std::vector<std::string> afterFrame;  // after one more frame
};

class TriggerLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(TriggerLeave, ProducesTheExit) {
  const LeaveCase& c = GetParam();
  ZoneScene s;
  s.Enter();
  s.journal.clear();
  c.leave(s);
  // Compared before any step, so only messages sent from within leave itself can be here.
  EXPECT_THAT(s.journal, ElementsAreArray(c.atOnce));
  s.journal.clear();
  s.Step();
  EXPECT_THAT(s.journal, ElementsAreArray(c.afterFrame));
  s.journal.clear();
  // Further steps would expose an exit that is sent again later.
  s.Step(5);
  EXPECT_THAT(s.journal, IsEmpty()) << "exactly one exit per pair";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TriggerLeave,
    ::testing::Values(LeaveCase{"MovesOut",
                                [](ZoneScene& s) {
                                  s.visitor->transform().SetPosition({5, 0, 0});
                                },
                                {},
                                {"Zone exit Visitor", "Visitor exit Zone"}},
                      // The switched-off object hears nothing; the volume hears at once.
                      LeaveCase{"SwitchedOff",
                                [](ZoneScene& s) { s.visitor->SetActive(false); },
                                {"Zone exit Visitor"},
                                {}},
                      LeaveCase{"VolumeSwitchedOff",
                                [](ZoneScene& s) { s.zone->SetActive(false); },
                                {"Visitor exit Zone"},
                                {}},
                      LeaveCase{"ColliderDisabled",
                                [](ZoneScene& s) {
                                  // Only the collider goes; both objects stay active, so both
                                  // journals hear it, unlike the cases that switch off an object.
                                  s.visitor->FindComponent<Collider>()->SetEnabled(false);
                                },
                                {"Zone exit Visitor", "Visitor exit Zone"},
                                {}},
                      LeaveCase{"Destroyed",
                                [](ZoneScene& s) { s.engine.Destroy(s.visitor); },
                                {},
                                {"Zone exit Visitor"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Triggers, ColliderOnAChildAlsoTellsItsBodysObject) {
  ZoneScene s;
  SceneObject& cart = s.engine.CreateObject("Cart");
  cart.transform().SetPosition({0, 5, 0});
  cart.AddComponent<Rigidbody>().SetIsKinematic(true);
  cart.AddComponent<TriggerJournal>(&s.journal);
  SceneObject& bumper = s.engine.CreateObject("Bumper", &cart);
  bumper.AddComponent<SphereCollider>().SetRadius(0.3f);
  s.Step();
  EXPECT_EQ(bumper.FindComponent<Collider>()->attachedRigidbody(), cart.FindComponent<Rigidbody>());
  cart.transform().SetPosition({0, 0.5f, 0});
  s.Step();
  // The zone is told of the object that holds the collider, Bumper, while the message about the
  // zone reaches the journal on Cart, which holds the body.
  EXPECT_THAT(s.journal, ElementsAre("Zone enter Bumper", "Cart enter Zone"));
}

// The mat spans y from -0.25 to 0.75 and the ball comes to rest with its centre at 0.25, inside
// it. Falling asleep there must bring neither an exit nor a second enter.
TEST(Triggers, BodyComingToRestInsideStaysInside) {
  PhysicsScene s;
  auto& journal = s.journal;
  s.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  s.Box("Mat", {0, 0.25f, 0}, {2, 1, 2}, 0, true).AddComponent<TriggerJournal>(&journal);
  SceneObject& ball = s.Ball("Ball", {0, 3, 0}, 0.25f);
  s.Step(250);  // falls, settles and goes to sleep
  EXPECT_TRUE(ball.FindComponent<Rigidbody>()->IsSleeping());
  EXPECT_NEAR(ball.transform().position().y, 0.25f, 0.02f);
  EXPECT_THAT(journal, ElementsAre("Mat enter Ball"));
}

// The rock lies wholly within the zone from the start, so the silence comes from neither having a
// moving body, not from a lack of overlap.
TEST(Triggers, TwoStaticCollidersNeverMeet) {
  PhysicsScene s;
  auto& journal = s.journal;
  s.Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true).AddComponent<TriggerJournal>(&journal);
  s.Box("Rock", {0, 0, 0}, {1, 1, 1});
  s.Step(3);
  EXPECT_THAT(journal, IsEmpty());
}

}  // namespace
}  // namespace sd::test
