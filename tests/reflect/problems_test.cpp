// Files with problems: each problem at its file:line:column, every problem of a file, and the
// limits on size, nesting and object count.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/reflect/internal/yaml_text.h"
#include "tests/reflect/fixtures.h"
#include "tests/support/test_world.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One row of the table that drives MalformedFile: a scene text and the complete list of problems
// that reading it must give. The texts are plain C strings, so a row ends at its first zero byte.
// The UTF-16 row therefore reaches Check as three bytes, and that is enough because its expected
// problem is already at 1:1. Whatever a new row is meant to test has to stand ahead of any zero
// byte.
struct Malformed {
  const char* what;
  const char* scene;
  std::vector<std::string> problems;
  // Pairs of template name and template text. The empty default lets a row that needs no templates
  // end after its problems, so this member has to stay last.
  std::vector<std::pair<const char*, const char*>> templates = {};
  // GoogleTest finds this function by argument-dependent lookup and uses it to print the
  // parameter. Without it, a row would be shown as the raw bytes of the struct, which say nothing
  // about the case that failed.
  friend void PrintTo(const Malformed& m, std::ostream* os) { *os << m.what; }
};

class MalformedFile : public ::testing::TestWithParam<Malformed> {};

// Builds a new world for each row, adds that row's templates before the check so that instances
// can find them, then compares all reported problems with the expected ones.
TEST_P(MalformedFile, ReportsEachProblemWhereItIsWritten) {
  const Malformed& m = GetParam();
  TestWorld w(RegisterFixtureTypes);
  // One asset exists in every row, so the row that names audio/gong.wav fails because of that path
  // and not because there are no assets at all.
  w.AddAsset("audio/bell.wav");
  for (auto& [name, text] : m.templates) w.AddTemplate(name, text);
  // ElementsAreArray compares count, order and full text. A fault that sets off a second report
  // therefore fails the row unless the row lists both, as the anchor row does: its alias is
  // refused and then also leaves an entry with nothing in it. The name passed here is where the
  // scenes/Home.yaml of the expected strings comes from.
  EXPECT_THAT(w.Check(m.scene, "Home"), ElementsAreArray(m.problems)) << m.what;
}

// Lines and columns count from 1. A bad value is reported where the value starts and an unknown
// key where the key starts: in "      - type: Activity" the key is at column 9 and the value at
// 15. Columns count characters, not bytes: in the UTF-8 row the name starts at column 11 with a
// two-byte character, so the stray byte after the "t" is at 13. When a scene text is edited, even
// by one space, the positions in its expected strings have to be counted again.
const Malformed kMalformed[] = {
    {"unknown component type",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Activity\n",
     {"scenes/Home.yaml:4:15: unknown component type 'Activity'"}},
    {"unknown field, at its key",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Counter\n"
     "        valeu: 3\n",
     {"scenes/Home.yaml:5:9: unknown field 'valeu' of Counter"}},
    {"value of the wrong type",
     "objects: [{name: A, components: [{type: Probe, count: many, flag: 1, text: [a]}]}]\n",
     {"scenes/Home.yaml:1:55: expected a whole number, found 'many'",
      "scenes/Home.yaml:1:67: expected true or false, found '1'",
      "scenes/Home.yaml:1:76: expected a string, found a list"}},
    {"out of range, for the field's own type",
     "objects: [{name: A, layer: 32, components: [{type: Probe, small: 256}]}]\n",
     {"scenes/Home.yaml:1:28: 32 is out of range (0 to 31)",
      "scenes/Home.yaml:1:66: 256 is out of range (0 to 255)"}},
    {"unknown enum value",
     "objects: [{name: A, components: [{type: Probe, mood: Sleepy, line: {mood: 3}}]}]\n",
     {"scenes/Home.yaml:1:54: unknown value 'Sleepy' of Mood (Calm, Busy, Angry)",
      "scenes/Home.yaml:1:75: unknown value '3' of Mood (Calm, Busy, Angry)"}},
    {"unknown field of a record",
     "objects: [{name: A, components: [{type: Probe, line: {speakr: Ann}}]}]\n",
     {"scenes/Home.yaml:1:55: unknown field 'speakr' of Line"}},
    {"reference to a missing object",
     "objects:\n"
     "  - name: A\n"
     "    children: [{name: B}]\n"
     "    components: [{type: Probe, other: {ref: A/C}}]\n",
     {"scenes/Home.yaml:4:45: no object 'A/C'"}},
    {"reference through two objects of the same name",
     "objects:\n"
     "  - name: A\n"
     "    children: [{name: B}, {name: B}]\n"
     "  - name: P\n"
     "    components: [{type: Probe, other: {ref: A/B}}]\n",
     {"scenes/Home.yaml:5:45: ambiguous path 'A/B': 2 objects are named 'B'"}},
    {"reference to an object without the field's component",
     "objects:\n"
     "  - name: A\n"
     "  - name: P\n"
     "    components: [{type: Probe, counter: {ref: A}}]\n",
     {"scenes/Home.yaml:4:41: 'A' has no Counter component"}},
    {"unknown operation, type and target component of a call",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Probe\n"
     "        OnDone:\n"
     "          - {target: A, call: Probe.Jump}\n"
     "          - {target: A, call: Nobody.Jump}\n"
     "          - {target: A, call: Counter.Increment}\n"
     "          - {target: B, call: Probe.Add}\n",
     {"scenes/Home.yaml:6:31: unknown operation 'Probe.Jump'",
      "scenes/Home.yaml:7:31: unknown type 'Nobody' in call 'Nobody.Jump'",
      "scenes/Home.yaml:8:22: 'A' has no Counter component",
      "scenes/Home.yaml:9:22: no object 'B'"}},
    {"an argument the operation cannot take",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Probe\n"
     "        OnDone:\n"
     "          - {target: A, call: Probe.Add, arg: lots}\n"
     "          - {target: A, call: Probe.Pick, arg: Sleepy}\n"
     "          - {target: A, call: Counter.Increment, arg: 1}\n"
     "          - {target: A, call: Probe.Say}\n"
     "        components: []\n",
     {"scenes/Home.yaml:6:47: expected a number, found 'lots'",
      "scenes/Home.yaml:7:48: unknown value 'Sleepy' of Mood (Calm, Busy, Angry)",
      "scenes/Home.yaml:8:22: 'A' has no Counter component",
      "scenes/Home.yaml:8:55: 'Counter.Increment' takes no argument",
      "scenes/Home.yaml:9:31: 'Probe.Say' needs an argument",
      "scenes/Home.yaml:10:9: unknown field 'components' of Probe"}},
    {"state fields written by a scene, a template's overrides and a set call",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Probe\n"
     "        visits: 3\n"
     "        doubled: 4\n"
     "        OnDone: [{target: A, set: Probe.visits, arg: 1}]\n"
     "  - template: Desk\n"
     "    set:\n"
     "      \"\": {Probe: {visits: 1}}\n",
     {"scenes/Home.yaml:5:9: Probe.visits is set by the game, not by scene files",
      "scenes/Home.yaml:6:9: Probe.doubled is set by the game, not by scene files",
      "scenes/Home.yaml:7:35: Probe.visits is set by the game, not by scene files",
      "scenes/Home.yaml:10:20: Probe.visits is set by the game, not by scene files"},
     {{"Desk", "name: Desk\ncomponents: [{type: Probe}]\n"}}},
    {"set calls that cannot be made",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Probe\n"
     "        OnDone:\n"
     "          - {target: A, set: Probe.speeed, arg: 1}\n"
     "          - {target: A, set: Nobody.speed, arg: 1}\n"
     "          - {target: A, set: Line.speaker, arg: x}\n"
     "          - {target: A, set: Probe.speed, arg: fast}\n"
     "          - {target: A, set: Probe.speed}\n"
     "          - {target: A, set: Counter.value, arg: 1}\n"
     "          - {target: B, set: Probe.speed, arg: 1}\n"
     "          - {target: A, set: speed, arg: 1}\n"
     "          - {target: A, call: Probe.Add, set: Probe.speed, arg: 1}\n",
     {"scenes/Home.yaml:6:30: unknown field 'speeed' of Probe",
      "scenes/Home.yaml:7:30: unknown type 'Nobody' in set 'Nobody.speed'",
      "scenes/Home.yaml:8:30: 'Line' is a record type; a set names a component",
      "scenes/Home.yaml:9:48: expected a number, found 'fast'",
      "scenes/Home.yaml:10:13: 'Probe.speed' needs the value to set in `arg`",
      "scenes/Home.yaml:11:22: 'A' has no Counter component",
      "scenes/Home.yaml:12:22: no object 'B'",
      "scenes/Home.yaml:13:30: a set needs `set: \"Type.field\"`",
      "scenes/Home.yaml:14:47: a call either calls an operation or sets a field, not both"}},
    {"vectors of the wrong size for a call and a set",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Probe\n"
     "        OnDone:\n"
     "          - {target: A, call: Probe.Aim, arg: [1, 2]}\n"
     "          - {target: A, set: Probe.offset, arg: [1, 2, 3]}\n",
     {"scenes/Home.yaml:6:47: expected a 3-vector [x, y, z], found a list",
      "scenes/Home.yaml:7:49: expected a 2-vector [x, y], found a list"}},
    {"missing asset and template",
     "objects: [{name: A, components: [{type: Probe, clip: audio/gong.wav, spawn: Bus}]}]\n",
     {"scenes/Home.yaml:1:54: missing asset 'audio/gong.wav'",
      "scenes/Home.yaml:1:77: missing template 'Bus'"}},
    {"asset path outside the assets",
     "objects: [{name: A, components: [{type: Probe, clip: ../scenes.yaml}]}]\n",
     {"scenes/Home.yaml:1:54: an asset path is relative to content/assets: '../scenes.yaml'"}},
    {"instance of a missing template",
     "objects:\n"
     "  - template: Desk\n",
     {"scenes/Home.yaml:2:15: missing template 'Desk'"}},
    {"template that includes itself, directly and through another",
     "objects:\n"
     "  - template: Self\n"
     "  - template: Ping\n",
     {"templates/Self.yaml:3:15: template 'Self' includes itself (Self -> Self)",
      "templates/Pong.yaml:1:11: template 'Ping' includes itself (Ping -> Pong -> Ping)"},
     {{"Self", "name: Self\nchildren:\n  - template: Self\n"},
      {"Ping", "template: Pong\n"},
      {"Pong", "template: Ping\n"}}},
    {"overrides of a missing object, component and field",
     "objects:\n"
     "  - template: Desk\n"
     "    name: Desk 1\n"
     "    set:\n"
     "      Chair/Seat: {Counter: {value: 1}}\n"
     "      Chair: {Probe: {count: 1}, Counter: {valu: 2}}\n"
     "      \"\": {Transform: {localScale: [1, 2]}}\n",
     {"scenes/Home.yaml:5:7: no object 'Chair/Seat' in template 'Desk'",
      "scenes/Home.yaml:6:15: 'Desk/Chair' has no Probe component",
      "scenes/Home.yaml:6:44: unknown field 'valu' of Counter",
      "scenes/Home.yaml:7:36: expected a 3-vector [x, y, z], found a list"},
     {{"Desk", "name: Desk\nchildren:\n  - name: Chair\n    components: [{type: Counter}]\n"}}},
    {"anchors and aliases",
     "objects:\n"
     "  - &a {name: A}\n"
     "  - *a\n",
     {"scenes/Home.yaml:2:5: anchors and aliases are not allowed",
      "scenes/Home.yaml:3:5: anchors and aliases are not allowed",
      "scenes/Home.yaml:3:5: expected an object, found nothing"}},
    {"object without a name, with a '/' in it, and with an unknown key",
     "objects:\n"
     "  - tag: Player\n"
     "  - name: a/b\n"
     "  - name: C\n"
     "    colour: red\n",
     {"scenes/Home.yaml:2:5: an object needs a name",
      "scenes/Home.yaml:3:11: a name cannot contain '/': 'a/b'",
      "scenes/Home.yaml:5:5: unknown key 'colour' of an object (name, tag, layer, active, "
      "position, rotation, scale, components, children)"}},
    {"components that are not components",
     "objects:\n"
     "  - name: A\n"
     "    components:\n"
     "      - type: Transform\n"
     "      - type: Line\n"
     "      - speed: 3\n",
     {"scenes/Home.yaml:4:15: the Transform is given by position, rotation and scale",
      "scenes/Home.yaml:5:15: 'Line' is not a component type",
      "scenes/Home.yaml:6:9: a component needs `type: Name`"}},
    {"transform values of the wrong shape",
     "objects:\n"
     "  - name: A\n"
     "    position: [0, 1]\n"
     "    rotation: [0, x, 0]\n"
     "    scale: 2\n",
     {"scenes/Home.yaml:3:15: expected a 3-vector [x, y, z], found a list",
      "scenes/Home.yaml:4:19: expected a number, found 'x'",
      "scenes/Home.yaml:5:12: expected a 3-vector [x, y, z], found '2'"}},
    {"numbers that are not finite or do not fit a float, a double taking what fits it",
     "objects:\n"
     "  - name: A\n"
     "    position: [0, 1e39, 0]\n"
     "    scale: [1, 1, -3.5e38]\n"
     "    components: [{type: Probe, speed: 1e39, precise: 1e39, weights: [1, .nan]}]\n"
     "  - {name: B, components: [{type: Probe, precise: 1e309, speed: inf}]}\n",
     {"scenes/Home.yaml:3:19: 1e39 is out of range (-3.40282e+38 to 3.40282e+38)",
      "scenes/Home.yaml:4:19: -3.5e38 is out of range (-3.40282e+38 to 3.40282e+38)",
      "scenes/Home.yaml:5:39: 1e39 is out of range (-3.40282e+38 to 3.40282e+38)",
      "scenes/Home.yaml:5:73: expected a number, found '.nan'",
      "scenes/Home.yaml:6:51: expected a number, found '1e309'",
      "scenes/Home.yaml:6:65: expected a number, found 'inf'"}},
    {"numbers in forms other than plain decimals, or too small to keep their precision; "
     "a plus sign, a bare point and a trailing one are plain",
     "objects:\n"
     "  - {name: A, components: [{type: Probe, speed: +-1, precise: 0x10}]}\n"
     "  - {name: B, components: [{type: Probe, precise: 1e-310, weights: [+1.5, .5, 2.]}]}\n",
     {"scenes/Home.yaml:2:49: expected a number, found '+-1'",
      "scenes/Home.yaml:2:63: expected a number, found '0x10'",
      "scenes/Home.yaml:3:51: expected a number, found '1e-310'"}},
    {"duplicate key",
     "objects:\n"
     "  - name: A\n"
     "    name: B\n",
     {"scenes/Home.yaml:3:5: duplicate key 'name'"}},
    {"not YAML",
     "objects:\n"
     "  - name: A\n"
     "   - name: B\n",
     {"scenes/Home.yaml:3:4: invalid YAML: end of sequence not found"}},
    {"scene that is not a map of objects",
     "- name: A\n",
     {"scenes/Home.yaml:1:1: expected a scene (a map with 'objects'), found a list"}},
    {"two documents",
     "objects: []\n---\nobjects: []\n",
     {"scenes/Home.yaml:2:1: a file holds one YAML document"}},
    {"truncated inside a flow map, at the end of the last line",
     "objects: [{name: A",
     {"scenes/Home.yaml:1:19: invalid YAML: end of flow map not found"}},
    {"truncated inside a flow list",
     "objects: [{name: A}\n",
     {"scenes/Home.yaml:2:1: invalid YAML: end of flow sequence not found"}},
    {"truncated inside a quoted name",
     "objects:\n  - name: \"A\n",
     {"scenes/Home.yaml:3:1: invalid YAML: found unexpected end of stream (while scanning a "
      "quoted scalar)"}},
    {"a key indented less than its map",
     "objects:\n  - name: A\n    tag: Player\n   layer: 3\n",
     {"scenes/Home.yaml:4:4: invalid YAML: end of sequence not found"}},
    {"a key indented more than its map",
     "objects:\n  - name: A\n      tag: Player\n",
     {"scenes/Home.yaml:3:10: invalid YAML: mapping values are not allowed in this context"}},
    {"a tab as indentation",
     "objects:\n\t- name: A\n",
     {"scenes/Home.yaml:2:1: invalid YAML: found character that cannot start any token (while "
      "scanning for the next token)"}},
    {"invalid UTF-8, at its character",
     "objects:\n  - name: \xc3\xa9t\xe9\n",
     {"scenes/Home.yaml:2:13: the file is not UTF-8 text"}},
    {"UTF-16", "\xff\xfeo\x00", {"scenes/Home.yaml:1:1: the file is not UTF-8 text"}},
    {"a byte order mark, which takes no column",
     "\xef\xbb\xbfobjects: [{name: A, layer: x}]\n",
     {"scenes/Home.yaml:1:28: expected a whole number, found 'x'"}},
    {"a tag",
     "objects:\n  - !object {name: A}\n",
     {"scenes/Home.yaml:2:5: YAML tags are not allowed"}},
};

// ValuesIn makes one test for each row and names it by the row's index, so a row inserted in the
// middle renumbers the tests after it. The label printed by PrintTo is the steadier way to tell
// rows apart.
INSTANTIATE_TEST_SUITE_P(Reader, MalformedFile, ::testing::ValuesIn(kMalformed));

// Mixes faults that can be found at different moments. Whether "Nowhere" exists is certain only
// when all objects are known, since a reference may point to a later object, while "fast" is wrong
// as soon as it is read. The reports must still come out by line: 5, 6, 7, 9.
TEST(Problems, EveryProblemOfAFileIsReportedInFileOrder) {
  TestWorld w(RegisterFixtureTypes);
  // No scene name is given here, and the expected strings show the file as scenes/Test.yaml. The
  // faults are spread over two components of A and over B, so reading has to go on after a bad
  // field, after an unknown component type and into the next object.
  const auto problems = w.Check(
      "objects:\n"
      "  - name: A\n"
      "    components:\n"
      "      - type: Probe\n"
      "        other: {ref: Nowhere}\n"
      "        speed: fast\n"
      "      - type: Ghost\n"
      "  - name: B\n"
      "    layer: -1\n");
  EXPECT_THAT(problems, ElementsAre("scenes/Test.yaml:5:22: no object 'Nowhere'",
                                    "scenes/Test.yaml:6:16: expected a number, found 'fast'",
                                    "scenes/Test.yaml:7:15: unknown component type 'Ghost'",
                                    "scenes/Test.yaml:9:12: -1 is out of range (0 to 31)"));
}

// The fault belongs to the template's text, so it is reported with the template's own path and
// position, not with those of the instance in the scene.
TEST(Problems, AProblemInAUsedTemplateIsReportedInTheTemplateFile) {
  TestWorld w(RegisterFixtureTypes);
  w.AddTemplate("Desk", "name: Desk\ncomponents: [{type: Counter, value: x}]\n");
  // Two instances use the same faulty template, yet exactly one problem is expected. Reporting it
  // for each instance would give two equal lines and fail the match.
  EXPECT_THAT(w.Check("objects: [{template: Desk}, {template: Desk, name: Desk 2}]\n"),
              ElementsAre("templates/Desk.yaml:2:37: expected a whole number, found 'x'"));
}

// ---- limits ----

std::string BlockNesting(int depth) {
  // objects -> list -> object -> children -> list -> object ...: every map and list counts.
  std::string s = "objects:\n";
  // Each round writes "children:" two columns inside the object and then its list at that same
  // column. YAML accepts a list that is not indented further than its key, so the text grows by
  // only two columns for two levels of nesting. A scan that went by indentation alone would miss
  // the list.
  std::string indent = "  ";
  // d counts the levels written so far. It becomes 3 with the first object, and each round adds a
  // list and a map, so d stays odd: 3, 5, 7 and so on.
  int d = 2;  // the top map and the objects list
  s += indent + "- name: N\n";
  ++d;
  // Stops before a round would go past depth. For 64, thirty rounds take d from 3 to 63 and a
  // further one would make 65. For 65, one more round fits and d ends at 65 exactly.
  while (d + 2 <= depth) {
    s += indent + "  children:\n";
    indent += "  ";
    s += indent + "- name: N\n";
    d += 2;
  }
  // Supplies the last level when depth is even. The position list is one level deep, which takes
  // 63 to 64. The innermost object is still the last thing written, so the key belongs to that
  // object. A depth below 3 cannot be produced, since the first object is written in any case.
  if (d < depth) s += indent + "  position: [0, 0, 0]\n";
  return s;
}

// Tests both sides of the limit in block style, then flow style at the limit, then inputs so deep
// that they must be stopped before a recursive parser sees them.
TEST(Limits, NestingUpTo64IsReadAndDeeperIsRefusedBeforeParsing) {
  TestWorld w(RegisterFixtureTypes);
  EXPECT_THAT(w.Check(BlockNesting(64)), IsEmpty());
  const auto deep = w.Check(BlockNesting(65));
  // An assertion that ends the test, because the next line reads deep[0], which must not be
  // touched if nothing was reported. It also requires the refusal to be the sole problem of the
  // file.
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_THAT(deep[0], ::testing::HasSubstr(": nesting deeper than 64"));

  // Flow style, and a file far too deep for the YAML library's own recursion.
  std::string flow = "objects: " + std::string(63, '[') + std::string(63, ']') + "\n";
  // This text is at the limit, so it has to get past the depth check and fail for its content
  // instead. The outer bracket at column 10 is the objects list, and its first entry, at column
  // 11, is a list where an object belongs.
  EXPECT_THAT(w.Check(flow), ElementsAre("scenes/Test.yaml:1:11: expected an object, found a list"))
      << "63 brackets under the top map are 64 levels";
  std::string flood = "objects: " + std::string(100000, '[') + "\n";
  // The top map is level 1, so the 64th bracket opens level 65. The brackets start at column 10,
  // which puts that one at 10 + 63 = 73. The position is that of the first bracket too many, not
  // of the end of the text.
  EXPECT_THAT(w.Check(flood), ElementsAre("scenes/Test.yaml:1:73: nesting deeper than 64"));
  std::string dashes = "objects:\n";
  // Several dashes on one line each open a list inside the one before, so depth can grow with
  // neither brackets nor new lines. Each takes two columns, and the 64th dash, which opens level
  // 65, stands at 1 + 63 * 2 = 127.
  for (int i = 0; i < 5000; ++i) dashes += "- ";
  EXPECT_THAT(w.Check(dashes + "x\n"),
              ElementsAre("scenes/Test.yaml:2:127: nesting deeper than 64"));
}

// The opposite risk to the test above: a scan that counts characters without following YAML's
// quoting would refuse valid files. Each decoy is repeated 80 times, so taking any one kind for
// structure would be enough to go past 64.
TEST(Limits, TheDepthScanIsNotFooledByTextThatLooksLikeStructure) {
  // Brackets and dashes inside scalars, quotes, comments and block scalars are not nesting.
  std::string text = "objects:\n  - name: \"" + std::string(80, '[') + "\"\n" + "    tag: '" +
                     std::string(80, '{') + "'\n" + "    # " + std::string(80, '[') + "\n" +
                     "    components:\n      - type: Probe\n        text: |\n";
  // The first line, with ten spaces, sets the indentation of the block scalar, and each later line
  // is one space deeper. Read as structure, they would be 80 lists inside each other with a
  // bracket left open on every line. As text they are simply the value of the field.
  for (int i = 0; i < 80; ++i) text += "          " + std::string(size_t(i), ' ') + "- [x\n";
  EXPECT_EQ(reflect::internal::ScanDepth(text).line, 0);
  TestWorld w(RegisterFixtureTypes);
  EXPECT_THAT(w.Check(text), IsEmpty());
}

// Templates that include each other are a chain across files, where each file is only a few levels
// deep. The limit on nesting inside a file cannot catch this, so the chain has a limit of its own.
TEST(Limits, TemplatesNestUpTo64DeepAndADeeperInstanceIsRefusedWhereItIsWritten) {
  // T0 holds T1 holds T2 ...: every level is read while the ones above it are still open.
  auto check = [](int n) {
    // A new world for each call, because the two chains give different texts to the same name: T63
    // is a plain object in the chain of 64 and includes T64 in the chain of 500.
    TestWorld w(RegisterFixtureTypes);
    for (int i = 0; i < n; ++i)
      w.AddTemplate("T" + std::to_string(i),
                    i + 1 < n ? "name: N\nchildren:\n  - template: T" + std::to_string(i + 1) + "\n"
                              : std::string("name: N\n"));
    return w.Check("objects: [{template: T0}]\n");
  };
  EXPECT_THAT(check(64), IsEmpty());
  // T0 to T63 are the 64 templates allowed to be open at once, so the 65th, T64, is refused at the
  // place in T63 that names it. Exactly one problem is expected although 435 more templates
  // follow, so reading does not go on down the chain.
  EXPECT_THAT(check(500), ElementsAre("templates/T63.yaml:3:15: template 'T64' nests more than 64 "
                                      "templates deep"));
}

TEST(Limits, AFileOver8MiBIsRefusedUnread) {
  TestWorld w(RegisterFixtureTypes);
  // Apart from its size the scene is valid, an empty list and one long comment, so size is the
  // sole reason to refuse it. The comment alone holds 8 MiB, and the other 15 bytes take the text
  // over the limit. The expected problem has no line or column, as it concerns the file as a
  // whole.
  std::string big = "objects: []\n# " + std::string(8u << 20, 'x') + "\n";
  EXPECT_THAT(w.Check(big), ElementsAre("scenes/Test.yaml: the file is larger than 8 MiB"));
}

TEST(Limits, MoreThan100000ObjectsAreRefused) {
  // 1000-object templates keep the text small; the limit counts the expanded scene.
  TestWorld w(RegisterFixtureTypes);
  std::string block = "name: Block\nchildren:\n";
  // 999 children and the root make 1000 objects for each instance of Block.
  for (int i = 0; i < 999; ++i) block += "  - {name: C}\n";
  w.AddTemplate("Block", block);
  std::string scene = "objects:\n";
  for (int i = 0; i < 100; ++i) scene += "  - template: Block\n";
  // 100 instances of 1000 objects are exactly 100000, which is still accepted.
  EXPECT_THAT(w.Check(scene), IsEmpty());
  EXPECT_THAT(w.Check(scene + "  - name: One more\n"),
              ElementsAre("scenes/Test.yaml:102:5: more than 100000 objects"));
}

}  // namespace
}  // namespace sd::test
