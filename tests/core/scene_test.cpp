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
    source.AddScene("First", [](Scene& s) { s.CreateObject("One").AddComponent<Recorder>("one"); });
    source.AddScene("Second",
                    [](Scene& s) { s.CreateObject("Two").AddComponent<Recorder>("two"); });
    source.AddTemplate("Desk", [](Scene& s) -> SceneObject& {
      SceneObject& d = s.CreateObject("Desk");
      d.AddComponent<Recorder>("desk");
      s.CreateObject("Chair", &d);
      return d;
    });
    w.engine.SetSceneSource(&source);
    w.engine.SetTemplateSource(&source);
    ASSERT_TRUE(w.engine.LoadSceneNow("First"));
    w.Step();
    Journal().clear();
  }
};

TEST_F(Scenes, LoadReplacesAtTheEndOfTheFrame) {
  SceneObject* keeper = &w.engine.CreateObject("Keeper");
  w.engine.DontDestroyOnLoad(*keeper);
  w.engine.LoadScene("Second");
  EXPECT_NE(w.engine.Find("One"), nullptr);
  w.Step();
  EXPECT_EQ(w.engine.Find("One"), nullptr);
  EXPECT_NE(w.engine.Find("Two"), nullptr);
  EXPECT_EQ(w.engine.Find("Keeper"), keeper);
  EXPECT_EQ(w.engine.activeScene().name(), "Second");
  EXPECT_EQ(w.engine.activeScene().buildIndex(), 1);
  EXPECT_THAT(Journal(), ElementsAre("one.Update", "one.LateUpdate", "one.OnDisable",
                                     "one.OnDestroy", "two.Awake", "two.OnEnable"));
}

TEST_F(Scenes, UnknownSceneLogsAndChangesNothing) {
  w.engine.LoadScene("Nowhere");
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
  w.Step();
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(w.engine.activeScene().name(), "First");
  w.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_EQ(w.engine.activeScene().name(), "Second");
}

TEST_F(Scenes, InstantiateTemplate) {
  SceneObject* d = w.engine.Instantiate("Desk", {1, 2, 3}, math::kIdentity);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name(), "Desk(Clone)");
  EXPECT_TRUE(d->activeInHierarchy());
  EXPECT_EQ(d->transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(d->transform().Find("Chair")->gameObject().scene().name(), "First");
  EXPECT_THAT(Journal(), ElementsAre("desk.Awake", "desk.OnEnable"));
  EXPECT_EQ(w.engine.Instantiate("Nothing"), nullptr);
  EXPECT_EQ(w.log.Errors().size(), 1u);
}

}  // namespace
}  // namespace sd::test
