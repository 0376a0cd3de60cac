// Focus mode of the camera manager over the orbit rig, the protector and the HUD's controls.

#include <functional>

#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// The manager's glide rates are configured away from their defaults (7, 15), so restoring
// "the configured rates" is told apart from restoring the defaults.
std::string Scene(const std::string& manager =
                      "        GamePlayCamera: {ref: CameraRig/Pivot/Main "
                      "Camera}\n") {
  // The `manager` text lands inside the CameraManager mapping, so it must keep the eight-space
  // indent of the fields above it. Passing an empty string leaves GamePlayCamera unset, which the
  // missing-parts test relies on.
  return std::string(kGround) + RigYaml("        m_MoveSpeed: 5\n") + TeacherYaml("[2, 0, 1]") +
         R"(  - name: Managers
    components:
      - {type: GameManager, Player: {ref: Teacher}}
      - {type: UIManager, Controls: {ref: HUD/Controls}}
      - type: CameraManager
        MoveSpeed: 6
        RotationSpeed: 12
        FollowOffset: [0, 1, 0]
        MainCamera: {ref: CameraRig}
        WallProtector: {ref: CameraRig}
)" + manager +
         R"(  - name: HUD
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - {name: Controls, components: [{type: RectTransform}, {type: CanvasGroup}]}
  - {name: Sign, position: [0, 0, 8], rotation: [0, 180, 0]}
)";
}

// The errors of this fixture's own parts: the start-up's notes about managers the fixture
// leaves out are not the camera's business.
std::vector<std::string> OwnErrors(PlayerWorld& w) {
  std::vector<std::string> out;
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test: a
  // message that merely contains the text further in is kept.
  for (const std::string& e : w.log().Errors())
    if (e.rfind("GameInit: the scene has no", 0) != 0) out.push_back(e);
  return out;
}

// A settled scene ready to enter focus mode. `cm` points into the world held by `w`, so it is
// valid only as long as this object lives.
struct Focused {
  PlayerWorld w;
  CameraManager* cm = nullptr;
  Focused() {
    // EXPECT rather than ASSERT, because the fatal macros return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(w.Load(Scene()));
    cm = &w.Get<CameraManager>("Managers");
    w.Step(100);  // the rig settles behind the teacher
  }
  Transform& cam() { return w.Get("CameraRig/Pivot/Main Camera").transform(); }
};

// Checks both directions of the switch right after the call, before a step runs, and then lets the
// scene run to see that the state holds.
TEST(CameraManagerTest, FocusGlidesToTheFrontOfTheTargetAndReleasingRestoresTheRig) {
  Focused f;
  // Taken before focusing, since the glide moves the camera away from this offset and releasing
  // has to bring it back exactly.
  const Vec3 localInRig = f.cm->GamePlayerCameraLocalPosition;
  EXPECT_EQ(localInRig, (Vec3{0, 0, -4})) << "kept by Init at start-up";
  auto& rig = f.w.Get<OrbitCamera>("CameraRig");
  auto& protector = f.w.Get<CameraWallProtector>("CameraRig");
  auto& controls = f.w.Get<CanvasGroup>("HUD/Controls");

  const Vec3 viewBefore = f.cam().forward();
  // Turning her makes the later view check meaningful: a release that swung the rig behind her new
  // heading would no longer match `viewBefore`.
  f.w.Get("Teacher").transform().SetEulerAngles({0, 120, 0});  // she turned away meanwhile
  f.cm->FocusThis(true, &f.w.Get("Sign"));
  EXPECT_TRUE(f.cm->focus);
  EXPECT_FALSE(rig.enabled());
  EXPECT_FALSE(protector.enabled());
  EXPECT_EQ(controls.alpha, 0);
  EXPECT_FALSE(controls.blocksRaycasts);
  // No step has run since FocusThis, so the rig must already stand exactly on the player when the
  // call returns.
  EXPECT_EQ(f.w.Get("CameraRig").transform().position(), f.w.Get("Teacher").transform().position());

  // With MoveSpeed 6 a step covers 0.02 x 6 = 0.12 of the way that is left. After 100 steps
  // 0.88^100, about 0.000003 of it, remains, far inside the 1 cm tolerance.
  f.w.Step(100);
  // The sign faces -Z: its front is at z = 7, and the offset lifts the point by a metre.
  EXPECT_NEAR(glm::distance(f.cam().position(), Vec3{0, 1, 7}), 0, 0.01f);
  // From (0, 1, 7) the sign's origin lies down and ahead, along (0, -1, 1). A dot product above
  // 0.999 allows about 2.5 degrees of error.
  EXPECT_GT(glm::dot(f.cam().forward(), glm::normalize(Vec3{0, 0, 8} - f.cam().position())),
            0.999f);

  f.cm->Focus(false);
  EXPECT_TRUE(rig.enabled()) << "the rig follows again";
  EXPECT_TRUE(protector.enabled());
  EXPECT_EQ(f.cam().localPosition(), localInRig);
  EXPECT_EQ(controls.alpha, 1);
  EXPECT_TRUE(controls.blocksRaycasts);

  f.w.Step(5);
  EXPECT_GT(glm::dot(f.cam().forward(), viewBefore), 0.999f) << "the rig looks where it did";
  // Being enabled does not prove that the rig follows, so she is moved almost 6 m and the rig has
  // three seconds to catch up.
  f.w.Get("Teacher").transform().SetPosition({-3, 0, -2});
  f.w.Step(150);
  EXPECT_NEAR(glm::distance(f.w.Get("CameraRig").transform().position(), Vec3{-3, 0, -2}), 0,
              0.05f);
  EXPECT_EQ(OwnErrors(f.w), std::vector<std::string>{});
}

// The four-argument call overrides the glide rates for one focus only. The configured 6 and 12
// must return with the next two-argument call and also when focus is switched off.
TEST(CameraManagerTest, FocusThisSetsOrRestoresTheGlideRates) {
  struct Case {
    const char* name;
    std::function<void(CameraManager&, SceneObject*)> call;
    float move, rotate;
  } cases[] = {
      {"two arguments", [](CameraManager& c, SceneObject* t) { c.FocusThis(true, t); }, 6, 12},
      {"four arguments", [](CameraManager& c, SceneObject* t) { c.FocusThis(true, t, 5, 3); }, 5,
       3},
      {"four arguments, focus off",
       [](CameraManager& c, SceneObject* t) { c.FocusThis(false, t, 5, 3); }, 6, 12},
      {"two arguments after four",
       [](CameraManager& c, SceneObject* t) {
         // Leaves 5 and 3 behind on purpose, so the second call has something to undo.
         c.FocusThis(true, t, 5, 3);
         c.FocusThis(true, t);
       },
       6, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Focused f;
    SceneObject* sign = &f.w.Get("Sign");
    c.call(*f.cm, sign);
    EXPECT_EQ(f.cm->MoveSpeed, c.move);
    EXPECT_EQ(f.cm->RotationSpeed, c.rotate);
    // Holds for the focus-off case too: the target is stored even when the call does not enter
    // focus mode.
    EXPECT_EQ(f.cm->Target.get(), sign);
    // Without focus the camera does not glide to the sign, so there is no step to measure.
    if (!f.cm->focus) continue;
    // One physics step covers step time x MoveSpeed of the way.
    const Vec3 goal{0, 1, 7};
    // At rate 6 one step leaves 0.88 of the distance, at rate 5 it leaves 0.90. This shows that
    // the glide really uses the rate, not only that the field holds it.
    const float before = glm::distance(f.cam().position(), goal);
    f.w.Step();
    EXPECT_NEAR(glm::distance(f.cam().position(), goal), before * (1 - 0.02f * c.move), 1e-3f);
  }
}

TEST(CameraManagerTest, MissingPartsAreReportedOnceAndTheSceneRunsOn) {
  struct Case {
    const char* name;
    std::string manager;
    bool target;
    const char* error;
  } cases[] = {
      {"no target", "        GamePlayCamera: {ref: CameraRig/Pivot/Main Camera}\n", false,
       "CameraManager: 'Managers' is in focus mode with no Target"},
      {"no camera", "", true, "CameraManager: 'Managers' has no GamePlayCamera"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(Scene(c.manager)));
    w.Step();
    auto& cm = w.Get<CameraManager>("Managers");
    // A null target still enters focus mode; the manager has to report it and carry on.
    cm.FocusThis(true, c.target ? &w.Get("Sign") : nullptr);
    // Fifty steps in focus mode, while the comparison below accepts a single message.
    w.Step(50);
    EXPECT_EQ(OwnErrors(w), std::vector<std::string>{c.error});
    // Leaving focus must give the rig back even though the glide never had all its parts.
    cm.Focus(false);
    EXPECT_TRUE(w.Get<OrbitCamera>("CameraRig").enabled());
  }
}

}  // namespace
}  // namespace sd::game::test
