/*
 * Checks how trigger volumes and the shared action button turn contact and presses into event
 * calls. Volume tests move a tagged object in and out of a box and count hits on probes: A for the
 * enter list, B for the exit list and C for attached blocks or a button press. Button tests arm
 * Overlay/Action through AssignEvents, then press it and look at its listeners, picture and
 * visibility. The order of arming and pressing matters, because every ButtonEventsAssign with a
 * button here uses the same one.
 */
#include <gmock/gmock.h>

#include "tests/game/cutscenes/cutscene_world.h"

namespace sd::game::test {
namespace {

using TriggerTest = CutsceneTest;

// A volume at x = 10 whose enter list hits probe A and exit list probe B, with `components`
// added to it, and a visitor at x = 20 tagged `tag`.
std::string VolumeScene(const std::string& tags, const std::string& tag,
                        const std::string& more = "") {
  // Both inserts are raw YAML and bring their own indentation. The text after tags starts with a
  // line break, so tags needs none at its end, but more must end with one or the Visitor entry
  // would run into it.
  return R"(  - name: Volume
    position: [10, 0, 0]
    components:
      - {type: BoxCollider, isTrigger: true, size: [2, 2, 2]}
      - {type: Rigidbody, isKinematic: true}
      - type: TriggerEvents
)" + tags +
         R"(
        OnTriggerEnterEvent: [{target: Probes/A, call: Probe.Hit}]
        OnTriggerExitEvent: [{target: Probes/B, call: Probe.Hit}]
)" + more +
         R"(  - name: Visitor
    tag: )" +
         tag + R"(
    position: [20, 0, 0]
    components: [{type: SphereCollider}, {type: Rigidbody, isKinematic: true}]
)";
}

class VolumeTest : public TriggerTest {
 protected:
  // Sets the position outright, then steps four frames so that the physics can report the overlap.
  // The box spans x 9 to 11, so 10 is inside and 20 well outside.
  void MoveTo(std::string_view object, float x) {
    world().Get(object).transform().SetPosition({x, 0, 0});
    world().Step(4);
  }
};

TEST_F(VolumeTest, FiresOncePerMatchingTagOnEnterAndExit) {
  struct Case {
    const char* tags;  // the TriggerTags line; empty keeps the default
    const char* visitorTag;
    int fires;
  };
  // The default accepts Player and not Enemy. Each matching entry fires separately, so a tag
  // listed twice fires twice, and an explicit empty list matches nothing.
  const Case cases[] = {
      {"", "Player", 1},
      {"", "Enemy", 0},
      {"        TriggerTags: [Enemy, Player]", "Player", 1},
      {"        TriggerTags: [Player, Player]", "Player", 2},
      {"        TriggerTags: []", "Player", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tags) + " / " + c.visitorTag);
    Load(VolumeScene(c.tags, c.visitorTag));
    MoveTo("Visitor", 10);
    EXPECT_EQ(Hits("A"), c.fires);
    // Entering alone must not run the exit list.
    EXPECT_EQ(Hits("B"), 0);
    MoveTo("Visitor", 20);
    EXPECT_EQ(Hits("A"), c.fires);
    EXPECT_EQ(Hits("B"), c.fires);
  }
}

TEST_F(VolumeTest, AttachedBlocksFireUntilRemoved) {
  Load(VolumeScene("", "Player") + R"(  - name: Blocks
    children:
      - name: Enter
        components:
          - type: ConditionalTriggerEvents
            OnTriggerEvent: [{target: Probes/C, call: Probe.Hit}]
      - name: Exit
        components:
          - type: ConditionalTriggerEvents
            OnTriggerEvent: [{target: Probes/C, call: Probe.Hit}, {target: Probes/C, call: Probe.Hit}]
)");
  // The enter block hits C once and the exit block twice, so the running total shows which one
  // ran: 1 after entering, 3 after leaving. Swapped blocks would give 2 first.
  TriggerEvents& volume = world().Get<TriggerEvents>("Volume");
  volume.AddOnEnterConditionalEvent(&world().Get<ConditionalTriggerEvents>("Blocks/Enter"));
  volume.AddOnExitConditionalEvent(&world().Get<ConditionalTriggerEvents>("Blocks/Exit"));
  MoveTo("Visitor", 10);
  EXPECT_EQ(Hits("C"), 1);
  MoveTo("Visitor", 20);
  EXPECT_EQ(Hits("C"), 3);
  volume.RemoveOnEnterConditionalEvent();
  volume.RemoveOnExitConditionalEvent();
  MoveTo("Visitor", 10);
  MoveTo("Visitor", 20);
  EXPECT_EQ(Hits("C"), 3);
  EXPECT_EQ(Hits("A"), 2);  // the volume's own lists go on
}

TEST_F(VolumeTest, LeavingHidesTheUnpressedActionButtonAndKeepsItArmed) {
  Load(VolumeScene("", "Player", R"(      - type: ButtonEventsAssign
        Button: {ref: Overlay/Action}
        Sprite: Door
        OnButtonClick: [{target: Probes/C, call: Probe.Hit}]
)"));
  // Arms the button from inside the enter event, as a listener added next to the list loaded from
  // the scene.
  world().Get<TriggerEvents>("Volume").OnTriggerEnterEvent.AddListener(
      [&] { world().Get<ButtonEventsAssign>("Volume").AssignEvents(); });
  MoveTo("Visitor", 10);
  EXPECT_TRUE(Active("Overlay/Action"));
  EXPECT_EQ(world().Get<Image>("Overlay/Action").sprite.path, "pictures/door.png");
  MoveTo("Visitor", 20);
  EXPECT_FALSE(Active("Overlay/Action"));
  // Leaving only hides the button; its listener stays, and C is still 0 because nothing pressed
  // it.
  EXPECT_EQ(action().onClick.listenerCount(), 1u);
  EXPECT_EQ(Hits("C"), 0);
}

// Switching the player off inside a volume sends its exit, switching it on its enter again: a
// volume that starts a cutscene (which switches the player off and on) starts it a second
// time unless it switches itself off.
TEST_F(VolumeTest, ACutsceneStartedByAVolumeReentersItUnlessTheVolumeSwitchesOff) {
  struct Case {
    const char* what;
    const char* selfOff;
    bool again;  // the cutscene starts over each time the player comes back on
  };
  // The selfOff text becomes the third entry of the enter list, so it needs that list's
  // indentation and a closing line break. It runs after the call that starts the cutscene.
  const Case cases[] = {
      {"volume stays on", "", true},
      {"volume switches off",
       "          - {target: Volume, call: SceneObject.SetActive, arg: false}\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(R"(  - name: Volume
    position: [10, 0, 0]
    components:
      - {type: BoxCollider, isTrigger: true, size: [2, 2, 2]}
      - type: TriggerEvents
        OnTriggerEnterEvent:
          - {target: Probes/A, call: Probe.Hit}
          - {target: Managers, call: TimelineManager.PlayFromTimelines, arg: WakeUp}
)" + std::string(c.selfOff) +
         R"(  - name: Events
    active: false
    components: [{type: TimelineEvents}]
)");
    director().SetGenericBinding("Events", &world().Get("Events"));
    manager().Custscens = {EventsTimeline(0.5f)};
    MoveTo("Teacher", 10);
    world().Step(120);  // four cutscenes' time
    if (c.again) {
      // The 120 frames make 2 s, room for four cutscenes of 0.5 s. Asking for three leaves slack
      // for the frames between one run and the next.
      EXPECT_GE(Hits("A"), 3);
    } else {
      EXPECT_EQ(Hits("A"), 1);
      // The player has to be back on, otherwise a single hit could just mean that the cutscene
      // never ended.
      EXPECT_TRUE(Active("Teacher"));
    }
  }
}

class ActionButtonTest : public TriggerTest {
 protected:
  // The objects differ in what they leave out: Second has no Sprite, Unwired has no Button, and
  // only First has a conditional block. Chained does nothing on a press except arm Second.
  void SetUp() override {
    Load(R"(  - name: First
    components:
      - type: ButtonEventsAssign
        Button: {ref: Overlay/Action}
        Sprite: Hand
        OnButtonClick: [{target: Probes/A, call: Probe.Hit}]
        ConditionalEvents: {ref: Block}
  - name: Second
    components:
      - type: ButtonEventsAssign
        Button: {ref: Overlay/Action}
        OnButtonClick: [{target: Probes/B, call: Probe.Hit}]
  - name: Chained
    components:
      - type: ButtonEventsAssign
        Button: {ref: Overlay/Action}
        OnButtonClick: [{target: Second, call: ButtonEventsAssign.AssignEvents}]
  - name: Unwired
    components: [{type: ButtonEventsAssign}]
  - name: Block
    components:
      - type: ConditionalTriggerEvents
        OnTriggerEvent: [{target: Probes/C, call: Probe.Hit}]
  - name: Invoker
    components: [{type: ButtonInvoker, Button: {ref: Overlay/Action}}]
)");
  }
  ButtonEventsAssign& assign(std::string_view name) {
    return world().Get<ButtonEventsAssign>(name);
  }
  // Goes through ButtonInvoker instead of Press, so the click list is invoked even while the
  // button is hidden.
  void PressAgain() { world().Get<ButtonInvoker>("Invoker").OnClickInvokeButtton(); }
};

TEST_F(ActionButtonTest, OneArmAllowsOnePress) {
  assign("First").AssignEvents();
  EXPECT_TRUE(Active("Overlay/Action"));
  EXPECT_EQ(world().Get<Image>("Overlay/Action").sprite.path, "pictures/hand.png");
  action().Press();
  EXPECT_EQ(Hits("A"), 1);
  // C is hit by First's conditional block, which runs on the same press as its click list.
  EXPECT_EQ(Hits("C"), 1);
  EXPECT_FALSE(Active("Overlay/Action"));
  EXPECT_EQ(action().onClick.listenerCount(), 0u);
  PressAgain();  // fires the click list even though hidden: nothing is on it any more
  EXPECT_EQ(Hits("A"), 1);
}

TEST_F(ActionButtonTest, TheLastArmedWinsAndNoneKeepsThePicture) {
  assign("First").AssignEvents();
  assign("Second").AssignEvents();
  // Second was armed last but names no Sprite, so the picture set by First remains. Its listener
  // still replaces First's, which is why A stays at 0 below.
  EXPECT_EQ(world().Get<Image>("Overlay/Action").sprite.path, "pictures/hand.png");
  action().Press();
  EXPECT_EQ(Hits("A"), 0);
  EXPECT_EQ(Hits("B"), 1);
}

// The press of one interaction arms the next one: the press must leave the new listener and
// the button in place.
TEST_F(ActionButtonTest, APressThatArmsTheNextInteractionLeavesItArmed) {
  assign("Chained").AssignEvents();
  action().Press();
  EXPECT_TRUE(Active("Overlay/Action"));
  // Exactly one listener: Chained's is gone and Second's is in place. Clearing the list after the
  // press had run would leave 0, and not clearing it at all would leave 2.
  EXPECT_EQ(action().onClick.listenerCount(), 1u);
  action().Press();
  EXPECT_EQ(Hits("B"), 1);
  EXPECT_FALSE(Active("Overlay/Action"));
}

TEST_F(ActionButtonTest, WithoutAButtonItSaysSoAndChangesNothing) {
  // Arming First beforehand gives the failed call something it could disturb.
  assign("First").AssignEvents();
  world().log().Clear();
  assign("Unwired").AssignEvents();
  EXPECT_EQ(world().log().Errors(), std::vector<std::string>{"Button Not Assigned"});
  action().Press();
  EXPECT_EQ(Hits("A"), 1);  // the armed interaction is untouched
}

}  // namespace
}  // namespace sd::game::test
