/*
 * Exercises EventList: persistent calls bound to scene objects, listeners added at run time, and
 * what an invoke does when the list changes, a call fails or a listener fires the list again. The
 * tests build a World, which empties the shared journal, then invoke and compare the journal, a
 * captured value or the logged errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;

// The text is captured by value, so the call does not depend on the caller's string. The target is
// held by address, next to its path.
EventList<>::PersistentCall CallOn(SceneObject& target, std::string text) {
  EventList<>::PersistentCall c;
  c.target = &target;
  c.targetPath = target.path();
  c.call = "Test.Note";
  c.invoke = [text](SceneObject&) { Journal().push_back(text); };
  return c;
}

TEST(EventList, PersistentCallsThenListenersOverASnapshot) {
  World w;
  SceneObject& o = w.engine.CreateObject("T");
  EventList<> e;
  e.AddPersistentCall(CallOn(o, "p1"));
  e.AddPersistentCall(CallOn(o, "p2"));
  // This listener would add another on every run. It is removed before the second invoke, so
  // "added" shows up just once there.
  ListenerId first = e.AddListener([&] {
    Journal().push_back("l1");
    e.AddListener([] { Journal().push_back("added"); });  // waits for the next invoke
  });
  e.AddListener([] { Journal().push_back("l2"); });
  e.Invoke();
  EXPECT_THAT(Journal(), ElementsAre("p1", "p2", "l1", "l2"));
  Journal().clear();
  e.RemoveListener(first);
  e.Invoke();
  EXPECT_THAT(Journal(), ElementsAre("p1", "p2", "l2", "added"));
}

TEST(EventList, RemoveAllListenersKeepsPersistentCalls) {
  World w;
  SceneObject& o = w.engine.CreateObject("T");
  EventList<> e;
  e.AddPersistentCall(CallOn(o, "p"));
  e.AddListener([&] {
    Journal().push_back("l1");
    e.RemoveAllListeners();  // during the invoke: the rest is skipped
  });
  e.AddListener([] { Journal().push_back("l2"); });
  e.Invoke();
  e.Invoke();
  EXPECT_THAT(Journal(), ElementsAre("p", "l1", "p"));
  EXPECT_EQ(e.persistentCallCount(), 1u);
  EXPECT_EQ(e.listenerCount(), 0u);
}

TEST(EventList, MissingTargetAndThrowingCallAreLoggedAndSkipped) {
  World w;
  SceneObject& gone = w.engine.CreateObject("Gone");
  SceneObject& here = w.engine.CreateObject("Here");
  EventList<float> e;
  EventList<float>::PersistentCall lost;
  lost.target = &gone;
  lost.targetPath = "Gone";
  lost.call = "Door.Open";
  lost.invoke = [](SceneObject&, float) {};
  e.AddPersistentCall(lost);
  EventList<float>::PersistentCall bad;
  bad.target = &here;
  bad.targetPath = "Here";
  bad.call = "Door.Close";
  bad.invoke = [](SceneObject&, float) { throw MissingReference("no Door"); };
  e.AddPersistentCall(bad);
  float got = 0;
  e.AddListener([&](float v) { got = v; });
  // Destruction completes at the end of a frame, so the step is needed before the target counts as
  // missing.
  w.engine.Destroy(&gone);
  w.Step();
  e.Invoke(0.75f);
  EXPECT_EQ(got, 0.75f);
  EXPECT_THAT(w.log.Errors(),
              ElementsAre("Event call Door.Open on 'Gone' failed: the target is missing",
                          "Event call Door.Close on 'Here' failed: no Door"));
}

TEST(EventList, SelfInvokingListIsCutOff) {
  World w;
  EventList<> e;
  int depth = 0;
  // Nothing in the listener ends the recursion. The list must stop it after 32 nested runs and log
  // one error, not one per level.
  e.AddListener([&] {
    ++depth;
    e.Invoke();
  });
  e.Invoke();
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(w.log.Errors().size(), 1u);
}

}  // namespace
}  // namespace sd::test
