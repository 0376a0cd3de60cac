/*
 * Exercises scene loading, template instantiation and lookup by component type on a small world
 * built in code. The fixture registers two scenes and a template in one source, gives that source
 * to the engine in both roles, and enters "First" before each test. The tests then request loads,
 * advance frames with Step, and check the active scene, the objects found, the error log and the
 * journal written by the recorder components.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;

struct Scenes : ::testing::Test {
  World w;
  CodeSceneSource source;
  void SetUp() override {
    // "First" is added ahead of "Second", and a test expects "Second" at build index 1, so keep
    // this order.
    source.AddScene("First", [](Scene& s) { s.CreateObject("One").AddComponent<Recorder>("one"); });
    source.AddScene("Second",
                    [](Scene& s) { s.CreateObject("Two").AddComponent<Recorder>("two"); });
    source.AddTemplate("Desk", [](Scene& s) -> SceneObject& {
      SceneObject& d = s.CreateObject("Desk");
      d.AddComponent<Recorder>("desk");
      // The chair is made a child of the desk, which is returned as the template's root, so a test
      // can reach it through the desk's transform.
      s.CreateObject("Chair", &d);
      return d;
    });
    w.engine.SetSceneSource(&source);
    w.engine.SetTemplateSource(&source);
    ASSERT_TRUE(w.engine.LoadSceneNow("First"));
    w.Step();
    // Drops what loading "First" and its first frame recorded, so that tests can compare the whole
    // journal with an exact list.
    Journal().clear();
  }
};

TEST_F(Scenes, LoadReplacesAtTheEndOfTheFrame) {
  SceneObject* keeper = &w.engine.CreateObject("Keeper");
  w.engine.DontDestroyOnLoad(*keeper);
  w.engine.LoadScene("Second");
  // LoadScene only requests the switch, so the old scene's objects can still be found until the
  // frame has run.
  EXPECT_NE(w.engine.Find("One"), nullptr);
  w.Step();
  EXPECT_EQ(w.engine.Find("One"), nullptr);
  EXPECT_NE(w.engine.Find("Two"), nullptr);
  // Comparing addresses shows that the same object survived the load, not a copy of it.
  EXPECT_EQ(w.engine.Find("Keeper"), keeper);
  EXPECT_EQ(w.engine.activeScene().name(), "Second");
  EXPECT_EQ(w.engine.activeScene().buildIndex(), 1);
  // The old scene gets its full frame before it is torn down, and only then does the new one wake.
  // There is no "two.Update", because the switch comes after that frame's updates.
  EXPECT_THAT(Journal(), ElementsAre("one.Update", "one.LateUpdate", "one.OnDisable",
                                     "one.OnDestroy", "two.Awake", "two.OnEnable"));
}

TEST_F(Scenes, UnknownSceneLogsAndChangesNothing) {
  w.engine.LoadScene("Nowhere");
  // Index 7 is past the two registered scenes. The failed name and the failed index log one error
  // each, hence two below.
  w.engine.LoadScene(7);
  w.Step();
  EXPECT_EQ(w.engine.activeScene().name(), "First");
  EXPECT_EQ(w.log.Errors().size(), 2u);
}

TEST_F(Scenes, AsyncLoadReportsProgressThenSwitches) {
  auto op = w.engine.LoadSceneAsync("Second");
  bool completed = false;
  op->completed = [&] { completed = true; };
  EXPECT_FALSE(op->isDone());
  // The load takes two frames: after the first, progress rests at 0.9 with "First" still active,
  // and the second makes the switch.
  w.Step();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(w.engine.activeScene().name(), "First");
  w.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_EQ(w.engine.activeScene().name(), "Second");
}

// A scene source whose "Broken" scene builds over two steps and then reports problems, as a
// scene file with errors does.
struct WithBroken : SceneSource {
  CodeSceneSource& good;
  explicit WithBroken(CodeSceneSource& g) : good(g) {}
  struct Job : SceneJob {
    int steps = 0;
    bool Step(Scene& s) override {
      s.CreateObject("Half");
      // Returns false on the first call and true on the second, which ends the build with two
      // "Half" objects made. Only then does the false from ok() turn the load into a failure.
      return ++steps == 2;
    }
    float progress() const override { return steps / 2.0f; }
    bool ok() const override { return false; }
  };
  int BuildIndex(std::string_view name) const override {
    // Index 9 lies beyond the two scenes of the wrapped source, so it cannot clash with theirs.
    // NameOf must map it back the same way.
    return name == "Broken" ? 9 : good.BuildIndex(name);
  }
  std::string NameOf(int i) const override { return i == 9 ? "Broken" : good.NameOf(i); }
  std::unique_ptr<SceneJob> Begin(std::string_view name) override {
    if (name == "Broken") return std::make_unique<Job>();
    return good.Begin(name);
  }
};

struct FailWatch : System {
  std::vector<std::string> failed;
  // Stores a string of its own, since the view need not outlive the call.
  void OnSceneLoadFailed(std::string_view name) override { failed.emplace_back(name); }
};

// Every way an asynchronous load can end without the scene: it ends failed and done within a
// few frames, never calls `completed`, leaves the old scene, and systems hear of real failures
// (not of a load that another load replaced).
TEST_F(Scenes, AsyncLoadThatCannotHappenEndsFailed) {
  WithBroken broken(source);
  w.engine.SetSceneSource(&broken);
  FailWatch watch;
  w.engine.AddSystem(&watch);
  struct Case {
    const char* scene;
    // Steps during which the operation is still pending. With 0 it has already failed when
    // LoadSceneAsync returns; "Broken" needs 2, one for each step of its job.
    int framesToEnd;
    bool heard;
    const char* error;
  };
  for (const Case& c : {Case{"Nowhere", 0, true, "not in the scene list"},
                        Case{"Broken", 2, true, "could not be loaded"}}) {
    watch.failed.clear();
    w.log.Clear();
    auto op = w.engine.LoadSceneAsync(c.scene);
    bool completed = false;
    op->completed = [&] { completed = true; };
    for (int f = 0; f < c.framesToEnd; ++f) {
      EXPECT_FALSE(op->isDone()) << c.scene << " frame " << f;
      w.Step();
    }
    EXPECT_TRUE(op->isDone()) << c.scene;
    EXPECT_TRUE(op->failed()) << c.scene;
    EXPECT_EQ(op->sceneName(), c.scene);
    EXPECT_THAT(op->error(), ::testing::HasSubstr(c.error)) << c.scene;
    // The job's own progress reaches 2 / 2 = 1, yet a failed load must not read as complete.
    EXPECT_LT(op->progress(), 1.0f);
    // Extra frames give a late callback or a late switch the chance to show up.
    w.Step(3);
    EXPECT_FALSE(completed) << c.scene;
    EXPECT_EQ(w.engine.activeScene().name(), "First") << c.scene;
    EXPECT_NE(w.engine.Find("One"), nullptr);
    // The half-built objects must not leak into the scene that stays.
    EXPECT_EQ(w.engine.Find("Half"), nullptr);
    EXPECT_THAT(watch.failed, ElementsAre(c.scene));
    EXPECT_EQ(w.log.Errors().size(), 1u) << c.scene;
  }

  // Replaced by a later load: ends failed at once, quietly; the later one goes ahead.
  watch.failed.clear();
  w.log.Clear();
  auto first = w.engine.LoadSceneAsync("Broken");
  // No frame has run yet, so "Broken" is replaced before it can fail by itself, and neither the
  // log nor the watch hears of it.
  auto second = w.engine.LoadSceneAsync("Second");
  EXPECT_TRUE(first->isDone() && first->failed());
  EXPECT_THAT(first->error(), ::testing::HasSubstr("replaced by a load of 'Second'"));
  w.Step(2);
  EXPECT_TRUE(second->isDone() && !second->failed());
  EXPECT_EQ(w.engine.activeScene().name(), "Second");
  // A plain load replaces a pending asynchronous one the same way.
  auto third = w.engine.LoadSceneAsync("First");
  w.engine.LoadScene("Second");
  w.Step();
  EXPECT_TRUE(third->failed());
  EXPECT_TRUE(watch.failed.empty());
  EXPECT_TRUE(w.log.Errors().empty());

  // Synchronous loads that cannot happen are heard too.
  w.engine.LoadScene("Nowhere");
  EXPECT_FALSE(w.engine.LoadSceneNow("Broken"));
  EXPECT_THAT(watch.failed, ElementsAre("Nowhere", "Broken"));
  // The watch is a local and is destroyed before the fixture's engine, so it has to be
  // unregistered first.
  w.engine.RemoveSystem(&watch);
}

TEST_F(Scenes, TemplateExistsAsksQuietly) {
  EXPECT_TRUE(w.engine.TemplateExists("Desk"));
  EXPECT_TRUE(SceneManager::TemplateExists("Desk"));
  EXPECT_FALSE(w.engine.TemplateExists("Nothing"));
  EXPECT_FALSE(w.engine.TemplateExists(""));
  w.engine.SetTemplateSource(nullptr);
  // With no template source set the answer is a plain false, again without a log entry.
  EXPECT_FALSE(w.engine.TemplateExists("Desk"));
  EXPECT_TRUE(w.log.Errors().empty());
}

// The index behind FindObjectsOfType: base types find their derived ones, and only what a
// scene walk would have found counts: not objects still being built, not inactive ones unless
// asked, not those being destroyed.
TEST_F(Scenes, FindObjectsOfTypeByIndex) {
  struct Base : Component {};
  struct Derived final : Base {};
  struct Other : Component {};
  SceneObject& a = w.engine.CreateObject("A");
  Base& b = a.AddComponent<Base>();
  Derived& d = w.engine.CreateObject("B", &a).AddComponent<Derived>();
  a.AddComponent<Other>();
  SceneObject& off = w.engine.CreateObject("Off");
  off.SetActive(false);
  Derived& hidden = off.AddComponent<Derived>();
  SceneObject& gone = w.engine.CreateObject("Gone");
  gone.AddComponent<Base>();
  // No frame runs between this call and the first queries, so the object must stop counting at
  // once.
  w.engine.Destroy(&gone);
  SceneObject& kept = w.engine.CreateObject("Kept");
  Derived& persistent = kept.AddComponent<Derived>();
  w.engine.DontDestroyOnLoad(kept);
  source.AddTemplate("Loose", [](Scene& s) -> SceneObject& {
    SceneObject& o = s.CreateObject("Loose");
    o.AddComponent<Base>();
    return o;
  });
  source.AddScene("Third", [](Scene& s) { s.CreateObject("Far").AddComponent<Derived>(); });
  // Started before the queries, so that they run with a load pending.
  auto op = w.engine.LoadSceneAsync("Third");

  EXPECT_THAT(w.engine.FindObjectsOfType<Base>(),
              ::testing::UnorderedElementsAre(&b, &d, &persistent));
  EXPECT_THAT(w.engine.FindObjectsOfType<Base>(true),
              ::testing::UnorderedElementsAre(&b, &d, &persistent, &hidden));
  EXPECT_THAT(w.engine.FindObjectsOfType<Derived>(), ElementsAre(&d, &persistent));
  EXPECT_EQ(w.engine.FindObjectOfType<Derived>(), &d);
  d.SetEnabled(false);  // disabled components still count, as on an active object
  EXPECT_EQ(w.engine.FindObjectsOfType<Derived>().size(), 2u);

  w.Step();  // the scene being loaded is built, not yet live
  // The order is checked too, and "Far" must stay out even when inactive objects are asked for.
  EXPECT_THAT(w.engine.FindObjectsOfType<Derived>(true), ElementsAre(&d, &hidden, &persistent));
  w.Step();  // the old scene goes, the loaded one comes
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(w.engine.FindObjectsOfType<Other>().size(), 0u);
  auto now = w.engine.FindObjectsOfType<Derived>();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0], &persistent);
  EXPECT_EQ(now[1]->gameObject().name(), "Far");
  SceneObject* loose = w.engine.Instantiate("Loose");
  ASSERT_NE(loose, nullptr);
  // The three are the persistent component, the one on "Far" and the one on the new "Loose"; the
  // first two count as derived types.
  EXPECT_EQ(w.engine.FindObjectsOfType<Base>().size(), 3u);
}

TEST_F(Scenes, InstantiateTemplate) {
  SceneObject* d = w.engine.Instantiate("Desk", {1, 2, 3}, math::kIdentity);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name(), "Desk(Clone)");
  EXPECT_TRUE(d->activeInHierarchy());
  EXPECT_EQ(d->transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(d->transform().Find("Chair")->gameObject().scene().name(), "First");
  // Both callbacks have run by the time Instantiate returns, without a Step.
  EXPECT_THAT(Journal(), ElementsAre("desk.Awake", "desk.OnEnable"));
  // Unlike TemplateExists, instantiating an unknown name logs an error as well as returning null.
  EXPECT_EQ(w.engine.Instantiate("Nothing"), nullptr);
  EXPECT_EQ(w.log.Errors().size(), 1u);
}

}  // namespace
}  // namespace sd::test
