/*
 * Checks when routines and delayed calls run, how waits follow the clock, and what stops them. A
 * routine runs at once up to its first co_await and then resumes during later frames, so the tests
 * write the frame number into the journal and compare it. The first step is frame 0 with dt 0;
 * waits begun after it are counted from there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;

struct Runner : Component {
  std::vector<std::string>& out = Journal();
  // The tag is passed by value because a coroutine keeps its own copy of such parameters. A
  // reference to a temporary would dangle after the first suspension.
  Routine Count(std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
      out.push_back(tag + std::to_string(Time::frameCount()));
      co_await NextFrame{};
    }
  }
  Routine Timed(double s) {
    co_await Wait{s};
    out.push_back("woke@" + std::to_string(Time::frameCount()));
  }
  Routine Real(double s) {
    co_await WaitRealtime{s};
    out.push_back("real@" + std::to_string(Time::frameCount()));
  }
  Routine Outer() {
    out.push_back("outer-begin");
    // Count ends when it is resumed in frame 2, and the outer routine goes on in that same frame,
    // hence "outer-end@2".
    co_await Count("inner", 2);
    out.push_back("outer-end@" + std::to_string(Time::frameCount()));
  }
};

TEST(Routines, RunsAtOnceThenEachFrame) {
  World w;
  Runner& r = w.engine.CreateObject("A").AddComponent<Runner>();
  w.Step();  // frame 0
  // Started between frames, while the count is still 0, so "c0" is written before this call
  // returns.
  r.StartRoutine(r.Count("c", 3));
  EXPECT_THAT(Journal(), ElementsAre("c0"));
  w.Step(4);
  EXPECT_THAT(Journal(), ElementsAre("c0", "c1", "c2"));
}

TEST(Routines, NestedRoutineRunsToItsEnd) {
  World w;
  Runner& r = w.engine.CreateObject("A").AddComponent<Runner>();
  w.Step();  // frame 0
  r.StartRoutine(r.Outer());
  w.Step(3);
  EXPECT_THAT(Journal(), ElementsAre("outer-begin", "inner0", "inner1", "outer-end@2"));
}

// Wait follows scaled time, WaitRealtime does not; frames are 0.1 s.
TEST(Routines, TimedWaitsAndTimeScale) {
  struct Case {
    float scale;
    bool realtime;
    const char* expected;
  };
  // A wait of 0.3 s at 0.1 s per frame takes 3 frames, or 6 at half speed. At scale 0 the game
  // clock stands still and only the realtime wait ends.
  for (const Case& c : {Case{1, false, "woke@3"}, Case{0.5f, false, "woke@6"}, Case{0, false, ""},
                        Case{0, true, "real@3"}}) {
    World w;
    Runner& r = w.engine.CreateObject("A").AddComponent<Runner>();
    Time::SetTimeScale(c.scale);
    w.Step(1, 0.1);
    r.StartRoutine(c.realtime ? r.Real(0.3) : r.Timed(0.3));
    w.Step(10, 0.1);
    const std::string got = Journal().empty() ? "" : Journal().back();
    EXPECT_EQ(got, c.expected) << "scale " << c.scale;
  }
}

// Long waits and long frames: beyond the timer's horizon, and frames that skip past it.
TEST(Routines, LongWaitsWakeOnTime) {
  struct Case {
    double wait, dt;
    float scale;
    int frame;
  };
  // In the third case a frame is 0.3 * 100 = 30 scaled seconds, so a 40 s wait ends in frame 2. In
  // the last, 0.25 s falls between frames and ends at the next one, frame 3.
  for (const Case& c : {Case{20, 0.5, 1, 40}, Case{100, 0.5, 1, 200}, Case{40, 0.3, 100, 2},
                        Case{0.25, 0.1, 1, 3}}) {
    World w;
    Runner& r = w.engine.CreateObject("A").AddComponent<Runner>();
    w.Step(1, c.dt);
    Time::SetTimeScale(c.scale);
    r.StartRoutine(r.Timed(c.wait));
    // The five extra frames show that the routine wakes once and not again.
    w.Step(c.frame + 5, c.dt);
    EXPECT_EQ(Journal().size(), 1u) << c.wait;
    if (!Journal().empty()) {
      EXPECT_EQ(Journal()[0], "woke@" + std::to_string(c.frame)) << c.wait;
    }
  }
}

TEST(Routines, ZeroWaitEndsNextFrameNotThisOne) {
  struct Starter : Component {
    bool started = false;
    Routine R() {
      co_await Wait{0};
      Journal().push_back("after@" + std::to_string(Time::frameCount()));
    }
    void Update() {
      // Started during Update of frame 0, ahead of that frame's routine pass. The pass must not
      // end the zero wait, so the entry reads "after@1".
      if (!started) StartRoutine(R());
      started = true;
    }
  };
  World w;
  w.engine.CreateObject("A").AddComponent<Starter>();
  w.Step(3);
  EXPECT_THAT(Journal(), ElementsAre("after@1"));
}

TEST(Routines, StopByDeactivationStopAllAndHandle) {
  World w;
  SceneObject& o = w.engine.CreateObject("A");
  Runner& r = o.AddComponent<Runner>();
  RoutineHandle a = r.StartRoutine(r.Count("a", 100));
  r.StartRoutine(r.Count("b", 100));
  w.Step(2);
  // Stops one routine by its handle; "b" carries on and writes "b2" in frame 2.
  r.StopRoutine(a);
  w.Step();
  EXPECT_EQ(Journal().back(), "b2");
  r.StopAllRoutines();
  w.Step();
  EXPECT_EQ(Journal().back(), "b2");

  // Writes "c3" at once, as the last frame stepped was 3. A routine that survived the deactivation
  // would add "c4" and "c5".
  r.StartRoutine(r.Count("c", 100));
  o.SetActive(false);
  o.SetActive(true);
  w.Step(2);
  EXPECT_EQ(Journal().back(), "c3");  // stopped by the deactivation, not resumed
}

TEST(Routines, RoutineStartedInOnEnableRuns) {
  struct Blinker : Component {
    void OnEnable() { StartRoutine(Tick()); }
    Routine Tick() {
      for (;;) {
        Journal().push_back("tick");
        co_await NextFrame{};
      }
    }
  };
  World w;
  SceneObject& o = w.engine.CreateObject("A");
  o.SetActive(false);
  o.AddComponent<Blinker>();
  o.SetActive(true);  // ticks at once, then in each of the frames
  w.Step(3);
  // One tick comes from OnEnable inside SetActive and three from the frames.
  EXPECT_EQ(Journal().size(), 4u);
}

TEST(Routines, RefusedOnInactiveObjectAndErrorsAreLogged) {
  struct Thrower : Component {
    Routine Boom() {
      co_await NextFrame{};
      throw std::runtime_error("kaboom");
    }
  };
  World w;
  SceneObject& o = w.engine.CreateObject("Bomb");
  Thrower& t = o.AddComponent<Thrower>();
  t.StartRoutine(t.Boom());
  w.Step(3);
  EXPECT_TRUE(w.log.ContainsSubstring("Thrower.routine on 'Bomb': kaboom"));
  o.SetActive(false);
  // Starting on an inactive object gives a handle that tests false and logs the reason instead of
  // throwing.
  EXPECT_FALSE(t.StartRoutine(t.Boom()));
  EXPECT_TRUE(w.log.ContainsSubstring("inactive"));
}

TEST(Routines, StoppingItselfWhileRunningIsSafe) {
  struct Self : Component {
    Routine R() {
      Journal().push_back("before");
      // The routine stops itself in mid-run. Its body continues to the next co_await and is not
      // resumed after that, so "never" stays unwritten.
      StopAllRoutines();
      co_await NextFrame{};
      Journal().push_back("never");
    }
  };
  World w;
  Self& s = w.engine.CreateObject("A").AddComponent<Self>();
  s.StartRoutine(s.R());
  w.Step(3);
  EXPECT_THAT(Journal(), ElementsAre("before"));
}

TEST(Routines, WaitUntilChecksFromTheNextFrame) {
  struct Waiter : Component {
    bool flag = false;
    Routine R() {
      co_await WaitUntil{[this] { return flag; }};
      Journal().push_back("go@" + std::to_string(Time::frameCount()));
    }
  };
  World w;
  Waiter& x = w.engine.CreateObject("A").AddComponent<Waiter>();
  x.StartRoutine(x.R());
  // The condition is false in frames 0 to 2. The flag is set between frames, and the check in
  // frame 3 lets the routine go on.
  w.Step(3);
  x.flag = true;
  w.Step();
  EXPECT_THAT(Journal(), ElementsAre("go@3"));
}

TEST(Invoke, RunsOnTheGameClockUntilCancelled) {
  struct Caller : Component {
    void Ping() { Journal().push_back("ping@" + std::to_string(Time::frameCount())); }
  };
  World w;
  SceneObject& o = w.engine.CreateObject("A");
  Caller& c = o.AddComponent<Caller>();
  w.Step(1, 0.1);
  c.Invoke(&Caller::Ping, 0.2f);
  // Due in frame 5, while CancelInvoke comes after frame 3. The first call, due after 0.2 s, has
  // run in frame 2 by then.
  c.Invoke(&Caller::Ping, 0.5f);
  w.Step(3, 0.1);
  EXPECT_THAT(Journal(), ElementsAre("ping@2"));
  c.CancelInvoke();
  w.Step(5, 0.1);
  EXPECT_THAT(Journal(), ElementsAre("ping@2"));
  c.Invoke(&Caller::Ping, 0.3f);  // due after the object is gone
  w.engine.Destroy(&o);
  w.Step(3, 0.1);
  EXPECT_THAT(Journal(), ElementsAre("ping@2"));
}

}  // namespace
}  // namespace sd::test
