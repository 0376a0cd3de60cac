/*
 * Pins down the order in which the engine calls components and systems, and what activation,
 * destruction, failures and misuse do to that order. The tests set up objects in a World, step
 * frames and compare the shared journal that Recorder writes to; many clear it after a settling
 * frame so that only the later callbacks count. Two rules run through the expectations: Awake and
 * OnEnable run as soon as a component is active, while Start waits for a frame; and a destroyed
 * object goes quiet at once but is freed only at the end of the frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(Lifecycle, FirstFramesOfAnObject) {
  World w;
  w.engine.CreateObject("A").AddComponent<Recorder>("a");
  w.Step(2, 0.02);  // frame 0 has dt 0: no fixed step; frame 1 has one
  EXPECT_THAT(Journal(), ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                     "a.FixedUpdate", "a.Update", "a.LateUpdate"));
}

// The whole frame, as modules and game code see it.
TEST(Lifecycle, FrameOrder) {
  // Each hook writes one word, so the journal shows where the system passes fall between the
  // component callbacks of the same frame.
  struct Hooks : System {
    void OnInput() override { Journal().push_back("input"); }
    void OnFixedStep(float) override { Journal().push_back("physics"); }
    void OnAnimate(float) override { Journal().push_back("animation"); }
    void OnTimelines(float) override { Journal().push_back("timelines"); }
    void OnRender() override { Journal().push_back("render"); }
    void OnFrameEnd() override { Journal().push_back("end"); }
  };
  // Start and LateUpdate stand in for Recorder's versions and call them to keep their journal
  // entries. OnDestroy does not, so the journal reads "destroyed" and not "p.OnDestroy".
  struct Player : Recorder {
    Player() : Recorder("p") {}
    Routine R() {
      co_await NextFrame{};
      Journal().push_back("routine");
    }
    void Start() {
      Recorder::Start();
      // The routine runs to its first co_await right here in frame 0 and resumes in frame 1, after
      // that frame's Update.
      StartRoutine(R());
      // Frame 0 has dt 0 and frame 1 adds 0.02 s, so a delay of 0.01 s falls due in frame 1, the
      // frame under test.
      Invoke([] { Journal().push_back("invoke"); }, 0.01f);
    }
    // Destroyed last thing in its frame, so every pass of that frame has reached it.
    void LateUpdate() {
      Recorder::LateUpdate();
      if (leave) Engine::Current().Destroy(&gameObject());
    }
    void OnDestroy() { Journal().push_back("destroyed"); }
    bool leave = false;
  };
  World w;
  Hooks hooks;
  w.engine.AddSystem(&hooks);
  SceneObject& o = w.engine.CreateObject("P");
  Player& p = o.AddComponent<Player>();
  w.Step(1, 0.02);
  // Drops Awake, OnEnable, Start and the rest of frame 0, leaving one complete frame to compare.
  Journal().clear();
  p.leave = true;
  // A dt of 0.02 gives this frame one fixed step, so "p.FixedUpdate" and "physics" appear once
  // each, ahead of Update.
  w.Step(1, 0.02);
  EXPECT_THAT(Journal(), ElementsAre("input", "p.FixedUpdate", "physics", "p.Update", "routine",
                                     "invoke", "animation", "timelines", "p.LateUpdate", "render",
                                     "p.OnDisable", "destroyed", "end"));
}

TEST(Lifecycle, StartComesAfterEveryAwakeOfTheScene) {
  World w;
  CodeSceneSource source;
  // Object "a" is complete, with Awake and OnEnable done, before "b" wakes. Start is held back
  // until both have woken, so a Start may rely on the Awake of any object in the scene.
  source.AddScene("S", [](Scene& s) {
    s.CreateObject("A").AddComponent<Recorder>("a");
    s.CreateObject("B").AddComponent<Recorder>("b");
  });
  w.engine.SetSceneSource(&source);
  ASSERT_TRUE(w.engine.LoadSceneNow("S"));
  w.Step();
  EXPECT_THAT(Journal(),
              ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                          "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

// Each row: how the object is set up, what happens after the first frame, and the callbacks
// seen from then on.
struct ActivationCase {
  const char* name;
  // GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead
  // of the raw bytes of the struct.
  friend void PrintTo(const ActivationCase& c, std::ostream* os) { *os << c.name; }
  // The child's own flag. The child is active in effect only if parentActive is true as well.
  bool startActive;
  bool parentActive;
  // Runs once, between the first and the second frame, right after the journal is cleared.
  std::function<void(SceneObject& parent, SceneObject& child, Recorder& r)> act;
  std::vector<std::string> expected;
};

class Activation : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(Activation, Callbacks) {
  const ActivationCase& c = GetParam();
  World w;
  SceneObject& parent = w.engine.CreateObject("P");
  SceneObject& child = w.engine.CreateObject("C", &parent);
  // Both flags are set before the component is added. Otherwise Awake would run inside
  // AddComponent and the rows about deferred waking would test nothing.
  parent.SetActive(c.parentActive);
  child.SetActive(c.startActive);
  Recorder& r = child.AddComponent<Recorder>("r");
  w.Step();
  // Whatever the setup and the first frame wrote is dropped, so the expected lists hold only what
  // act and the second frame cause.
  Journal().clear();
  c.act(parent, child, r);
  w.Step();
  EXPECT_THAT(Journal(), ElementsAreArray(c.expected)) << c.name;
}

// Rows that start inactive expect the full opening sequence after act, as the first frame woke
// nothing. Rows that start active have had Awake and Start already, so these must not appear
// again.
INSTANTIATE_TEST_SUITE_P(
    Table, Activation,
    ::testing::Values(
        ActivationCase{"awake deferred until first active",
                       false,
                       true,
                       [](SceneObject&, SceneObject& ch, Recorder&) { ch.SetActive(true); },
                       {"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}},
        ActivationCase{"parent inactive defers too",
                       true,
                       false,
                       [](SceneObject& p, SceneObject&, Recorder&) { p.SetActive(true); },
                       {"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}},
        ActivationCase{"parent switched off disables the child",
                       true,
                       true,
                       [](SceneObject& p, SceneObject&, Recorder&) { p.SetActive(false); },
                       {"r.OnDisable"}},
        ActivationCase{"re-enable does not awake or start again",
                       true,
                       true,
                       [](SceneObject&, SceneObject& ch, Recorder&) {
                         // Switching off and on within one call still runs both OnDisable and
                         // OnEnable; the pair is not cancelled out.
                         ch.SetActive(false);
                         ch.SetActive(true);
                       },
                       {"r.OnDisable", "r.OnEnable", "r.Update", "r.LateUpdate"}},
        ActivationCase{"disabled component gets no updates",
                       true,
                       true,
                       [](SceneObject&, SceneObject&, Recorder& r) { r.SetEnabled(false); },
                       {"r.OnDisable"}},
        ActivationCase{"child switched on under an inactive parent stays quiet",
                       false,
                       false,
                       [](SceneObject&, SceneObject& ch, Recorder&) { ch.SetActive(true); },
                       {}},
        ActivationCase{
            "destroy stops updates at once; OnDisable and OnDestroy come at the end",
            true,
            true,
            [](SceneObject&, SceneObject& ch, Recorder&) { Engine::Current().Destroy(&ch); },
            {"r.OnDisable", "r.OnDestroy"}},
        ActivationCase{
            "destroying the parent silences the child",
            true,
            true,
            [](SceneObject& p, SceneObject&, Recorder&) { Engine::Current().Destroy(&p); },
            {"r.OnDisable", "r.OnDestroy"}},
        ActivationCase{
            "a destroyed component alone goes quiet at once",
            true,
            true,
            [](SceneObject&, SceneObject&, Recorder& r) { Engine::Current().Destroy(&r); },
            {"r.OnDisable", "r.OnDestroy"}},
        ActivationCase{
            "never-awoken component is destroyed silently",
            false,
            true,
            [](SceneObject&, SceneObject& ch, Recorder&) { Engine::Current().Destroy(&ch); },
            {}}),
    [](const auto& row) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. "awake deferred until first active" becomes "awake_deferred_until_first_active".
      std::string n = row.param.name;
      // The cast to unsigned char is needed because isalnum is undefined for negative char values.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    bool done = false;
    void Update() {
      // Without this guard the second frame would add another Recorder and spoil the sequence.
      if (done) return;
      done = true;
      // Awake and OnEnable run inside AddComponent, so they come before "spawned". The new
      // component then sits out the rest of frame 0, LateUpdate included, and begins with Start in
      // frame 1.
      gameObject().AddComponent<Recorder>("late");
      Journal().push_back("spawned");
    }
  };
  World w;
  w.engine.CreateObject("A").AddComponent<Spawner>();
  w.Step(2);
  EXPECT_THAT(Journal(), ElementsAre("late.Awake", "late.OnEnable", "spawned", "late.Start",
                                     "late.Update", "late.LateUpdate"));
}

TEST(Lifecycle, ErrorInOneComponentDoesNotStopTheOthers) {
  struct Faulty : Component {
    Ref<SceneObject> target;
    // Reading through the empty Ref throws MissingReference, which the engine has to catch around
    // this one callback.
    void Update() { target->SetActive(false); }  // never assigned
  };
  World w;
  SceneObject& a = w.engine.CreateObject("Broken");
  a.AddComponent<Faulty>();
  w.engine.CreateObject("Fine").AddComponent<Recorder>("ok");
  // Three frames give three errors as well as three updates of "ok": a component that throws is
  // not switched off and fails again in the next frame.
  w.Step(3);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "ok.Update"), 3);
  ASSERT_EQ(w.log.Errors().size(), 3u);
  // The logged text names the component type, the callback and the object, which is what leads a
  // reader to the broken content.
  EXPECT_THAT(w.log.Errors()[0], ::testing::HasSubstr("Faulty.Update on 'Broken'"));
}

TEST(Lifecycle, MessagesReachEnabledComponentsAndTriggersDisabledOnesToo) {
  struct Listener : Component {
    int moves = 0, enters = 0;
    void OnAnimatorMove() { ++moves; }
    void OnTriggerEnter(Collider&) { ++enters; }
  };
  World w;
  SceneObject& o = w.engine.CreateObject("A");
  Listener& l = o.AddComponent<Listener>();
  alignas(16) unsigned char storage[64] = {};  // stands in for a collider: never looked at
  Collider& other = *reinterpret_cast<Collider*>(storage);
  l.SetEnabled(false);
  // HasHandler follows the same rule as SendMessage: a disabled component does not count for
  // OnAnimatorMove but does for OnTriggerEnter.
  EXPECT_FALSE(o.HasHandler(Message::OnAnimatorMove));
  EXPECT_TRUE(o.HasHandler(Message::OnTriggerEnter));
  o.SendMessage(Message::OnAnimatorMove);
  o.SendMessage(Message::OnTriggerEnter, other);
  EXPECT_EQ(l.moves, 0);
  EXPECT_EQ(l.enters, 1);
  l.SetEnabled(true);
  EXPECT_TRUE(o.HasHandler(Message::OnAnimatorMove));
  o.SendMessage(Message::OnAnimatorMove);
  EXPECT_EQ(l.moves, 1);
  // Deactivating the object goes further than disabling the component: even trigger messages then
  // have no handler.
  o.SetActive(false);
  EXPECT_FALSE(o.HasHandler(Message::OnTriggerEnter));
}

TEST(Lifecycle, ApplicationEventsReachLiveComponentsThenSystems) {
  struct Watcher : Component {
    void OnApplicationPause(bool p) { Journal().push_back(p ? "paused" : "resumed"); }
    void OnApplicationFocus(bool f) { Journal().push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() { Journal().push_back("quit"); }
  };
  struct Hook : System {
    void OnApplicationPause(bool) override { Journal().push_back("system pause"); }
    void OnQuit() override { Journal().push_back("system quit"); }
  };
  World w;
  Hook hook;
  w.engine.AddSystem(&hook);
  w.engine.CreateObject("A").AddComponent<Watcher>();
  // This watcher is disabled and must receive none of the three events; otherwise "blur", "paused"
  // and "quit" would be doubled.
  w.engine.CreateObject("Off").AddComponent<Watcher>().SetEnabled(false);
  // Hook has no override for focus, so "blur" stands alone in the journal, while pause and quit
  // are followed by the system's entry.
  w.engine.SendApplicationFocus(false);
  w.engine.SendApplicationPause(true);
  w.engine.SendApplicationQuit();
  EXPECT_THAT(Journal(), ElementsAre("blur", "paused", "system pause", "quit", "system quit"));
}

TEST(Lifecycle, FindSkipsInactiveObjects) {
  World w;
  SceneObject& a = w.engine.CreateObject("Door");
  a.SetTag("Finish");
  SceneObject& child = w.engine.CreateObject("Handle", &a);
  EXPECT_EQ(w.engine.Find("Door"), &a);
  EXPECT_EQ(w.engine.Find("Door/Handle"), &child);
  EXPECT_EQ(w.engine.FindWithTag("Finish"), &a);
  // The child's own flag stays on, but under an inactive parent it cannot be found either.
  a.SetActive(false);
  EXPECT_EQ(w.engine.Find("Door"), nullptr);
  EXPECT_EQ(w.engine.Find("Handle"), nullptr);
  EXPECT_EQ(w.engine.FindWithTag("Finish"), nullptr);
}

// A manager that keeps the first live copy and lets later ones destroy themselves.
struct Single : Recorder {
  // Static, so it outlives the World of a test and nothing in this struct clears it. A test using
  // Single must reset it before adding the first one.
  static inline Single* instance = nullptr;
  Single() : Recorder("s") {}
  void Awake() {
    if (instance) {
      // The id changes before the first note, so all later entries of the second copy, OnDestroy
      // included, start with "copy" and can be told from those of "s".
      id = "copy";
      Note("Awake");
      Engine::Current().Destroy(&gameObject());
      return;
    }
    instance = this;
    Note("Awake");
  }
  void OnAnimatorMove() { Note("OnAnimatorMove"); }
};

// The manager pattern: a second copy destroys itself in Awake. From that call on it must be
// invisible: no OnEnable, Start or Update, no routine, no delayed call, no message, and no
// look-up finds it, while the first copy carries on.
TEST(Lifecycle, ObjectDestroyedInAwakeIsGoneAtOnce) {
  // A pointer left from an earlier World would make the first manager take itself for a copy and
  // destroy itself.
  Single::instance = nullptr;
  World w;
  SceneObject& first = w.engine.CreateObject("Manager");
  first.AddComponent<Single>();
  w.Step();
  Journal().clear();

  SceneObject& copy = w.engine.CreateObject("Manager");
  copy.SetTag("GameController");
  // Kept inactive while it is built, so that the child and the sibling are in place before any
  // Awake runs. Single is added before the sibling and therefore wakes first, which leaves the
  // sibling unwoken.
  copy.SetActive(false);
  w.engine.CreateObject("Child", &copy).AddComponent<Recorder>("child");
  Single& c = copy.AddComponent<Single>();
  Recorder& sibling = copy.AddComponent<Recorder>("sibling");
  copy.SetActive(true);  // Awake runs here and destroys the copy
  EXPECT_TRUE(copy.destroyPending());
  EXPECT_TRUE(w.engine.Find("Child") == nullptr);
  EXPECT_EQ(w.engine.Find("Manager"), &first);
  EXPECT_EQ(w.engine.Find("Manager/Child"), nullptr);
  EXPECT_EQ(w.engine.FindWithTag("GameController"), nullptr);
  // The copy is still in memory here, since the frame has not ended, yet the searches must pass
  // over it. The one for Recorder matches Single too, as a derived type, and must leave out the
  // child and the sibling.
  EXPECT_THAT(w.engine.FindObjectsOfType<Single>(), ElementsAre(Single::instance));
  EXPECT_THAT(w.engine.FindObjectsOfType<Recorder>(true), ElementsAre(Single::instance));
  // Delayed calls, routines and messages on a doomed object are dropped quietly: the journal gains
  // nothing and the error count at the end is 0.
  c.Invoke([] { Journal().push_back("invoked"); }, 0);
  EXPECT_FALSE(c.StartRoutine([]() -> Routine { co_return; }()));
  copy.AddComponent<Recorder>("late");  // added to an object on its way out: never woken
  copy.SendMessage(Message::OnAnimatorMove);
  (void)sibling;
  w.Step();
  // Only the first copy's frame, then the copy's OnDestroy (its Awake ran); the components
  // that never woke have nothing to end.
  EXPECT_THAT(Journal(), ElementsAre("copy.Awake", "s.Update", "s.LateUpdate", "copy.OnDestroy"));
  EXPECT_EQ(w.engine.Find("Manager"), &first);
  EXPECT_EQ(w.log.Errors().size(), 0u);
}

// A component destroyed by another in the middle of a pass is skipped by the rest of it, and
// its routines end with it.
TEST(Lifecycle, DestroyedDuringUpdateMissesTheRestOfTheFrame) {
  struct Victim : Recorder {
    Victim() : Recorder("v") {}
    Routine Loop() {
      for (;;) {
        Note("routine");
        co_await NextFrame{};
      }
    }
    // Takes the place of Recorder's Start, so no "v.Start" is written. The loop writes "v.routine"
    // at once and then in each frame until the victim is destroyed.
    void Start() { StartRoutine(Loop()); }
  };
  struct Killer : Component {
    Ref<SceneObject> target;
    void Update() {
      // The Ref is tested first because it is empty in the first frame and would throw when read.
      if (target) Engine::Current().Destroy(target.get());
    }
  };
  World w;
  // K is created before V, so its Update runs first in the pass. That order is what lets the test
  // see V miss its own Update in the same frame.
  SceneObject& k = w.engine.CreateObject("K");
  SceneObject& v = w.engine.CreateObject("V");
  Killer& killer = k.AddComponent<Killer>();
  v.AddComponent<Victim>();
  w.Step();
  Journal().clear();
  // Set only after a full frame, so the victim already has a routine under way that must end with
  // it.
  killer.target = &v;
  w.Step();
  EXPECT_THAT(Journal(), ElementsAre("v.OnDisable", "v.OnDestroy"));
  EXPECT_EQ(w.engine.Find("V"), nullptr);
}

TEST(Lifecycle, ComponentLookups) {
  struct Marker : Component {};
  World w;
  SceneObject& root = w.engine.CreateObject("Root");
  SceneObject& mid = w.engine.CreateObject("Mid", &root);
  SceneObject& leaf = w.engine.CreateObject("Leaf", &mid);
  Marker& m = leaf.AddComponent<Marker>();
  EXPECT_EQ(root.FindComponentInChildren<Marker>(), &m);
  // The search upwards begins at the object itself, so the leaf's own transform is found before
  // those of its parents.
  EXPECT_EQ(leaf.FindComponentInParent<Transform>(), &leaf.transform());
  // FindComponent reports a missing component with null, whereas GetComponent throws. Neither
  // looks into children: the marker sits on the leaf.
  EXPECT_EQ(root.FindComponent<Marker>(), nullptr);
  EXPECT_THROW(root.GetComponent<Marker>(), MissingReference);
  // Switching off the object in between hides the leaf from the default search, although the
  // leaf's own flag is untouched.
  mid.SetActive(false);
  EXPECT_EQ(root.FindComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root.FindComponentInChildren<Marker>(/*includeInactive=*/true), &m);
}

TEST(Lifecycle, RefsReadEmptyAfterDestruction) {
  World w;
  SceneObject& a = w.engine.CreateObject("A");
  Recorder& r = a.AddComponent<Recorder>();
  Ref<SceneObject> obj = &a;
  Ref<Recorder> comp = &r;
  // Destroying the object only marks it. Both Refs, to the object and to its component, turn empty
  // when the step ends the frame.
  w.engine.Destroy(&a);
  EXPECT_TRUE(obj);  // still there until the end of the frame
  w.Step();
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_THROW(obj->name(), MissingReference);
}

// Misuse by content or game code: each is a logged error or a defined no-op.
TEST(Lifecycle, MisuseIsHandled) {
  World w;
  SceneObject& a = w.engine.CreateObject("A");
  SceneObject& b = w.engine.CreateObject("B", &a);
  Recorder& r = a.AddComponent<Recorder>("r");

  w.engine.Destroy(&a);
  w.engine.Destroy(&a);  // twice: no-op
  w.engine.Destroy(&b);  // child of a doomed object: freed with it
  // The component's owner is doomed already. A separate request must not run OnDestroy a second
  // time, as the count of 1 below checks.
  w.engine.Destroy(&r);
  w.engine.Destroy(static_cast<SceneObject*>(nullptr));
  w.Step();
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "r.OnDestroy"), 1);

  SceneObject& p = w.engine.CreateObject("P");
  SceneObject& c = w.engine.CreateObject("C", &p);
  c.transform().SetParent(&c.transform());  // cycle
  // C is already a child of P, so this would close a loop. Both calls are refused with one error
  // each, and the old parents stay.
  p.transform().SetParent(&c.transform());  // cycle through a child
  EXPECT_EQ(c.parent(), &p);
  EXPECT_EQ(p.parent(), nullptr);
  EXPECT_EQ(w.log.Errors().size(), 2u);

  w.engine.Destroy(&p.transform());  // a transform cannot go alone
  // The value is refused, not clamped: the layer stays 0. With the error for the transform, the
  // total rises from 2 to 4.
  p.SetLayer(40);
  EXPECT_EQ(p.layer(), 0);
  EXPECT_EQ(w.log.Errors().size(), 4u);
}

}  // namespace
}  // namespace sd::test
