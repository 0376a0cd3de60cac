// Valid scenes and templates: every kind of value reaches its field, references resolve to the
// right instance, overrides apply, and a scene with problems creates nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/reflect/fixtures.h"
#include "tests/support/test_world.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::IsEmpty;

// Gives each test its own world and a cleared census. The census is reached through a function and
// not through the world, so its counts would otherwise carry over from one test to the next.
class SceneTest : public ::testing::Test {
 protected:
  // Runs after the member w has been constructed, so anything counted while the world was being
  // set up is cleared as well.
  void SetUp() override { census() = {}; }
  TestWorld w{RegisterFixtureTypes};
};

// Shared by two tests, both of which must first add audio/bell.wav and the template Desk, because
// a missing asset or template is a problem that stops the load. Player comes before Hat Stand, so
// its references all point to objects further down. The printing test relies on these values too,
// so a change here has to be carried over to both.
constexpr const char* kEveryKind = R"(objects:
  - name: Player
    tag: Player
    layer: 8
    position: [1, 2, 3]
    rotation: [0, 90, 0]
    scale: [2, 2, 2]
    components:
      - type: Probe
        count: -7
        small: 255
        big: 9000000000
        speed: 2.5
        precise: 1e-9
        flag: true
        text: "007"
        mood: Angry
        offset: [0.5, -1]
        target: [1, 2, 3]
        turn: [0, 90, 0]
        tint: "#FF800080"
        weights: [1, 0.5]
        switches: [true, false]
        line: {speaker: Ann, seconds: 1.5, mood: 1}
        lines: [{speaker: Bo}, {speaker: Cy, mood: Busy}]
        other: {ref: Hat Stand/Hat}
        counter: {ref: Hat Stand/Hat}
        place: {ref: Hat Stand}
        clip: audio/bell.wav
        spawn: Desk
        OnDone:
          - {target: Hat Stand/Hat, call: Counter.Increment}
          - {target: Player, call: Probe.Add, arg: 2.5}
          - {target: Player, call: Probe.Add}
          - {target: Player, call: Probe.Say, arg: hello}
          - {target: Player, call: Probe.Pick, arg: Busy}
          - {target: Player, call: Probe.Point, arg: {ref: Hat Stand}}
          - {target: Hat Stand, call: SceneObject.SetActive, arg: false}
        OnValue:
          - {target: Player, call: Probe.Push}
          - {target: Player, call: Probe.Add, arg: 100}
  - name: Hat Stand
    active: true
    children:
      - name: Hat
        active: false
        components:
          - {type: LoudCounter, value: 41, shout: hey, enabled: false}
)";

TEST_F(SceneTest, EveryKindOfValueReachesItsField) {
  w.AddAsset("audio/bell.wav");
  w.AddTemplate("Desk", "name: Desk\n");
  // On failure this prints the log, where the problems with their positions are found. Stopping
  // here matters, because the lines below take references to objects that a failed load would not
  // have created.
  ASSERT_TRUE(w.LoadScene(kEveryKind)) << ::testing::PrintToString(w.log().Texts());

  SceneObject& player = w.Get("Player");
  EXPECT_EQ(player.tag(), "Player");
  EXPECT_EQ(player.layer(), 8);
  EXPECT_EQ(player.transform().localPosition(), Vec3(1, 2, 3));
  // Compared with a tolerance, since the angle is computed back from the stored rotation and may
  // not come out as exactly 90. Position and scale are compared exactly.
  EXPECT_NEAR(player.transform().localEulerAngles().y, 90, 1e-4);
  EXPECT_EQ(player.transform().localScale(), Vec3(2, 2, 2));

  Probe& p = player.GetComponent<Probe>();
  EXPECT_EQ(p.count, -7);
  EXPECT_EQ(p.small, 255);
  // 9000000000 is more than 32 bits can hold, so this fails if the value passes through a 32-bit
  // integer on its way.
  EXPECT_EQ(p.big, 9000000000);
  EXPECT_FLOAT_EQ(p.speed, 2.5f);
  EXPECT_DOUBLE_EQ(p.precise, 1e-9);
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.text, "007") << "a quoted scalar stays a string";
  EXPECT_EQ(p.mood, Mood::Angry);
  EXPECT_EQ(p.offset, Vec2(0.5f, -1));
  EXPECT_EQ(p.target, Vec3(1, 2, 3));
  EXPECT_NEAR((p.turn * math::kForward).x, 1, 1e-6) << "90 degrees about Y turns +Z into +X";
  EXPECT_FLOAT_EQ(p.tint.r, 1);
  // The digits of #FF800080 are read in pairs as red, green, blue and alpha. Hex 80 is 128, so
  // green and alpha are 128 / 255, about 0.502, and not exactly one half.
  EXPECT_FLOAT_EQ(p.tint.g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(p.tint.a, 128 / 255.0f);
  EXPECT_THAT(p.weights, ElementsAre(1, 0.5f));
  EXPECT_THAT(p.switches, ElementsAre(true, false));
  EXPECT_EQ(p.line.speaker, "Ann");
  EXPECT_FLOAT_EQ(p.line.seconds, 1.5f);
  EXPECT_EQ(p.line.mood, Mood::Busy) << "an enum by its integer";
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[1].speaker, "Cy");
  EXPECT_EQ(p.lines[1].mood, Mood::Busy);
  SceneObject& hat = w.Get("Hat Stand/Hat");
  EXPECT_EQ(p.other.get(), &hat);
  EXPECT_EQ(p.counter.get(), hat.FindComponent<LoudCounter>()) << "a derived component counts";
  EXPECT_EQ(p.place.get(), &w.Get("Hat Stand").transform());
  EXPECT_EQ(p.clip.path, "audio/bell.wav");
  EXPECT_EQ(p.spawn.name, "Desk");
  EXPECT_FALSE(hat.activeSelf());
  EXPECT_FALSE(hat.GetComponent<LoudCounter>().enabled());
  EXPECT_EQ(hat.GetComponent<LoudCounter>().shout, "hey");

  // Fires the seven calls of OnDone. The first raises Hat's value from 41 to 42 although Hat is
  // inactive and its component disabled, so neither state holds back a configured call.
  p.OnDone.Invoke();
  EXPECT_EQ(hat.GetComponent<Counter>().value, 42);
  EXPECT_FLOAT_EQ(p.total, 2.5f);
  EXPECT_EQ(p.calls, 1) << "no argument picks the overload without one";
  EXPECT_EQ(p.said, "hello");
  EXPECT_EQ(p.picked, Mood::Busy);
  EXPECT_EQ(p.pointed, &w.Get("Hat Stand"));
  EXPECT_FALSE(w.Get("Hat Stand").activeSelf());

  // The earlier Add left 2.5 in total. Without this reset the sum checked below would be 106.5
  // instead of 104.
  p.total = 0;
  p.OnValue.Invoke(4);
  EXPECT_FLOAT_EQ(p.total, 104) << "the event's own argument, then the configured one";
}

// Values are read with the list; the fields change only when the call fires.
TEST_F(SceneTest, SetCallsAssignFieldsAndPropertiesWhenTheyFire) {
  ASSERT_TRUE(w.LoadScene(R"(objects:
  - name: Player
    components:
      - type: Probe
        OnDone:
          - {target: Player, set: Probe.speed, arg: 4.5}
          - {target: Player, set: Probe.mood, arg: Busy}
          - {target: Player, set: Probe.target, arg: [1, 2, 3]}
          - {target: Player, set: Probe.offset, arg: [0.5, -1]}
          - {target: Player, set: Probe.counter, arg: {ref: Hat}}
          - {target: Player, set: Transform.localPosition, arg: [0, 1, 0]}
          - {target: Hat, set: Counter.enabled, arg: false}
          - {target: Hat, set: LoudCounter.value, arg: 7}
          - {target: Player, call: Probe.Aim, arg: [4, 5, 6]}
          - {target: Player, call: Probe.Slide, arg: [7, 8]}
  - name: Hat
    components: [{type: LoudCounter}]
)")) << ::testing::PrintToString(w.log().Texts());
  Probe& p = w.Get<Probe>("Player");
  LoudCounter& hat = w.Get<LoudCounter>("Hat");
  // Read before Invoke: if loading had already applied the set calls, speed would be 4.5 here and
  // enabled would be false.
  EXPECT_EQ(p.speed, 0);
  EXPECT_TRUE(hat.enabled());

  p.OnDone.Invoke();
  EXPECT_FLOAT_EQ(p.speed, 4.5f);
  EXPECT_EQ(p.mood, Mood::Busy);
  EXPECT_EQ(p.target, Vec3(1, 2, 3));
  EXPECT_EQ(p.offset, Vec2(0.5f, -1));
  EXPECT_EQ(p.counter.get(), &hat);
  EXPECT_EQ(w.Get("Player").transform().localPosition(), Vec3(0, 1, 0));
  EXPECT_FALSE(hat.enabled()) << "every component's enabled can be set";
  EXPECT_EQ(hat.value, 7) << "a field of the base, set through the derived type";
  EXPECT_EQ(p.aimed, Vec3(4, 5, 6));
  EXPECT_EQ(p.slid, Vec2(7, 8));
}

TEST_F(SceneTest, FieldsPrintInTheRunnersFormat) {
  w.AddAsset("audio/bell.wav");
  w.AddTemplate("Desk", "name: Desk\n");
  ASSERT_TRUE(w.LoadScene(kEveryKind));
  const reflect::TypeInfo& type = *w.registry().FindType("Probe");
  // The conversion to void* drops the type, so the pointer must be to the same type whose TypeInfo
  // is used, here Probe for both.
  const void* self = &w.Get<Probe>("Player");
  auto printed = [&](const char* field) {
    // The field name has to be one that the type knows, since the result of FindField is
    // dereferenced at once.
    return type.FindField(field)->print(self, w.registry());
  };
  EXPECT_EQ(printed("count"), "-7");
  EXPECT_EQ(printed("speed"), "2.5");
  EXPECT_EQ(printed("precise"), "1e-09");
  EXPECT_EQ(printed("flag"), "true");
  EXPECT_EQ(printed("text"), "\"007\"");
  EXPECT_EQ(printed("mood"), "Angry");
  EXPECT_EQ(printed("offset"), "[0.5, -1]");
  EXPECT_EQ(printed("turn"), "[0, 90, 0]");
  // Numbers print with up to six significant digits, so 128 / 255 becomes 0.501961 and a whole 1
  // has no decimals.
  EXPECT_EQ(printed("tint"), "[1, 0.501961, 0, 0.501961]");
  EXPECT_EQ(printed("switches"), "[true, false]");
  EXPECT_EQ(printed("line"), "{speaker: \"Ann\", seconds: 1.5, mood: Busy}");
  EXPECT_EQ(printed("other"), "Hat Stand/Hat");
  EXPECT_EQ(printed("counter"), "Hat Stand/Hat");
  EXPECT_EQ(printed("clip"), "\"audio/bell.wav\"");
  // An event prints as the number of its calls, and kEveryKind gives OnDone seven of them.
  EXPECT_EQ(printed("OnDone"), "7");
  EXPECT_EQ(printed("enabled"), "true");
  EXPECT_EQ(printed("visits"), "0") << "state fields print like the others";
  // -14 is twice the -7 that the scene gives to count. The scene does not write this field, and
  // could not, as it is one that the game sets.
  EXPECT_EQ(printed("doubled"), "-14");
}

TEST_F(SceneTest, CallbacksRunOnlyOnceTheWholeSceneHasItsValues) {
  ASSERT_TRUE(w.LoadScene(R"(objects:
  - name: Early
    components: [{type: Probe, counter: {ref: Late}}]
  - name: Late
    components: [{type: Counter, value: 5}]
)"));
  // Early is written first and refers to an object further down. The 5 shows that Late already had
  // its value from the file when Early's Awake ran; running each object's callbacks as soon as
  // that object was built would break this.
  EXPECT_EQ(w.Get<Probe>("Early").counterInAwake, 5);
  EXPECT_EQ(census().awoken, 2);
  EXPECT_EQ(census().enabled, 1);
}

// Three objects with two components between them, numbers that the counts in later tests depend
// on. The references leave out the root's name: they start below it, so they still hold when an
// instance is renamed.
constexpr const char* kDesk = R"(name: Desk
components: [{type: Probe, other: {ref: Chair}, counter: {ref: Chair/Student}}]
children:
  - name: Chair
    position: [0, 0, 1]
    children:
      - name: Student
        components: [{type: Counter, value: 1}]
)";

TEST_F(SceneTest, TemplateInstancesAreRenamedPlacedAndOverridden) {
  w.AddTemplate("Desk", kDesk);
  // Row uses the other form of a template, an objects list with one root. It overrides Student's
  // value in Right but not in Left, so one template shows both the untouched and the overridden
  // value.
  w.AddTemplate("Row", R"(objects:
  - name: Row
    children:
      - template: Desk
        name: Left
      - template: Desk
        name: Right
        set: {Chair/Student: {Counter: {value: 3}}}
)");
  // The keys of set are paths from the instance's root, with the empty key for the root itself,
  // while a ref inside set is a path from the scene's roots. For Right the value is written three
  // times, 1 in Desk, 3 in Row and 9 here, and the one furthest out must win.
  ASSERT_TRUE(w.LoadScene(R"(objects:
  - template: Desk
    name: Desk 1
    position: [5, 0, 0]
    active: false
  - template: Desk
    name: Desk 2
    set:
      "": {Transform: {localScale: [2, 2, 2]}, Probe: {counter: {ref: Desk 1/Chair/Student}}}
      Chair/Student: {Counter: {value: 7}}
  - template: Row
    set: {Right/Chair/Student: {Counter: {value: 9}}}
  - name: Teacher
    components: [{type: Probe, counter: {ref: Row/Left/Chair/Student}}]
)")) << ::testing::PrintToString(w.log().Texts());

  SceneObject& desk1 = w.Get("Desk 1");
  EXPECT_EQ(desk1.transform().localPosition(), Vec3(5, 0, 0));
  EXPECT_FALSE(desk1.activeSelf());
  Probe& p1 = desk1.GetComponent<Probe>();
  EXPECT_EQ(p1.other.get(), &w.Get("Desk 1/Chair")) << "template paths start at its root";
  EXPECT_EQ(p1.counter.get(), &w.Get<Counter>("Desk 1/Chair/Student"));
  EXPECT_EQ(p1.counter->value, 1);

  SceneObject& desk2 = w.Get("Desk 2");
  EXPECT_EQ(desk2.transform().localScale(), Vec3(2, 2, 2));
  // The override of Desk 2 replaces counter alone. The other reference of the same component must
  // still lead to this instance's own Chair.
  EXPECT_EQ(desk2.GetComponent<Probe>().other.get(), &w.Get("Desk 2/Chair"));
  EXPECT_EQ(desk2.GetComponent<Probe>().counter.get(), p1.counter.get())
      << "a scene's override refers to objects from the scene's roots";
  EXPECT_EQ(w.Get<Counter>("Desk 2/Chair/Student").value, 7);

  EXPECT_EQ(w.Get<Counter>("Row/Left/Chair/Student").value, 1);
  EXPECT_EQ(w.Get<Counter>("Row/Right/Chair/Student").value, 9) << "the outer override wins";
  EXPECT_EQ(w.Get<Probe>("Row/Right").counter.get(), &w.Get<Counter>("Row/Right/Chair/Student"));
  EXPECT_EQ(w.Get<Probe>("Teacher").counter.get(), &w.Get<Counter>("Row/Left/Chair/Student"));
}

TEST_F(SceneTest, InstantiatedTemplatesAreIndependentClones) {
  w.AddTemplate("Desk", kDesk);
  ASSERT_TRUE(w.LoadScene("objects: []\n"));
  SceneObject* a = w.engine().Instantiate("Desk");
  SceneObject* b = w.engine().Instantiate("Desk", Vec3(1, 0, 0), math::kIdentity);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), "Desk(Clone)");
  // Two clones with two components each. No frame is stepped before this check, so Instantiate has
  // to run Awake before it returns.
  EXPECT_EQ(census().awoken, 4);
  EXPECT_EQ(b->transform().position(), Vec3(1, 0, 0));
  Probe& pa = a->GetComponent<Probe>();
  Probe& pb = b->GetComponent<Probe>();
  // The reference must lead to the Student inside this clone. The last comparison, between the two
  // clones, would also pass if both pointed to some wrong object, so this check is needed as well.
  EXPECT_EQ(&pa.counter->gameObject(), &a->transform().Find("Chair/Student")->gameObject());
  EXPECT_NE(pa.counter.get(), pb.counter.get());

  EXPECT_EQ(w.engine().Instantiate("Nope"), nullptr);
  EXPECT_TRUE(w.log().Contains("Template 'Nope' not found"));
}

TEST_F(SceneTest, ASceneWithProblemsCreatesNothingAndKeepsTheCurrentScene) {
  ASSERT_TRUE(w.LoadScene("objects: [{name: Keep, components: [{type: Counter}]}]\n", "First"));
  // Forgets the component made for Keep, so that the zeros expected below count only what the
  // broken scene and template create.
  census() = {};
  constexpr const char* kBroken = R"(objects:
  - name: A
    components: [{type: Probe}, {type: Counter}]
  - name: B
    components: [{type: Counter, value: nine}]
)";
  EXPECT_FALSE(w.LoadScene(kBroken, "Broken"));
  // A and its two components are valid and come before the fault in B. Zero therefore means that
  // the whole file is checked before the first object is made, so nothing has to be undone on
  // failure.
  EXPECT_EQ(census().constructed, 0);
  EXPECT_EQ(w.engine().activeScene().name(), "First");
  EXPECT_TRUE(w.log().Contains("scenes/Broken.yaml:5:41: expected a whole number, found 'nine'"));
  EXPECT_TRUE(w.log().Contains("Scene 'Broken' could not be loaded"));

  // The asynchronous path must end the same way: the operation finishes, so code waiting on it
  // does not wait forever, but it is marked as failed and Keep is still there.
  auto op = w.engine().LoadSceneAsync("Broken");
  w.Step(5);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  EXPECT_EQ(census().constructed, 0);
  EXPECT_NE(w.Find("Keep"), nullptr);

  // A template with problems is not instantiated either.
  w.AddTemplate("Bad", "name: Bad\ncomponents: [{type: Counter}, {type: Counter, value: []}]\n");
  // The first Counter in the template is valid and the second is not, so this too shows that
  // nothing is built ahead of a problem.
  EXPECT_EQ(w.engine().Instantiate("Bad"), nullptr);
  EXPECT_EQ(census().constructed, 0);
}

TEST_F(SceneTest, AsyncLoadsBuildOverSeveralFramesAndSwitchWhenDone) {
  std::string text = "objects:\n";
  for (int i = 0; i < 2000; ++i)
    text += "  - {name: O" + std::to_string(i) + ", components: [{type: Counter}]}\n";
  w.AddScene("Big", text);
  // With 500 objects a frame, 2000 objects take four frames to create and four more to fill, which
  // is the minimum of 8 samples expected below.
  w.content().SetObjectsPerStep(500);
  ASSERT_TRUE(w.LoadScene("objects: [{name: Old}]\n", "Small"));

  auto op = w.engine().LoadSceneAsync("Big");
  std::vector<float> progress;
  // The bound of 20 frames keeps a load that never finishes from hanging the test; the ASSERT
  // after the loop then reports it.
  for (int i = 0; i < 20 && !op->isDone(); ++i) {
    w.Step();
    progress.push_back(op->progress());
    // The step that finishes the load also switches scenes, so the old scene is checked only while
    // the load is still running.
    if (!op->isDone()) {
      EXPECT_EQ(census().awoken, 0) << "nothing runs before the scene replaces the old one";
      EXPECT_NE(w.Find("Old"), nullptr);
    }
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(progress.size(), 8u) << "2000 objects, created then filled, 500 per frame";
  // The sample halfway through has to be under 0.9, so progress must climb along with the work and
  // not jump close to its end in the first frames.
  EXPECT_LT(progress[progress.size() / 2], 0.9f);
  EXPECT_EQ(census().awoken, 2000);
  EXPECT_EQ(w.Find("Old"), nullptr);
  EXPECT_NE(w.Find("O1999"), nullptr);
}

TEST_F(SceneTest, DescriptionsAreReadOncePerFile) {
  w.AddTemplate("Desk", kDesk);
  w.AddScene("Room", "objects: [{template: Desk}, {template: Desk, name: Desk 2}]\n");
  auto first = w.content().ReadScene("Room");
  // Compares the returned handles and not the contents, so a second reading that gave an equal
  // description would still fail.
  EXPECT_EQ(w.content().ReadScene("Room"), first);
  EXPECT_EQ(first->objectCount(), 6u);
  ASSERT_TRUE(w.engine().LoadSceneNow("Room"));
  ASSERT_TRUE(w.engine().LoadSceneNow("Room"));
  EXPECT_EQ(w.content().ReadScene("Room"), first) << "loading again reuses the description";
  // Two loads of two desks with two components each make 8. Reading the description creates no
  // components, and sharing it does not mean sharing what is built: each load makes its own.
  EXPECT_EQ(census().constructed, 8);
}

}  // namespace
}  // namespace sd::test
