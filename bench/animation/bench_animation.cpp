// One animation frame of a crowd: N characters on the six-state teacher controller, each fed
// damped "Forward" and "Turn" as the player motor does, some switching states, all moving by
// root motion; and N people posed from glTF clips.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/animation/animation.h"

namespace {

void BM_AnimatorUpdate(benchmark::State& state) {
  const int n = int(state.range(0));
  sd::Engine engine;
  sd::AnimationSystem animation;
  engine.AddSystem(&animation);
  auto controller = sd::Assets::Load<sd::AnimatorController>("animators/teacher.yaml");
  if (!controller || controller->states.size() != 6) {
    state.SkipWithError("animators/teacher.yaml did not load as a six-state controller");
    return;
  }
  std::vector<sd::Animator*> animators;
  for (int i = 0; i < n; ++i) {
    sd::SceneObject& o = engine.CreateObject("Character " + std::to_string(i));
    o.transform().SetPosition({float(i % 20), 0, float(i / 20)});
    sd::Animator& a = o.AddComponent<sd::Animator>();
    a.SetController(controller);
    animators.push_back(&a);
  }
  engine.Step(0);
  const float dt = 1.f / 60;
  uint64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < n; ++i) {
      // A slow wave of walking and running across the crowd, and a gentle turn.
      const float forward = 0.5f + 0.5f * std::sin(float(frame) * 0.02f + float(i));
      animators[size_t(i)]->SetFloat("Forward", forward, 0.1f, dt);
      animators[size_t(i)]->SetFloat("Turn", 0.2f, 0.1f, dt);
    }
    animation.OnAnimate(dt);
  }
  benchmark::DoNotOptimize(animators.front()->deltaPosition());
  engine.RemoveSystem(&animation);
}
BENCHMARK(BM_AnimatorUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

// One animation frame of N people on the shared skeleton (19 bones) playing Idle and Walk
// from the teacher model, each switching every half second with a 0.3 s cross-fade, so at
// any time about half of them blend two clips; bones are written back to their transforms.
void BM_AnimatorPose(benchmark::State& state) {
  const int n = int(state.range(0));
  sd::Engine engine;
  sd::AnimationSystem animation;
  engine.AddSystem(&animation);
  sd::ModelRef teacher = sd::Assets::Load<sd::Model>("models/teacher.glb");
  auto controller = sd::AnimatorController::FromYaml(R"(
parameters: {Walking: bool}
states:
  - {name: Idle, clip: "models/teacher.glb#Idle"}
  - {name: Walk, clip: "models/teacher.glb#Walk"}
transitions:
  - {from: Idle, to: Walk, when: Walking, duration: 0.3}
  - {from: Walk, to: Idle, when: "!Walking", duration: 0.3}
)",
                                                     "animators/bench_pose.yaml");
  if (!teacher || !controller) {
    state.SkipWithError("models/teacher.glb or its Idle and Walk clips did not load");
    return;
  }
  std::vector<sd::Animator*> animators;
  for (int i = 0; i < n; ++i) {
    sd::SceneObject& o = engine.CreateObject("Person " + std::to_string(i));
    o.transform().SetPosition({float(i % 10), 0, float(i / 10)});
    auto& body = o.AddComponent<sd::SkinnedMeshRenderer>();
    body.model = teacher;
    body.SetMeshField({"Body"});
    body.BuildSkeleton();
    sd::Animator& a = o.AddComponent<sd::Animator>();
    a.SetController(controller);
    animators.push_back(&a);
  }
  engine.Step(0);
  const float dt = 1.f / 60;
  uint64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < n; ++i)
      if ((frame + uint64_t(i) * 7) % 30 == 0)
        animators[size_t(i)]->SetBool("Walking", !animators[size_t(i)]->GetBool("Walking"));
    animation.OnAnimate(dt);
  }
  benchmark::DoNotOptimize(animators.front()->deltaPosition());
  engine.RemoveSystem(&animation);
}
BENCHMARK(BM_AnimatorPose)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
