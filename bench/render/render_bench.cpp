// Whole desktop frames (events, engine step, 3D pass with the sun's shadow map, canvases,
// present) at 1280 x 720 on a private Xvfb with Mesa's llvmpipe: a 500-object square of
// primitives, and a classroom of 25 skinned characters (five meshes each on one skeleton,
// animated) among 300 desk and chair models. One iteration is one frame; the median frame
// time is reported as `median_ms`. And the program's own desktop launch, to its first frame.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/desktop/desktop.h"
#include "app/options.h"
#include "platform/animation/animation.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/frontend/xvfb.h"

extern char** environ;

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

  virtual void Build();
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
    // Uncapped, as from the command line: otherwise the stored 60 Hz cap holds every frame to
    // 16.7 ms and the benchmark measures the cap instead of the renderer.
    options.fps = 0;
    options.fpsGiven = true;
    backend = app::MakeDesktopBackend();
    if (!backend) return false;
    app::BackendContext context{*engine, *services, registry, options};
    return backend->Open(context);
  }
  virtual ~Square() {
    if (backend) backend->Close();
    backend.reset();
    engine.reset();
    services.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void Square::Build() {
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
  const PrimitiveType meshes[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule,
                                  PrimitiveType::Cylinder};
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

// A classroom: 25 people (teacher and students) idling and walking on the spot, each five
// skinned meshes on one skeleton; 150 desks and 150 chairs (two and three parts each); floor,
// walls, camera and sun.
struct Classroom : Square {
  AnimationSystem animation;
  std::string problem;

  void Build() override {
    engine->AddSystem(&animation);
    ModelRef teacher = Assets::Load<Model>("models/teacher.glb");
    ModelRef student = Assets::Load<Model>("models/student.glb");
    ModelRef desk = Assets::Load<Model>("models/school_desk.glb");
    ModelRef chair = Assets::Load<Model>("models/chair.glb");
    if (!teacher || !student || !desk || !chair) {
      problem = "the character and furniture models did not load";
      return;
    }
    auto controller = AnimatorController::FromYaml(R"(
parameters: {Walking: bool}
states:
  - {name: Idle, clip: "models/student.glb#Idle"}
  - {name: Walk, clip: "models/student.glb#Walking"}
transitions:
  - {from: Idle, to: Walk, when: Walking, duration: 0.3}
  - {from: Walk, to: Idle, when: "!Walking", duration: 0.3}
)",
                                                   "animators/bench_classroom.yaml");
    if (!controller) {
      problem = "the classroom controller did not load";
      return;
    }
    SceneObject& cam = engine->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 4.5f, -9});
    cam.transform().SetLocalEulerAngles({22, 0, 0});
    cam.AddComponent<Camera>();
    SceneObject& sun = engine->CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().type = LightType::Directional;
    auto floorMat = std::make_shared<Material>("floor");
    floorMat->SetColor({0.75f, 0.7f, 0.62f, 1});
    SceneObject& floor = engine->CreateObject("Floor");
    floor.transform().SetLocalScale({2, 1, 2});
    auto& fr = floor.AddComponent<MeshRenderer>();
    fr.mesh = PrimitiveType::Plane;
    fr.sharedMaterials = {floorMat};

    auto part = [&](SceneObject& parent, const ModelRef& model, const char* mesh) {
      SceneObject& o = engine->CreateObject(mesh, &parent);
      auto& r = o.AddComponent<MeshRenderer>();
      r.model = model;
      r.SetMeshField({mesh});
    };
    for (int i = 0; i < 150; ++i) {
      const float x = float(i % 15 - 7) * 1.1f, z = float(i / 15) * 1.3f;
      SceneObject& d = engine->CreateObject("Desk");
      d.transform().SetLocalPosition({x, 0, z});
      part(d, desk, "Top");
      part(d, desk, "Frame");
      SceneObject& c = engine->CreateObject("Chair");
      c.transform().SetLocalPosition({x, 0, z - 0.55f});
      part(c, chair, "Seat");
      part(c, chair, "Back");
      part(c, chair, "Legs");
    }
    const char* outfit[] = {"Body", "Hair.Bob", "Shirt.Shirt", "Pants.Skirt", "Shoes.Formal"};
    for (int i = 0; i < 25; ++i) {
      const ModelRef& who = i == 0 ? teacher : student;
      SceneObject& p = engine->CreateObject(i == 0 ? "Teacher" : "Student");
      p.transform().SetLocalPosition({float(i % 5 - 2) * 2.2f, 0, float(i / 5) * 2.6f - 1.5f});
      p.transform().SetLocalEulerAngles({0, 180, 0});
      for (const char* mesh : outfit) {
        auto& r = p.AddComponent<SkinnedMeshRenderer>();
        r.model = who;
        r.SetMeshField({mesh});
        r.BuildSkeleton();
      }
      auto& a = p.AddComponent<Animator>();
      a.applyRootMotion = false;
      a.SetController(controller);
      a.SetBool("Walking", i % 3 == 0);
      animated.push_back(&a);
    }
  }
  std::vector<Animator*> animated;
  ~Classroom() override {
    if (backend) backend->Close();
    backend.reset();
    engine.reset();  // before the animation system it holds goes
  }
};

template <class World>
void RunFrames(benchmark::State& state, World& world) {
  // Warm up: shaders, font atlas and the first layout.
  for (int i = 0; i < 10; ++i) {
    world.backend->BeginFrame();
    world.engine->Step(1.0 / 60);
    world.backend->EndFrame();
  }
  std::vector<double> ms;
  ms.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (Transform* t : world.spinning) t->Rotate({0, 1, 0});
    auto dt = world.backend->BeginFrame();
    world.engine->Step(dt ? *dt : 0.0);
    world.backend->EndFrame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  auto* desktop = static_cast<desktop::DesktopBackend*>(world.backend.get());
  state.counters["objects"] = desktop->frameStats().objects;
  state.counters["draws"] = desktop->frameStats().drawCalls;
}

void BM_Frame500Objects(benchmark::State& state) {
  Square square;
  if (!square.Open()) {
    state.SkipWithError("no Xvfb or no desktop backend on this machine");
    return;
  }
  RunFrames(state, square);
}
BENCHMARK(BM_Frame500Objects)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameSkinned(benchmark::State& state) {
  Classroom room;
  if (!room.Open()) {
    state.SkipWithError("no Xvfb or no desktop backend on this machine");
    return;
  }
  if (!room.problem.empty()) {
    state.SkipWithError(room.problem.c_str());
    return;
  }
  RunFrames(state, room);
}
BENCHMARK(BM_FrameSkinned)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef SD_SCHOOLDAY_PROGRAM
// `schoolday` started on the display as a player starts it, with the shipped content and a
// store from an earlier launch, through loading the desktop frontend, opening the window and
// the first scene of the scene list to its first presented frame (--frames 1), and its exit.
void BM_StartDesktop(benchmark::State& state) {
  if (!test::Xvfb::Get().running()) {
    state.SkipWithError("no Xvfb on this machine");
    return;
  }
  const auto data = std::filesystem::temp_directory_path() /
                    ("sd-bench-start-desktop-" + std::to_string(getpid()));
  const std::string dataDir = data.string();
  const char* argv[] = {SD_SCHOOLDAY_PROGRAM, "--frames",      "1",    "--windowed",
                        "--data-dir",         dataDir.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  auto launch = [&] {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ) != 0)
      return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // The first launch makes the store and its window settings; what is timed is a relaunch.
  if (!launch()) {
    state.SkipWithError("the desktop run failed");
  } else {
    for (auto _ : state) {
      if (!launch()) {
        state.SkipWithError("the desktop run failed");
        break;
      }
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}
BENCHMARK(BM_StartDesktop)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
