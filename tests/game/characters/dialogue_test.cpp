/*
 * Drives DialogueManager frame by frame in a small scene and checks what a player would notice:
 * the typed sentence, the box and its animator, the camera focus, the speaker's action and the
 * order of the event lists. A test builds a Dialogue with Record, passes it to StartDialogue, then
 * alternates Continue with Settle, because typing and action changes need frames to finish.
 * Listeners made by Record append to ran_, which shows both the order of the events and whether
 * the box was still open. Checks made without a Settle or Step in between pin what must happen at
 * once, inside the call itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/characters/characters.h"
#include "game/characters/dialogue_manager.h"
#include "game/player/camera_manager.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

// The manager on Managers with a camera manager beside it, the box with its real controller,
// and two speakers with the parent's controller.
constexpr const char* kScene = R"(objects:
  - name: Managers
    components:
      - type: CameraManager
      - type: DialogueManager
        nameText: {ref: Box/Name}
        dialogueText: {ref: Box/Sentence}
        DialogueBoxAnimator: {ref: Box}
  - name: Box
    components:
      - {type: Animator, controller: animators/dialogue_box.yaml}
      - {type: CanvasGroup}
    children:
      - {name: Name, components: [{type: Text}]}
      - {name: Sentence, components: [{type: Text}]}
  - name: Mum
    components: [{type: Animator, controller: animators/parent.yaml}]
  - name: Kid
    components: [{type: Animator, controller: animators/student.yaml}]
  - name: Talk
    components:
      - type: DialogueTrigger
        dialogue:
          name: Mum
          Actor: {ref: Mum}
          Focus: {ref: Mum}
          ActionAnimation: [Happy]
          sentences: ["Good morning!", "Breakfast is ready."]
)";

// GoogleTest builds a new fixture for each TEST_F, so the world, the queues and ran_ start fresh
// in each test, but not between the rows of a table inside one test.
class DialogueTest : public ::testing::Test {
 protected:
  // The assets are registered before LoadScene because the scene names them by path. The frame
  // stepped before the two Init calls gives the components their start-up. EXPECT_TRUE is used
  // because the ASSERT macros return from the function, which a constructor does not allow.
  DialogueTest() : world_(RegisterAllTypes) {
    world_.engine().AddSystem(&animation_);
    world_.AddAsset("animators/dialogue_box.yaml");
    world_.AddAsset("animators/parent.yaml");
    world_.AddAsset("animators/student.yaml");
    EXPECT_TRUE(world_.LoadScene(kScene)) << Errors();
    world_.Step();
    world_.Get<CameraManager>("Managers").Init();
    dm().Init();
  }
  // The engine holds a pointer to animation_, and members are destroyed in reverse order, so
  // animation_ dies before world_. Removing it here keeps the engine from holding a dangling
  // pointer while the world is torn down.
  ~DialogueTest() override { world_.engine().RemoveSystem(&animation_); }

  std::string Errors() {
    std::string s;
    for (const std::string& e : world_.log().Errors()) s += e + "\n";
    return s;
  }
  DialogueManager& dm() { return world_.Get<DialogueManager>("Managers"); }
  CameraManager& camera() { return world_.Get<CameraManager>("Managers"); }
  Animator& anim(std::string_view path) { return world_.Get<Animator>(path); }
  std::string sentence() { return world_.Get<Text>("Box/Sentence").text; }
  void Continue() { dm().DisplayNextSentence(true); }
  // Long enough for any sentence here to be typed and any action change to land.
  void Settle() { world_.Step(40); }

  // A record spoken by `actor` whose event lists note their index and whether the box was
  // still open when they ran.
  Dialogue Record(std::vector<std::string> sentences, size_t events, std::string_view actor = "Mum",
                  std::vector<Actions> actions = {}) {
    // The number of events is independent of the number of sentences, so a record can have fewer
    // or more lists than it has lines to show.
    Dialogue d;
    d.name = std::string(actor);
    // An empty actor leaves both the name and Actor unset, which is how a test asks for a record
    // without a speaker.
    if (!actor.empty()) d.Actor = &anim(actor);
    // The focus is Mum even when Kid speaks, so a test about a missing focus has to clear it
    // afterwards.
    d.Focus = &world_.Get("Mum");
    d.sentences = std::move(sentences);
    d.ActionAnimation = std::move(actions);
    d.TriggerEvents.resize(events);
    // The index is captured by value, so each list keeps its own number, while isDialoging is read
    // when the event runs and not when the record is built. A list that runs after the box has
    // closed therefore notes "E0 closed". The listeners also capture the fixture, so a record must
    // not outlive it.
    for (size_t i = 0; i < events; ++i)
      d.TriggerEvents[i].AddListener([this, i] {
        ran_.push_back("E" + std::to_string(i) + (dm().isDialoging ? " open" : " closed"));
      });
    return d;
  }

  sd::test::TestWorld world_;
  AnimationSystem animation_;
  std::vector<std::string> ran_;
};

// One row: a record's sentence and event counts, and after the start and each continue the
// sentence shown, whether the box is open and the events run so far.
struct Step {
  std::string shown;
  bool open;
  std::vector<std::string> ran;
};
// The number of steps sets how often the test continues: a row with four steps means one start and
// three continues.
struct TableCase {
  const char* name;
  std::vector<std::string> sentences;
  size_t events;
  std::vector<Step> steps;  // steps[0] after StartDialogue, steps[k] after the k-th continue
};

// The k-th continue runs event list k-1 if there is one, and the continue after the last sentence
// closes the box before running its list. With two sentences and four lists, the first continue
// shows B and notes "E0 open", the second closes and notes "E1 closed", and a third still runs E2
// although nothing is left to show. A record without sentences ends closed and runs none of its
// lists.
TEST_F(DialogueTest, SentencesAndEventListsFollowTheTable) {
  const std::vector<TableCase> cases = {
      {"no sentences", {}, 2, {{"", false, {}}}},
      {"one sentence", {"A"}, 1, {{"A", true, {}}, {"A", false, {"E0 closed"}}}},
      {"fewer events",
       {"A", "B", "C"},
       1,
       {{"A", true, {}},
        {"B", true, {"E0 open"}},
        {"C", true, {"E0 open"}},
        {"C", false, {"E0 open"}}}},
      {"more events",
       {"A", "B"},
       4,
       {{"A", true, {}},
        {"B", true, {"E0 open"}},
        {"B", false, {"E0 open", "E1 closed"}},
        {"B", false, {"E0 open", "E1 closed", "E2 closed"}}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one world. Closing leaves the last sentence in the text, so both it and the
    // notes are cleared, or a row could pass or fail on what the previous one left behind.
    ran_.clear();
    world_.Get<Text>("Box/Sentence").text.clear();
    dm().StartDialogue(Record(c.sentences, c.events));
    for (size_t k = 0; k < c.steps.size(); ++k) {
      SCOPED_TRACE("step " + std::to_string(k));
      if (k > 0) Continue();
      Settle();
      EXPECT_EQ(sentence(), c.steps[k].shown);
      EXPECT_EQ(dm().isDialoging, c.steps[k].open);
      // The camera focus and the animator's IsOpen flag must change together with isDialoging, so
      // all three are compared with the same expected value.
      EXPECT_EQ(camera().focus, c.steps[k].open);
      EXPECT_EQ(anim("Box").GetBool("IsOpen"), c.steps[k].open);
      EXPECT_EQ(ran_, c.steps[k].ran);
    }
  }
}

// Checks the values the animator writes to the box, not just the flag it is given, so a broken
// controller asset fails here even when IsOpen is right.
TEST_F(DialogueTest, TheBoxVisiblyOpensAndClosesThroughItsAnimator) {
  auto& group = world_.Get<CanvasGroup>("Box");
  Transform& box = world_.Get("Box").transform();
  world_.Step(20);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_FLOAT_EQ(box.localScale().y, 0) << "a closed box has no size to catch touches";
  dm().StartDialogue(Record({"Hello"}, 0));
  world_.Step(30);
  EXPECT_EQ(anim("Box").currentStateName(), "Open");
  EXPECT_FLOAT_EQ(group.alpha, 1);
  EXPECT_FLOAT_EQ(box.localScale().x, 1);
  // Ends the dialogue directly, without a continue, so closing must work from this call too.
  dm().EndDialogue();
  world_.Step(30);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_FLOAT_EQ(box.localScale().x, 0);
}

// The text has five characters in nine bytes. The first is shown by StartDialogue itself and four
// frames add the rest, so the last two of the six frames prove that typing stops at the end.
// Cutting by bytes would show half a UTF-8 sequence in some frames.
TEST_F(DialogueTest, TypesOneWholeCharacterPerFrame) {
  const std::string text = "h\xC3\xA9 \xF0\x9F\x98\x80!";  // "hé 😀!": 1-, 2- and 4-byte characters
  dm().StartDialogue(Record({text}, 0));
  std::vector<std::string> seen = {sentence()};
  for (int i = 0; i < 6; ++i) {
    world_.Step();
    seen.push_back(sentence());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"h", "h\xC3\xA9", "h\xC3\xA9 ",
                                            "h\xC3\xA9 \xF0\x9F\x98\x80", text, text, text}));
}

TEST_F(DialogueTest, ContinuingWithinTheActionDelayAppliesOnlyTheSecondAction) {
  Animator& mum = anim("Mum");
  dm().StartDialogue(
      Record({"A", "B", "C"}, 0, "Mum", {Actions::Happy, Actions::Shout, Actions::Giving}));
  // Happy has to land first, otherwise there would be no playing action for the next continue to
  // drop.
  Settle();
  ASSERT_TRUE(mum.GetBool("Action"));
  ASSERT_EQ(mum.GetInteger("ActionType"), int(Actions::Happy));

  Continue();  // to Shout: the action drops and root motion is off for the change
  EXPECT_FALSE(mum.GetBool("Action"));
  EXPECT_FALSE(mum.applyRootMotion);
  world_.Step(3);
  Continue();  // to Giving, before Shout landed
  world_.Step(4);
  EXPECT_FALSE(mum.GetBool("Action")) << "0.1 s after the first press nothing lands";
  // The type is recorded only in frames where Action is set, since only then does it say what is
  // playing.
  std::vector<int> types;
  for (int i = 0; i < 10; ++i) {
    world_.Step();
    if (mum.GetBool("Action")) types.push_back(mum.GetInteger("ActionType"));
  }
  // Without this check the loop below would pass on an empty list, even if no action had landed at
  // all.
  ASSERT_FALSE(types.empty());
  for (int t : types) EXPECT_EQ(t, int(Actions::Giving)) << "Shout never played";
  EXPECT_TRUE(mum.applyRootMotion);
}

// A change to a different action drops Action at once, but a repeated one must not. The checks
// come before each step, so frame 0 is the state straight after Continue.
TEST_F(DialogueTest, TheSameActionAgainPlaysOnWithoutABreak) {
  Animator& mum = anim("Mum");
  dm().StartDialogue(Record({"A", "B"}, 0, "Mum", {Actions::Convo, Actions::Convo}));
  Settle();
  Continue();
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(mum.GetBool("Action")) << "frame " << i;
    EXPECT_TRUE(mum.applyRootMotion);
    world_.Step();
  }
  EXPECT_EQ(mum.GetInteger("ActionType"), int(Actions::Convo));
}

TEST_F(DialogueTest, ACancelledChangeGivesTheOldSpeakerItsRootMotionBack) {
  Animator& mum = anim("Mum");
  dm().StartDialogue(Record({"A", "B"}, 0, "Mum", {Actions::Happy, Actions::Shout}));
  Settle();
  Continue();
  ASSERT_FALSE(mum.applyRootMotion);
  // Kid's record starts while Mum's change to Shout is still waiting. Her root motion must return
  // within this call, because the cancelled change will no longer land and switch it back on.
  dm().StartDialogue(Record({"C"}, 0, "Kid", {Actions::Dizzy}));
  EXPECT_TRUE(mum.applyRootMotion);
  Settle();
  EXPECT_NE(mum.GetInteger("ActionType"), int(Actions::Shout));
  EXPECT_EQ(anim("Kid").GetInteger("ActionType"), int(Actions::Dizzy));
}

TEST_F(DialogueTest, ASpeakerDestroyedDuringTheChangeIsLeftAlone) {
  dm().StartDialogue(Record({"A", "B"}, 0, "Kid", {Actions::Happy, Actions::Shout}));
  Settle();
  // Errors are compared with a count taken just before, so messages from the start-up do not
  // matter.
  const size_t errors = world_.log().Errors().size();
  Continue();
  world_.engine().Destroy(&world_.Get("Kid"));
  Settle();
  EXPECT_EQ(world_.log().Errors().size(), errors);
  // The reference to the destroyed animator must test as empty, so later code can see that the
  // speaker is gone.
  EXPECT_FALSE(dm().m_Animator);
}

// Unlike continuing, which runs one list at a time, a skip runs the whole queue within the call.
// Each note says "closed", so isDialoging is already false when the first list runs.
TEST_F(DialogueTest, SkipClosesTheBoxThenRunsEveryQueuedEventInOrder) {
  dm().StartDialogue(Record({"A", "B", "C"}, 3));
  Settle();
  dm().SkipDialogue();
  EXPECT_EQ(ran_, (std::vector<std::string>{"E0 closed", "E1 closed", "E2 closed"}));
  EXPECT_FALSE(anim("Box").GetBool("IsOpen"));
  Settle();
  EXPECT_EQ(sentence(), "A") << "the skipped sentences are not shown";
}

TEST_F(DialogueTest, ARecordWithoutAnActorActsOnThePreviousSpeaker) {
  dm().StartDialogue(Record({"A"}, 0, "Kid", {Actions::Happy}));
  Settle();
  // The record has a single sentence, so this continue closes the box.
  Continue();
  EXPECT_FALSE(anim("Kid").GetBool("Action")) << "closing ends the speaker's action";
  dm().StartDialogue(Record({"B"}, 0, "", {Actions::Writing}));
  Settle();
  // The second record names no actor and its focus is Mum, so finding Kid here shows that the
  // speaker is kept from the previous record and not taken from the focus.
  EXPECT_EQ(dm().m_Animator.get(), &anim("Kid"));
  EXPECT_TRUE(anim("Kid").GetBool("Action"));
  EXPECT_EQ(anim("Kid").GetInteger("ActionType"), int(Actions::Writing));
}

TEST_F(DialogueTest, ASingleActionRecordLeavesTheActionPlayingAfterTheDialogue) {
  Dialogue d = Record({"A"}, 0, "Mum", {Actions::Sitting});
  d.singleAction = true;
  dm().StartDialogue(d);
  Settle();
  dm().StartDialogue(d);  // its opening still sees the previous record's flag
  Settle();
  Continue();
  // An ordinary record drops Action when the box closes; with singleAction set it must stay on.
  EXPECT_TRUE(anim("Mum").GetBool("Action"));
  EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(Actions::Sitting));
}

TEST_F(DialogueTest, AnEventThatStartsTheNextDialogueShowsItsFirstSentence) {
  Dialogue second = Record({"Second first", "Second last"}, 0, "Kid");
  Dialogue first = Record({"One", "Two"}, 0);
  first.TriggerEvents.resize(1);
  // The listener runs inside the continue that would have shown "Two", so the nested start must
  // win over the sentence of the outer record. It captures second by reference, which is fine as
  // second lives to the end of the test.
  first.TriggerEvents[0].AddListener([&] { dm().StartDialogue(second); });
  dm().StartDialogue(first);
  Settle();
  Continue();
  Settle();
  EXPECT_EQ(sentence(), "Second first");
  EXPECT_TRUE(dm().isDialoging);
  EXPECT_EQ(world_.Get<Text>("Box/Name").text, "Kid");
}

TEST_F(DialogueTest, RefusedStartsChangeNothing) {
  dm().StartDialogue(Record({"A", "B"}, 1));
  Settle();
  // A refused start must leave the queue alone, so its length is kept for comparison with the one
  // after both attempts.
  const size_t queued = dm().sentences.size();

  Dialogue noFocus = Record({"X"}, 0, "Kid");
  noFocus.Focus = nullptr;
  dm().StartDialogue(noFocus);
  EXPECT_TRUE(world_.log().Contains("There is No Focus For Dialogue"));

  dm().camera = nullptr;
  dm().StartDialogue(Record({"Y"}, 0, "Kid"));
  EXPECT_TRUE(world_.log().ContainsSubstring("no camera manager"));

  Settle();
  EXPECT_EQ(sentence(), "A");
  EXPECT_EQ(dm().sentences.size(), queued);
  // Both refused records name Kid, so Mum still being the speaker shows that the checks come
  // before any state is changed.
  EXPECT_EQ(dm().m_Animator.get(), &anim("Mum"));
  EXPECT_EQ(camera().Target.get(), &world_.Get("Mum"));
  EXPECT_TRUE(dm().isDialoging);
}

TEST_F(DialogueTest, TheSceneTriggerStartsItsRecordAndComplainsWithoutAManager) {
  world_.Get<DialogueTrigger>("Talk").TriggerDialogue();
  Settle();
  EXPECT_EQ(sentence(), "Good morning!");
  EXPECT_EQ(world_.Get<Text>("Box/Name").text, "Mum");
  EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(Actions::Happy));

  // With the manager gone, the trigger must report the problem in the log instead of using a dead
  // reference.
  world_.engine().Destroy(&world_.Get("Managers"));
  world_.Step();
  world_.Get<DialogueTrigger>("Talk").TriggerDialogue();
  EXPECT_TRUE(world_.log().ContainsSubstring("there is no DialogueManager"));
}

}  // namespace
}  // namespace sd::game::test
