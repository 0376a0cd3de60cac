// Broken player pieces in a scene: each says once what is missing, and the rest runs on.

#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// Puts one broken piece at a time into a scene of its own. The log is compared whole, so a message
// that comes back on later frames fails the case just as a missing or unexpected one does.
TEST(PlayerBadContentTest, EachMissingPieceIsReportedOnceAndTheSceneRunsOn) {
  struct Case {
    const char* name;
    std::string objects;
    // The full expected log in order; the rig case has two entries because two components each
    // miss the camera.
    std::vector<std::string> errors;
  } cases[] = {
      {"a rig without its children",
       "  - {name: CameraRig, components: [{type: OrbitCamera, m_MoveSpeed: 5}, "
       "{type: CameraWallProtector}]}\n",
       {"OrbitCamera: 'CameraRig' has no camera among its children; it follows without turning a "
        "camera",
        "CameraWallProtector: 'CameraRig' has no camera among its children"}},
      {"a player without an animator",
       "  - name: Player\n    tag: Player\n    components:\n"
       "      - {type: Rigidbody, constraints: FreezeRotation}\n"
       "      - {type: CapsuleCollider, center: [0, 0.9, 0], radius: 0.3, height: 1.8}\n"
       "      - type: PlayerMovement\n      - type: PlayerInput\n",
       {"PlayerMovement: 'Player' has no Animator; it cannot walk"}},
      {"a bicycle without wheels",
       "  - name: Bicycle\n    position: [0, 1, 0]\n    components:\n"
       "      - {type: Rigidbody, mass: 80}\n      - {type: BoxCollider}\n"
       "      - type: controlHub\n      - {type: CycleController, controlHub: {ref: Bicycle}}\n",
       {"CycleController: 'Bicycle' has no wheel colliders; it cannot be ridden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    // A healthy rig and teacher beside the broken piece keep working.
    ASSERT_TRUE(w.Load(std::string(kGround) + c.objects +
                           "  - {name: Walker, tag: Player, position: [5, 0, 5]}\n" +
                           TeacherYaml("[-5, 0, 0]", 60, "Untagged"),
                       true));
    // Both axes are held so that a piece reading either one gets input: the walking tests drive
    // with Vertical, the bicycle tests with Vertical2.
    w.input.SetAxis("Vertical", 1);
    w.input.SetAxis("Vertical2", 1);
    // Two seconds at 0.02 s a step, which gives a message logged per step plenty of chances to
    // repeat.
    w.Step(100);
    EXPECT_EQ(w.log().Errors(), c.errors);
    EXPECT_GT(w.Get("Teacher").transform().position().z, 1) << "the healthy teacher walks";
  }
}

}  // namespace
}  // namespace sd::game::test
