/*
 * Checks path finding over a mesh baked from box colliders, the agents that follow it, and the
 * settings a bake accepts. Most navigation tests build a Yard, whose constructor loads a scene and
 * so bakes its mesh; they then place an agent, give it an order and step 0.02 s frames to see what
 * it does. A parameterised suite loads one bad surface per case and expects one logged error and
 * no mesh. The last two tests need no engine: they fill a type registry and check the ranges and
 * members it publishes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/reflect/reflect.h"

namespace sd::test {
namespace {

// A 20 x 20 m floor with a wall across the middle from the west edge to x = 3: a walker from
// (-5, 0, -5) to (-5, 0, 5) must go round its end at x = 3.
void BuildYard(Scene& s) {
  // The surface sits on the parent and the colliders on its children, so the bake has to gather
  // geometry from below its own object.
  SceneObject& yard = s.CreateObject("Yard");
  yard.AddComponent<NavMeshSurface>();
  SceneObject& floor = s.CreateObject("Floor", &yard);
  // The box is 1 m thick, so a centre at -0.5 puts the walking surface at y = 0, the height the
  // tests use for positions.
  floor.transform().SetLocalPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
  SceneObject& wall = s.CreateObject("Wall", &yard);
  // Centre -3.5 with a width of 13 spans x = -10 to 3, and a depth of 0.5 spans z = -0.25 to 0.25.
  // The only gap is the 7 m between x = 3 and the floor's edge at 10.
  wall.transform().SetLocalPosition({-3.5f, 1, 0});
  wall.AddComponent<BoxCollider>().SetSize({13, 2, 0.5f});
}

// An engine with physics and navigation and the yard already loaded. The systems are declared
// before the engine, so they are destroyed after it.
struct Yard {
  PhysicsWorld physics;
  NavigationSystem navigation;
  Engine engine;
  CaptureSink log;
  CodeSceneSource scenes;
  Yard() {
    engine.AddSystem(&physics);
    engine.AddSystem(&navigation);
    scenes.AddScene("Yard", BuildYard);
    scenes.AddScene("Empty", [](Scene&) {});
    engine.SetSceneSource(&scenes);
    // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and cannot
    // be used in a constructor. Tests that need the mesh check it again themselves.
    EXPECT_TRUE(engine.LoadSceneNow("Yard"));
  }
  ~Yard() {
    // The engine holds pointers to both systems, so they are taken out before any member is
    // destroyed, in the reverse of the order they were added.
    engine.RemoveSystem(&navigation);
    engine.RemoveSystem(&physics);
  }
  // Makes an agent with no motor beside it, so the agent moves its own transform. The position is
  // set before the component is added.
  NavMeshAgent& Walker(Vec3 at) {
    SceneObject& o = engine.CreateObject("Walker");
    o.transform().SetPosition(at);
    return o.AddComponent<NavMeshAgent>();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(0.02);
  }
};

TEST(Navigation, AgentWalksAroundTheWallToItsDestination) {
  Yard y;
  ASSERT_TRUE(y.navigation.hasMesh());
  NavMeshAgent& agent = y.Walker({-5, 0, -5});
  // The agent gets one frame in the scene before its first order.
  y.Step(1);
  agent.SetDestination({-5, 0, 5});
  // No frame runs between the order and this check, so SetDestination must find the path within
  // the call.
  ASSERT_TRUE(agent.hasPath());
  float farthestX = -5;
  // Ends on arrival or after 600 frames, which is 12 s of simulated time. An agent that gets stuck
  // leaves the loop too and fails the distance check below.
  for (int i = 0; i < 600 && glm::distance(agent.transform().position(), Vec3(-5, 0, 5)) > 0.2f;
       ++i) {
    y.Step(1);
    farthestX = std::max(farthestX, agent.transform().position().x);
    Vec3 p = agent.transform().position();
    // These bounds are the wall's own footprint, tested every frame because a look at the end
    // position alone would not show a shortcut through it.
    ASSERT_FALSE(p.x < 3 && std::abs(p.z) < 0.25f) << "walked through the wall at " << p.x;
  }
  EXPECT_NEAR(glm::distance(agent.transform().position(), Vec3(-5, 0, 5)), 0, 0.2f);
  // The wall ends at x = 3, so a detour round it must have gone beyond that.
  EXPECT_GT(farthestX, 3.0f);
  EXPECT_LE(glm::length(agent.velocity()), agent.speed + 1e-3f);
  // Another 0.4 s lets the agent finish the last 0.2 m that the loop left open.
  y.Step(20);
  EXPECT_NEAR(glm::length(agent.desiredVelocity()), 0, 1e-3) << "arrived: wants nothing more";
}

TEST(Navigation, DestinationOffTheMeshIsLoggedOnceAndTheAgentKeepsStill) {
  Yard y;
  NavMeshAgent& agent = y.Walker({-5, 0, -5});
  y.Step(1);
  // The same bad order is repeated on each of ten frames, as a script's update would do, yet one
  // error is expected in total. The floor ends at 10, so (50, 50) is far outside it.
  for (int i = 0; i < 10; ++i) {
    agent.SetDestination({50, 0, 50});
    y.Step(1);
  }
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.desiredVelocity(), Vec3(0, 0, 0));
  EXPECT_NEAR(glm::distance(agent.transform().position(), Vec3(-5, 0, -5)), 0, 0.05f);
  EXPECT_EQ(y.log.Errors().size(), 1u);
  EXPECT_TRUE(y.log.ContainsSubstring("is off the navigation mesh"));
}

TEST(Navigation, MotorDrivenAgentOnlyOffersItsDesiredVelocity) {
  Yard y;
  SceneObject& o = y.engine.CreateObject("Runner");
  o.transform().SetPosition({-5, 0, -5});
  // A motor on the same object makes the agent leave the transform alone; it then just publishes
  // the velocity it would like.
  o.AddComponent<CharacterMotor>();
  auto& agent = o.AddComponent<NavMeshAgent>();
  y.Step(2);
  agent.speed = 2;
  agent.SetDestination({-5, 0, 5});
  y.Step(1);
  Vec3 v = agent.desiredVelocity();
  // The wish has the full speed of 2 one frame after the order, with no ramp-up.
  EXPECT_NEAR(glm::length(v), 2, 1e-3);
  // The goal is straight along +Z, so a direct line would have x = 0. A positive x shows that the
  // velocity follows the path's first leg.
  EXPECT_GT(v.x, 0) << "heads for the end of the wall";
  EXPECT_EQ(o.transform().position(), Vec3(-5, 0, -5)) << "the agent itself moves nothing";
  // The path stays in place here; a speed of 0 alone must bring the wish to exactly zero.
  agent.speed = 0;
  y.Step(1);
  EXPECT_EQ(agent.desiredVelocity(), Vec3(0, 0, 0));
  agent.speed = 2;
  agent.Stop();
  y.Step(1);
  EXPECT_EQ(agent.desiredVelocity(), Vec3(0, 0, 0));
  // No new destination is given, so a full-speed wish after this can come only from the path held
  // since before Stop.
  agent.Resume();
  y.Step(1);
  EXPECT_NEAR(glm::length(agent.desiredVelocity()), 2, 1e-3) << "the path was kept while stopped";
  // Unlike Stop, this discards the path itself.
  agent.ResetPath();
  y.Step(1);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.desiredVelocity(), Vec3(0, 0, 0));
}

TEST(Navigation, MeshIsBakedOncePerSceneAndReusedOnReload) {
  Yard y;
  EXPECT_EQ(y.navigation.bakeCount(), 1u);
  std::vector<Vec3> corners;
  EXPECT_TRUE(y.navigation.CalculatePath({-5, 0, -5}, {-5, 0, 5}, corners));
  // A straight path has two corners, start and end; going round the wall needs at least one more.
  EXPECT_GE(corners.size(), 3u);
  ASSERT_TRUE(y.engine.LoadSceneNow("Empty"));
  // The mesh belongs to the loaded scene and goes with it.
  EXPECT_FALSE(y.navigation.hasMesh());
  ASSERT_TRUE(y.engine.LoadSceneNow("Yard"));
  EXPECT_TRUE(y.navigation.hasMesh());
  // The mesh is back but the count has not risen, so the second load used the first bake's result.
  EXPECT_EQ(y.navigation.bakeCount(), 1u);
  Vec3 onMesh;
  // The point is 1 m above the floor, within the reach of 2. The next one is 30 m past the edge at
  // x = 10, so nothing is found.
  EXPECT_TRUE(y.navigation.SamplePosition({0, 1, 5}, onMesh, 2));
  EXPECT_FALSE(y.navigation.SamplePosition({40, 0, 0}, onMesh, 2));
}

TEST(Navigation, WarpJumpsToTheMesh) {
  Yard y;
  NavMeshAgent& agent = y.Walker({-5, 0, -5});
  y.Step(1);
  // The target is 0.5 above the floor and the agent ends at y = 0: Warp snaps to the mesh, and
  // does so at once, without a frame. A target 50 m off the floor returns false.
  EXPECT_TRUE(agent.Warp({6, 0.5f, 6}));
  EXPECT_NEAR(glm::distance(agent.transform().position(), Vec3(6, 0, 6)), 0, 0.1f);
  EXPECT_FALSE(agent.Warp({60, 0, 6}));
}

// Surfaces the bake must refuse with a logged reason rather than hand to Recast: degenerate or
// non-finite settings and geometry, and grids past the bake's bounds.
struct Unbakeable {
  // Becomes the test's name suffix, so gtest allows just letters, digits and underscores here.
  const char* name;
  Vec3 scale;
  Vec3 size;
  // Changes the surface's settings while the scene is being built, ahead of the bake.
  std::function<void(NavMeshSurface&)> tune;
  const char* reason;
};

class BakeRefuses : public testing::TestWithParam<Unbakeable> {};

TEST_P(BakeRefuses, WithALoggedErrorAndNoMesh) {
  const Unbakeable& u = GetParam();
  PhysicsWorld physics;
  NavigationSystem navigation;
  Engine engine;
  CaptureSink log;
  CodeSceneSource scenes;
  engine.AddSystem(&physics);
  engine.AddSystem(&navigation);
  // Captures by reference, which holds because the scene is built inside LoadSceneNow below, while
  // the parameter is alive.
  scenes.AddScene("Bad", [&](Scene& s) {
    SceneObject& g = s.CreateObject("G");
    g.transform().SetLocalScale(u.scale);
    g.AddComponent<BoxCollider>().SetSize(u.size);
    u.tune(g.AddComponent<NavMeshSurface>());
  });
  engine.SetSceneSource(&scenes);
  // A refused bake must not fail the load: the scene comes up without a mesh.
  ASSERT_TRUE(engine.LoadSceneNow("Bad"));
  EXPECT_FALSE(navigation.hasMesh());
  // Fatal, since the next checks index the first error.
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_THAT(log.Errors()[0],
              testing::HasSubstr("Navigation: the surface 'G' of 'Bad' cannot be baked: "));
  EXPECT_THAT(log.Errors()[0], testing::HasSubstr(u.reason));
  Vec3 hit;
  // A query without a mesh must answer false.
  EXPECT_FALSE(navigation.SamplePosition({0, 0, 0}, hit, 5));
  engine.RemoveSystem(&navigation);
  engine.RemoveSystem(&physics);
}

// Leaves the surface at its defaults, so the geometry alone is what the bake refuses.
const auto kAsIs = [](NavMeshSurface&) {};
// Each row breaks one thing. A z scale of 0 leaves the box no area; 4200 m at a voxel of 1 m makes
// 4200 cells along one axis. 1e30 and 3e38 are still finite floats, so a test for infinity would
// not catch them, and 1e30 squared overflows a float.
INSTANTIATE_TEST_SUITE_P(
    Navigation, BakeRefuses,
    testing::Values(
        Unbakeable{"FlattenedBox", {10, 1, 0}, {1, 1, 1}, kAsIs, "no walkable area"},
        Unbakeable{"HugeBox", {1, 1, 1}, {1e30f, 1, 1e30f}, kAsIs, "more than a bake takes"},
        Unbakeable{"HugeScale", {100000, 1, 100000}, {1, 1, 1}, kAsIs, "more than a bake takes"},
        Unbakeable{"LongerThanAnAxisMay",
                   {1, 1, 1},
                   {4200, 1, 20},
                   [](NavMeshSurface& s) { s.voxelSize = 1; },
                   "4200 x 20 cells"},
        Unbakeable{"FarTooTall", {1, 1, 1}, {20, 1e30f, 20}, kAsIs, "m tall"},
        Unbakeable{"InfiniteCollider", {1, 1, 1}, {20, 1, INFINITY}, kAsIs, "not finite"},
        Unbakeable{"HugeVoxel",
                   {1, 1, 1},
                   {20, 1, 20},
                   [](NavMeshSurface& s) { s.voxelSize = 3e38f; },
                   "voxelSize"},
        Unbakeable{"NanVoxel",
                   {1, 1, 1},
                   {20, 1, 20},
                   [](NavMeshSurface& s) { s.voxelSize = NAN; },
                   "voxelSize"},
        Unbakeable{"HugeAgent",
                   {1, 1, 1},
                   {20, 1, 20},
                   [](NavMeshSurface& s) { s.agentRadius = 1e30f; },
                   "agentRadius"},
        Unbakeable{"NanSlope",
                   {1, 1, 1},
                   {20, 1, 20},
                   [](NavMeshSurface& s) { s.agentSlope = NAN; },
                   "agentSlope"}),
    [](const testing::TestParamInfo<Unbakeable>& i) { return std::string(i.param.name); });

// What the bake would refuse, a check of the scene file already reports where it is written.
TEST(NavigationRegistration, SurfaceSettingsOutsideTheBakesBoundsAreProblemsOfTheFile) {
  reflect::Registry r;
  reflect::RegisterCoreTypes(r);
  RegisterPhysicsTypes(r);
  RegisterNavigationTypes(r);
  reflect::Content content(r);
  // The third surface sits on its upper limits (climb 100, slope 90, voxel 10) and must raise no
  // problem, so those bounds are inclusive.
  content.AddScene(
      "Yard",
      "objects:\n"
      "  - name: G\n"
      "    components:\n"
      "      - {type: NavMeshSurface, voxelSize: 3e38, agentRadius: 1e30}\n"
      "      - {type: NavMeshSurface, agentSlope: -5, agentHeight: 2, voxelSize: 0.01}\n"
      "      - {type: NavMeshSurface, agentClimb: 100, agentSlope: 90, voxelSize: 10}\n");
  std::vector<std::string> problems;
  for (const auto& p : content.ReadScene("Yard")->problems()) problems.push_back(p.ToString());
  // Problems come in file order, with the line and column of the value itself: in row 4 the text
  // 3e38 starts at column 43.
  EXPECT_THAT(problems,
              testing::ElementsAre("scenes/Yard.yaml:4:43: 3e38 is out of range (0.02 to 10)",
                                   "scenes/Yard.yaml:4:62: 1e30 is out of range (0 to 100)",
                                   "scenes/Yard.yaml:5:44: -5 is out of range (0 to 90)",
                                   "scenes/Yard.yaml:5:75: 0.01 is out of range (0.02 to 10)"));
}

TEST(NavigationRegistration, AgentFields) {
  reflect::Registry r;
  RegisterPhysicsTypes(r);
  RegisterNavigationTypes(r);
  const reflect::TypeInfo* agent = r.FindType("NavMeshAgent");
  // Fatal, because the loops below dereference the type.
  ASSERT_NE(agent, nullptr);
  for (const char* f : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "destination",
                        "desiredVelocity", "isStopped"})
    EXPECT_NE(agent->FindField(f), nullptr) << f;
  for (const char* op : {"Stop", "ResetPath"})
    EXPECT_FALSE(agent->FindOperations(op).empty()) << op;
  EXPECT_NE(r.FindType("NavMeshSurface"), nullptr);
}

}  // namespace
}  // namespace sd::test
