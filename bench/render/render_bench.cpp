// Whole desktop frames (events, engine step, 3D pass with the sun's shadow map, canvases,
// present) of a 500-object scene at 1280 x 720 on a private Xvfb with Mesa's llvmpipe. One
// iteration is one frame; the median frame time is reported as `median_ms`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/desktop/desktop.h"
#include "app/options.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/frontend/xvfb.h"

namespace {

using namespace sd;

// A town square: a ground plane, 480 props in a grid (boxes, spheres, capsules, cylinders in
// eight colours, every fourth slowly turning), a camera above one edge, a sun casting
// shadows, and a canvas with a few labels and panels: 500 objects in all.
struct Square {
  InputSystem input;
  EventSystem events;
  RenderSystem render;
  reflect::Registry registry;
  app::Options options;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "sd-bench-render";
  std::unique_ptr<Services> services;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<app::Backend> backend;
  std::vector<Transform*> spinning;

  bool Open() {
    if (!test::Xvfb::Get().running()) return false;
    std::filesystem::create_directories(dir);
    ServicesConfig config;
    config.dataDir = dir;
    services = std::make_unique<Services>(Settings{}, config);
    engine = std::make_unique<Engine>();
    engine->AddSystem(&input);
    engine->AddSystem(&events);
    engine->AddSystem(&render);
    Build();
    options.screenWidth = 1280;
    options.screenHeight = 720;
    options.fps = 0;
    backend = app::MakeDesktopBackend();
    if (!backend) return false;
    app::BackendContext context{*engine, *services, registry, options};
    return backend->Open(context);
  }

  void Build() {
    int count = 0;
    SceneObject& cam = engine->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 9, -14});
    cam.transform().SetLocalEulerAngles({28, 0, 0});
    cam.AddComponent<Camera>();
    SceneObject& sun = engine->CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().type = LightType::Directional;
    count += 2;

    std::vector<MaterialRef> materials;
    const Color colors[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.2f, 0.4f, 0.9f, 1},
                            {0.9f, 0.8f, 0.2f, 1}, {0.8f, 0.4f, 0.9f, 1}, {0.3f, 0.8f, 0.8f, 1},
                            {0.9f, 0.5f, 0.2f, 1}, {0.6f, 0.6f, 0.6f, 1}};
    for (const Color& c : colors) {
      auto m = std::make_shared<Material>("prop");
      m->SetColor(c);
      materials.push_back(m);
    }
    auto add = [&](const char* name, PrimitiveType mesh, Vec3 pos, Vec3 scale, MaterialRef m) {
      SceneObject& o = engine->CreateObject(name);
      o.transform().SetLocalPosition(pos);
      o.transform().SetLocalScale(scale);
      auto& r = o.AddComponent<MeshRenderer>();
      r.mesh = mesh;
      r.sharedMaterials = {std::move(m)};
      ++count;
      return &o.transform();
    };
    add("Ground", PrimitiveType::Plane, {0, 0, 10}, {6, 1, 6}, materials[7]);
    const PrimitiveType meshes[] = {PrimitiveType::Box, PrimitiveType::Sphere,
                                    PrimitiveType::Capsule, PrimitiveType::Cylinder};
    for (int i = 0; i < 480; ++i) {
      const int x = i % 24, z = i / 24;
      Transform* t = add("Prop", meshes[i % 4], {float(x - 12) * 1.6f, 0.5f, float(z) * 1.6f},
                         {0.8f, 0.8f, 0.8f}, materials[size_t(i) % 8]);
      if (i % 4 == 0) spinning.push_back(t);
    }
    SceneObject& canvas = engine->CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    ++count;
    for (; count < 500; ++count) {
      const int k = 500 - count;
      SceneObject& o = engine->CreateObject("Widget", &canvas);
      auto& rt = o.AddComponent<RectTransform>();
      rt.sizeDelta = {360, 80};
      rt.SetAnchoredPosition({-760 + float(k % 4) * 420, 480 - float(k / 4) * 100});
      if (k % 2) {
        o.AddComponent<Image>().color = {0, 0, 0, 0.4f};
      } else {
        auto& text = o.AddComponent<Text>();
        text.text = "Cash $" + std::to_string(k * 125);
        text.fontSize = 40;
      }
    }
  }

  ~Square() {
    if (backend) backend->Close();
    backend.reset();
    engine.reset();
    services.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void BM_Frame500Objects(benchmark::State& state) {
  Square square;
  if (!square.Open()) {
    state.SkipWithError("no Xvfb or no desktop backend on this machine");
    return;
  }
  // Warm up: shaders, font atlas and the first layout.
  for (int i = 0; i < 10; ++i) {
    square.backend->BeginFrame();
    square.engine->Step(1.0 / 60);
    square.backend->EndFrame();
  }
  std::vector<double> ms;
  ms.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (Transform* t : square.spinning) t->Rotate({0, 1, 0});
    auto dt = square.backend->BeginFrame();
    square.engine->Step(dt ? *dt : 0.0);
    square.backend->EndFrame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  auto* desktop = static_cast<desktop::DesktopBackend*>(square.backend.get());
  state.counters["objects"] = desktop->frameStats().objects;
  state.counters["draws"] = desktop->frameStats().drawCalls;
}
BENCHMARK(BM_Frame500Objects)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
