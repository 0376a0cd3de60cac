/*
 * Plays short scripts through a headless Runner and checks the exit status together with the text
 * that comes out. The fixture builds its scenes in code and points the runner at a temporary data
 * folder. Run() parses a script, hands it to a Runner that writes into memory, and returns the
 * status: 0 for a good run, 1 when a step, a later scene load or a write failed, 2 when the start
 * scene is unknown. Tests set `options` before calling it, because each call builds its Runner
 * from them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner.h"
#include "platform/input/input.h"
#include "platform/store/store.h"

namespace sd::app {
namespace {

struct Counter : Component {
  int count = 0;
  std::string label = "hits";
  void Add(int n) {
    count += n;
    // The label doubles as the store key, so a script that changes the label also changes where
    // later counts are saved.
    Prefs::SetInt(label, count);
    Log::Info("Counter now {}", count);
  }
  void Start() { StartRoutine(Tick()); }
  Routine Tick() {
    // Started on the first frame at time 0, so the line below is logged at 0.500 in any run that
    // lasts that long.
    co_await Wait{0.5};
    Log::Info("Half a second in");
  }
};

// Tells what game code sees of the run's seed and platform.
struct Dice : Component {
  void Start() {
    Log::Info("rolled {} on a {}", Random::Range(0, 1000000), PlatformName(Input::platform()));
  }
};

// Loads a scene as a loading screen would.
struct Loader : Component {
  std::string scene;
  void Start() { SceneManager::LoadSceneAsync(scene); }
};

// Each test gets its own registry, scenes and data folder, with "Room" as the start scene unless
// the test picks another.
struct RunnerTest : ::testing::Test {
  reflect::Registry registry;
  CodeSceneSource source;
  Options options;
  std::filesystem::path dir;

  void SetUp() override {
    reflect::RegisterCoreTypes(registry);
    // `count` is registered as state and `label` as a field. Both are printed, but a script may
    // set only the field.
    registry.Component<Counter>("Counter")
        .state("count", &Counter::count)
        .field("label", &Counter::label)
        .operation("Add", &Counter::Add);
    source.AddScene("Table", [](Scene& s) { s.CreateObject("Dice").AddComponent<Dice>(); });
    source.AddScene("Hall", [](Scene& s) {
      // "Nowhere" is deliberately not among the scenes added here, so this load has to fail.
      s.CreateObject("Loader").AddComponent<Loader>().scene = "Nowhere";
    });
    source.AddScene("Room", [](Scene& s) {
      SceneObject& m = s.CreateObject("Managers");
      m.AddComponent<Counter>();
      s.CreateObject("Lamp", &m).SetActive(false);
    });
    // The process id and test name keep tests that run at the same time out of each other's
    // stores.
    dir = std::filesystem::temp_directory_path() /
          ("runner-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an earlier run could otherwise supply old saved
    // counts.
    std::filesystem::remove_all(dir);
    options.headless = true;
    options.dataDir = dir;
    options.contentDir = SD_SOURCE_CONTENT_DIR;
    options.scene = "Room";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs with the script text; returns the exit status and fills `output`.
  int Run(const std::string& scriptText, std::string& output) {
    Script script;
    std::vector<std::string> problems;
    EXPECT_TRUE(ReadScriptText(scriptText, "test.yaml", script, problems))
        << (problems.empty() ? "" : problems[0]);
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    int status;
    {
      // The inner block destroys the runner while `out` is still open, so anything it writes on
      // the way down has a valid stream.
      Runner runner(options, registry, {&source, &source, {"Room"}}, std::move(script));
      runner.SetOutput(out);
      status = runner.Run();
    }
    // Closing the stream makes `buffer` and `size` final, so they are read only after this. The
    // buffer was allocated by open_memstream and is the caller's to free.
    std::fclose(out);
    output.assign(buffer, size);
    std::free(buffer);
    return status;
  }
};

TEST_F(RunnerTest, StepsRunAtTheirFrameAndPrintTheContractFormats) {
  std::string out;
  // Frames last 1/60 s here, so 0.1 falls on frame 6 and frame 12 is logged at 0.200. The counter
  // goes 0 + 2 = 2, then 2 + 3 = 5. The three prints at 0.3 run in script order, and quitting at
  // 0.6 leaves time for the routine's line at 0.5.
  const int status = Run(R"(
- at: 0.1
  call: {target: "Managers", call: "Counter.Add", arg: 2}
- frame: 12
  call: {target: "Managers", call: "Counter.Add", arg: 3}
- at: 0.3
  print: store
- at: 0.3
  print: scene
- at: 0.3
  print: Managers
- at: 0.6
  quit: true
)",
                         out);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "[   0.100] Counter now 2\n"
            "[   0.200] Counter now 5\n"
            "store: hits = 5\n"
            "scene: Managers active\n"
            "scene: Managers/Lamp inactive\n"
            "object: Managers active\n"
            "  Transform.localPosition = [0, 0, 0]\n"
            "  Transform.localEulerAngles = [0, 0, 0]\n"
            "  Transform.localScale = [1, 1, 1]\n"
            "  Counter.enabled = true\n"
            "  Counter.count = 5\n"
            "  Counter.label = \"hits\"\n"
            "[   0.500] Half a second in\n");
}

TEST_F(RunnerTest, SameScriptSameBytes) {
  const std::string script = R"(
- at: 0.05
  call: {target: "Managers", call: "Counter.Add", arg: 1}
- at: 0.7
  print: store
)";
  std::string first, second;
  EXPECT_EQ(Run(script, first), 0);
  // Uses the same data folder as the first run. The new Counter starts from 0 and not from the
  // stored value, so adding 1 saves 1 again and the bytes match.
  EXPECT_EQ(Run(script, second), 0);
  EXPECT_EQ(first, second);
  EXPECT_THAT(first, ::testing::HasSubstr("store: hits = 1"));  // kept across runs too
}

TEST_F(RunnerTest, FailedStepsAreLoggedAndTheRunGoesOn) {
  std::string out;
  const int status = Run(R"(
- at: 0
  call: {target: "Nobody", call: "Counter.Add", arg: 1}
- at: 0
  call: {target: "Managers", call: "Counter.Add", arg: "many"}
- at: 0
  print: Managers/Missing
- at: 0
  click: "Canvas/Button"
- at: 0.1
  call: {target: "Managers", call: "Counter.Add", arg: 4}
)",
                         out);
  // One failed step is enough for status 1, even though the last step succeeds. Its "Counter now
  // 4" also shows that the refused "many" added nothing.
  EXPECT_EQ(status, 1);
  EXPECT_THAT(out, ::testing::HasSubstr("error: script line 2: no object 'Nobody'"));
  EXPECT_THAT(out, ::testing::HasSubstr("error: script line 4: expected a whole number"));
  EXPECT_THAT(out, ::testing::HasSubstr("error: script line 6: no object 'Managers/Missing'"));
  EXPECT_THAT(out, ::testing::HasSubstr("error: script line 8: "));
  EXPECT_THAT(out, ::testing::HasSubstr("Counter now 4"));
}

TEST_F(RunnerTest, CallStepsSetFieldsAsEventListsDo) {
  std::string out;
  // The label changes before Add runs, so the count is saved under "taps" and not "hits". Setting
  // `count` is refused and leaves it at 2, which is why the status is 1.
  const int status = Run(R"(
- at: 0
  call: {target: "Managers", set: "Counter.label", arg: "taps"}
- at: 0
  call: {target: "Managers", call: "Counter.Add", arg: 2}
- at: 0
  call: {target: "Managers", set: "Counter.count", arg: 9}
- at: 0.1
  call: {target: "Managers", set: "Counter.enabled", arg: false}
- at: 0.1
  print: store
- at: 0.1
  print: Managers
)",
                         out);
  EXPECT_EQ(status, 1);
  EXPECT_THAT(out, ::testing::HasSubstr(
                       "error: script line 6: Counter.count is set by the game, not by scene "
                       "files"));
  EXPECT_THAT(out, ::testing::HasSubstr("store: taps = 2"));
  EXPECT_THAT(out, ::testing::HasSubstr("Counter.enabled = false"));
  EXPECT_THAT(out, ::testing::HasSubstr("Counter.count = 2"));
}

TEST_F(RunnerTest, UnknownSceneIsBadContent) {
  options.scene = "Attic";
  std::string out;
  // A start scene that does not exist gives status 2, unlike a load that fails once the run is
  // under way, which gives 1.
  EXPECT_EQ(Run("", out), 2);
}

TEST_F(RunnerTest, FramesBoundTheRun) {
  options.frames = 3;
  std::string out;
  // The run stops after 3 frames, so the step for frame 5 is never reached. That is only a warning
  // and the status stays 0.
  EXPECT_EQ(Run("- frame: 5\n  print: store\n", out), 0);
  EXPECT_THAT(out, ::testing::HasSubstr("warning: script line 1: the run ended before this step"));
}

// The same seed rolls the same in every headless run; the platform defaults to a phone.
TEST_F(RunnerTest, SeedAndPlatformReachGameCode) {
  options.scene = "Table";
  options.frames = 2;
  // Cuts the text from "rolled " to the end of its line, dropping the time stamp. Without such a
  // line it returns the whole output, so a failing check shows what was printed.
  auto roll = [&](std::optional<uint64_t> seed, std::string platform) {
    options.seed = seed;
    options.platform = std::move(platform);
    std::string out;
    EXPECT_EQ(Run("", out), 0);
    const size_t at = out.find("rolled ");
    return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
  };
  const std::string first = roll(std::nullopt, "");
  EXPECT_THAT(first, ::testing::EndsWith("on a phone"));
  // Leaving the seed out must roll the same as seed 1.
  EXPECT_EQ(roll(1, ""), first);
  EXPECT_NE(roll(2, ""), first);
  EXPECT_THAT(roll(std::nullopt, "desktop"), ::testing::EndsWith("on a desktop"));
}

// A log file or an output that takes nothing (a full disk) fails the run, once said.
TEST_F(RunnerTest, WritesThatFailEndTheRunWithStatusOne) {
  options.frames = 3;
  std::string out;
  // Opening /dev/full succeeds but writing to it fails as on a full disk, so the error appears
  // only once data is written out.
  options.logFile = "/dev/full";
  ::testing::internal::CaptureStderr();
  const std::string add = "- at: 0\n  call: {target: Managers, call: Counter.Add, arg: 1}\n";
  EXPECT_EQ(Run(add, out), 1);
  // Compares the whole of stderr, so a message repeated for each failed line would not pass.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "error: cannot write the log file /dev/full\n");

  // With the log file gone, the output stream is the one thing left to fail in the second half.
  options.logFile.clear();
  Script script;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadScriptText(add, "test.yaml", script, problems));
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  int status;
  ::testing::internal::CaptureStderr();
  {
    // Built by hand because Run() always writes to memory.
    Runner runner(options, registry, {&source, &source, {"Room"}}, std::move(script));
    runner.SetOutput(full);
    // One short line can sit in the stream's buffer without an error, and the status is taken
    // before fclose, so the runner itself must flush and notice the failure.
    status = runner.Run();
  }
  std::fclose(full);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "error: cannot write the output\n");
}

TEST_F(RunnerTest, ASceneThatCannotLoadEndsTheRunWithStatusOne) {
  // "Hall" itself loads; it is the load its Loader starts that fails, so the status is 1 and not
  // 2.
  options.scene = "Hall";
  options.frames = 3;
  std::string out;
  EXPECT_EQ(Run("", out), 1);
  EXPECT_THAT(out, ::testing::HasSubstr(
                       "error: Scene 'Nowhere' couldn't be loaded because it is not in the scene "
                       "list"));
}

}  // namespace
}  // namespace sd::app
