// The shipped content and the program itself: the gameplay scene read and built with every
// platform system in place, and a whole headless run of one frame on an empty scene.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/platform_systems.h"
#include "app/types.h"
#include "platform/reflect/reflect.h"

extern char** environ;

namespace {

using namespace sd;
namespace fs = std::filesystem;

class Quiet final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

size_t CountObjects(const SceneObject& o) {
  size_t n = 1;
  for (size_t i = 0; i < o.childCount(); ++i) n += CountObjects(o.child(i));
  return n;
}

// Time per 1000 objects, whatever the scene holds by then.
void BM_LoadGamePlay(benchmark::State& state) {
  Quiet quiet;
  Log::AddSink(&quiet);
  reflect::Registry registry;
  app::RegisterPlatformTypes(registry);
  app::RegisterGameTypes(registry);
  reflect::Content content(registry, SD_SOURCE_CONTENT_DIR);
  content.AddScene("Empty", "objects: []\n");
  content.SetObjectsPerStep(SIZE_MAX);
  Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);
  Screen::Set(1920, 1080, 400);
  Engine engine;
  app::PlatformSystems systems(engine);
  engine.SetSceneSource(&content);
  engine.SetTemplateSource(&content);
  size_t objects = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine.LoadSceneNow("Empty");  // the previous copy goes outside the timing
    content.ClearCache();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (!engine.LoadSceneNow("GamePlay")) {
      state.SkipWithError("GamePlay did not load");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    objects = 0;
    const Scene& scene = engine.activeScene();
    for (size_t i = 0; i < scene.rootCount(); ++i) objects += CountObjects(scene.root(i));
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
  if (objects && state.iterations())
    state.counters["ms_per_1000_objects"] =
        seconds * 1e3 / double(state.iterations()) * 1000 / double(objects);
  Log::RemoveSink(&quiet);
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMillisecond)->UseRealTime();

// A content folder whose only scene is empty, with the shipped settings. It and the data dir
// go to memory where there is a memory file system: the store syncs its file at every start,
// and on a disk those waits would hide the program's own cost.
fs::path ScratchRoot() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct EmptyContent {
  fs::path dir = ScratchRoot() / ("sd_bench_empty_" + std::to_string(getpid()));
  EmptyContent() {
    fs::create_directories(dir / "content" / "scenes");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "content" / "scenes.yaml") << "- Empty\n";
    std::ofstream(dir / "content" / "scenes" / "Empty.yaml") << "objects: []\n";
    fs::copy_file(fs::path(SD_SOURCE_CONTENT_DIR) / "settings.yaml",
                  dir / "content" / "settings.yaml");
  }
  ~EmptyContent() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_StartEmpty(benchmark::State& state) {
  EmptyContent empty;
  const std::string content = (empty.dir / "content").string();
  const std::string data = (empty.dir / "data").string();
  const char* argv[] = {SD_SCHOOLDAY_PROGRAM, "--headless", "--frames",   "1",    "--content",
                        content.c_str(),      "--data-dir", data.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_StartEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// A whole headless run of one frame on a scene of 1000 objects, each a mesh renderer and a box
// collider, less the same run on an empty scene: what loading that scene adds to a start, read
// from its text (argument 0) or from the description a check cached (argument 1).
struct ThousandContent {
  fs::path dir = ScratchRoot() / ("sd_bench_1000_" + std::to_string(getpid()));
  ThousandContent() {
    fs::create_directories(dir / "content" / "scenes");
    fs::create_directories(dir / "content" / "assets" / "models");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "content" / "scenes.yaml") << "- Empty\n- Thousand\n";
    std::ofstream(dir / "content" / "scenes" / "Empty.yaml") << "objects: []\n";
    std::ofstream scene(dir / "content" / "scenes" / "Thousand.yaml");
    scene << "objects:\n";
    for (int i = 0; i < 1000; ++i)
      scene << "  - name: Box " << i << "\n    position: [" << i % 40 << ", 0, " << i / 40
            << "]\n    components:\n      - {type: MeshRenderer, model: models/table.glb}\n"
            << "      - {type: BoxCollider, size: [1, 1, 1]}\n";
    fs::copy_file(fs::path(SD_SOURCE_CONTENT_DIR) / "settings.yaml",
                  dir / "content" / "settings.yaml");
    fs::copy_file(fs::path(SD_SOURCE_CONTENT_DIR) / "assets" / "models" / "table.glb",
                  dir / "content" / "assets" / "models" / "table.glb");
  }
  ~ThousandContent() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Runs the program quietly; false when it cannot start or fails.
bool RunQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void BM_Start1000Objects(benchmark::State& state) {
  ThousandContent thousand;
  const std::string content = (thousand.dir / "content").string();
  const std::string data = (thousand.dir / "data").string();
  const auto run = [&](const char* scene) {
    return RunQuietly({SD_SCHOOLDAY_PROGRAM, "--headless", "--frames", "1", "--content", content,
                       "--data-dir", data, "--scene", scene});
  };
  if (state.range(0) == 1 &&
      !RunQuietly({SD_SCHOOLDAY_PROGRAM, "--content", content, "--data-dir", data, "check"})) {
    state.SkipWithError("the check did not pass");
    return;
  }
  if (!run("Empty")) {  // the store is made outside the timing
    state.SkipWithError("the run failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double empty = 0, full = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    const bool ok = run("Empty");
    const auto b = Clock::now();
    if (!ok || !run("Thousand")) {
      state.SkipWithError("the run failed");
      break;
    }
    empty += std::chrono::duration<double>(b - a).count();
    full += std::chrono::duration<double>(Clock::now() - b).count();
  }
  if (state.iterations()) {
    const double n = double(state.iterations());
    state.counters["empty_ms"] = empty * 1e3 / n;
    state.counters["scene_ms"] = (full - empty) * 1e3 / n;
  }
}
BENCHMARK(BM_Start1000Objects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
