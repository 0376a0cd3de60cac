// UI hot paths: a raycast against many widgets, and re-laying the canvases out after a change.

#include <benchmark/benchmark.h>

#include "platform/ui/ui.h"

namespace sd {
namespace {

// n widgets spread over 3 canvases, in rows of panels with an image each, a few levels deep.
struct UiScene {
  InputSystem input;
  EventSystem events;
  Engine engine;
  std::vector<RectTransform*> rects;

  explicit UiScene(int n) {
    engine.AddSystem(&input);
    engine.AddSystem(&events);
    for (int c = 0; c < 3; ++c) {
      SceneObject& canvas = engine.CreateObject("Canvas" + std::to_string(c));
      canvas.AddComponent<RectTransform>();
      canvas.AddComponent<Canvas>().sortingOrder = c;
      SceneObject* panel = nullptr;
      for (int i = c; i < n; i += 3) {
        if (i % 30 < 3) {
          panel = &engine.CreateObject("Panel" + std::to_string(i), &canvas);
          auto& prt = panel->AddComponent<RectTransform>();
          prt.anchorMin = {0, 0};
          prt.anchorMax = {1, 1};
          prt.sizeDelta = {-20, -20};
          panel->AddComponent<CanvasGroup>();
        }
        SceneObject& o = engine.CreateObject("W" + std::to_string(i), panel);
        auto& rt = o.AddComponent<RectTransform>();
        rt.sizeDelta = {40, 30};
        rt.anchorMin = rt.anchorMax = {float(i % 37) / 37, float(i % 23) / 23};
        o.AddComponent<Image>();
        rects.push_back(&rt);
      }
    }
    engine.Step(1.0 / 60);
  }
};

// A point that misses every widget: the worst case, every widget is tested.
void BM_UIRaycast(benchmark::State& state) {
  UiScene scene(int(state.range(0)));
  const Vec2 miss{1919, 1079};
  for (auto _ : state) benchmark::DoNotOptimize(scene.events.Raycast(miss));
  state.SetLabel("ns per raycast");
}
BENCHMARK(BM_UIRaycast)->Arg(500);

void BM_UILayout(benchmark::State& state) {
  UiScene scene(int(state.range(0)));
  float size = 40;
  for (auto _ : state) {
    size = size == 40 ? 41 : 40;
    scene.rects[scene.rects.size() / 2]->sizeDelta.x = size;
    scene.events.Refresh();
  }
  state.SetLabel("re-layout after a change");
}
BENCHMARK(BM_UILayout)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
