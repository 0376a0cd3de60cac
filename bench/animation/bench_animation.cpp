// One animation frame of a crowd: N characters on the six-state teacher controller, each fed
// damped "Forward" and "Turn" as the player motor does, some switching states, all moving by
// root motion.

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

}  // namespace

BENCHMARK_MAIN();
