// The teacher's footsteps follow her stride: none while she stands, a step every stride while
// she walks, more often when she runs, taking the clips in turn.

#include "game/player/footsteps.h"
#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

const char* kCamera =
    "  - {name: Cam, tag: MainCamera, position: [-5, 3, 0], rotation: [20, 90, 0], "
    "components: [{type: Camera}]}\n";

std::string TeacherWithSteps() {
  return TeacherYaml() +
         "    children:\n"
         "      - name: Steps\n"
         "        components:\n"
         "          - {type: AudioSource, playOnAwake: false}\n"
         "          - {type: Footsteps, Source: {ref: Teacher/Steps}, Movement: {ref: Teacher},\n"
         "             Steps: [audio/footstep_1.wav, audio/footstep_2.wav]}\n";
}

TEST(FootstepsTest, StepsComeWithTheStrideAndNotWhileStanding) {
  int walking = 0;
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "walk");
    PlayerWorld w;
    w.world().AddAsset("audio/footstep_1.wav");
    w.world().AddAsset("audio/footstep_2.wav");
    ASSERT_TRUE(w.Load(std::string(kGround) + kCamera + TeacherWithSteps()));
    const Footsteps& steps = w.Get<Footsteps>("Teacher/Steps");
    w.Step(50);  // a second of standing
    EXPECT_EQ(steps.played, 0);
    w.input.SetAxis("Vertical", 1);
    if (run) w.input.SetButton("Run", InputSystem::Action::Down);
    w.Step(150);  // three seconds on the move
    const AudioSource& source = w.Get<AudioSource>("Teacher/Steps");
    ASSERT_NE(source.clip, nullptr);
    EXPECT_EQ(source.clip->name(), steps.played % 2 ? "footstep_1" : "footstep_2");
    if (run) {
      EXPECT_GT(steps.played, walking) << "running takes shorter strides";
    } else {
      walking = steps.played;
      EXPECT_GE(walking, 4);
      EXPECT_LE(walking, 7);
    }
    w.input.SetAxis("Vertical", 0);
    w.input.SetButton("Run", InputSystem::Action::Up);
    w.Step(50);  // she comes to a stop
    const int stopped = steps.played;
    w.Step(50);
    EXPECT_EQ(steps.played, stopped) << "no steps while standing";
  }
}

}  // namespace
}  // namespace sd::game::test
