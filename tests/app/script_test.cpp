/*
 * Feeds YAML text to the script reader and checks both the steps it yields and the problems it
 * reports. A good script becomes a list of steps in file order, each of which can be asked whether
 * it is due at a given frame and time. A bad one makes the reader return false with a message that
 * starts with the file name and, for faults in the text, the line and column.
 */
#include <gtest/gtest.h>

#include "app/script.h"

namespace sd::app {
namespace {

TEST(Script, ReadsEveryStepKind) {
  Script s;
  std::vector<std::string> problems;
  ASSERT_TRUE(ReadScriptText(R"(
- at: 0.5
  click: "Canvas/Chapters/Chapter 2"
- at: 1.0
  tap: [960, 540]
- at: 1.2
  drag: {from: [100, 100], to: [500, 500], seconds: 0.5}
- at: 2.0
  axis: {Vertical: 1, Horizontal: 0}
- at: 2.0
  button: {Run: down}
- at: 2.0
  key: {C: press}
- at: 3.0
  type: {field: "Canvas/Quiz/Answer", text: "12"}
- frame: 240
  call: {target: "Managers", call: "GameManager.skip"}
- at: 5.0
  print: store
- at: 6.0
  pause: true
- at: 6.5
  network: false
- at: 7
  dialog: yes
- at: 30
  quit: true
)",
                             "s.yaml", s, problems));
  ASSERT_EQ(s.steps.size(), 13u);
  EXPECT_EQ(s.steps[0].path, "Canvas/Chapters/Chapter 2");
  EXPECT_EQ(s.steps[2].to, Vec2(500, 500));
  EXPECT_EQ(s.steps[3].axes.size(), 2u);
  EXPECT_EQ(s.steps[7].frame, 240);
  // A call's operation name is kept in the step's `text`.
  EXPECT_EQ(s.steps[7].text, "GameManager.skip");
  EXPECT_FALSE(s.steps[10].flag);
  EXPECT_TRUE(s.steps[0].DueAt(30, 30 * (1.0 / 60)));  // 0.49999... counts as 0.5
  // The tolerance must stay smaller than a frame: 29/60 is about 0.483 and is not yet due.
  EXPECT_FALSE(s.steps[0].DueAt(29, 29 * (1.0 / 60)));
}

TEST(Script, ProblemsNameTheirPlace) {
  // The list is level 1 and the step's map level 2, so the first bracket, at column 8, opens level
  // 3. Level 65 is the 63rd bracket, at column 8 + 62 = 70, which is the place expected below.
  const std::string deep = "- at: 1\n  tap: " + std::string(100, '[');
  struct Case {
    const char* text;
    const char* problem;
  };
  // Lines and columns count from 1 and point at the offending value where there is one. 1e39 is a
  // finite double but too large for a float, so it is refused as a coordinate.
  const Case cases[] = {
      {"- at: 1\n  jump: true\n", "s.yaml:2:3: unknown step 'jump'"},
      {"- click: \"A\"\n", "s.yaml:1:3: a step needs exactly one of `at` and `frame`"},
      {"- at: 1\n  tap: [1]\n", "s.yaml:2:8: expected a screen point [x, y]"},
      {"- at: 1\n  tap: [1e39, 0]\n", "s.yaml:2:8: expected a screen point [x, y]"},
      {"- at: 1\n  axis: {Vertical: 2}\n", "s.yaml:2:20: an axis value is a number from -1 to 1"},
      {"- at: 1\n  button: {Run: hold}\n", "s.yaml:2:17: expected down, up or press"},
      {"- at: -1\n  quit: true\n", "s.yaml:1:7: `at` is a time in seconds"},
      {"- at: 1e300\n  quit: true\n", "s.yaml:1:7: `at` is a time in seconds from 0 to 86400"},
      {"- frame: 1e300\n  quit: true\n", "s.yaml:1:10: `frame` is a whole frame number from 0"},
      {"- frame: 10000001\n  quit: true\n", "s.yaml:1:10: `frame` is a whole frame number"},
      {"- frame: 2.5\n  quit: true\n", "s.yaml:1:10: `frame` is a whole frame number"},
      {"- at: 1\n  drag: {from: [0, 0], to: [1, 1], seconds: 1e300}\n",
       "s.yaml:2:45: expected a number of seconds from 0 to 86400"},
      {"- at: 1\n  quit: true\n  pause: true\n", "s.yaml:1:3: a step does exactly one thing"},
      {"at: 1\n", "s.yaml:1:1: a script is a list of steps"},
      {"- at: [1\n", "s.yaml:2:1: "},
      {"- {at: 1, quit: true}\n---\n- {at: 2, quit: true}\n",
       "s.yaml:2:1: a file holds one YAML document"},
      {"- at: 1\n  dialog: !yes ok\n", "s.yaml:2:11: YAML tags are not allowed"},
      {deep.c_str(), "s.yaml:2:70: nesting deeper than 64"},
  };
  for (const Case& c : cases) {
    Script s;
    std::vector<std::string> problems;
    EXPECT_FALSE(ReadScriptText(c.text, "s.yaml", s, problems)) << c.text;
    ASSERT_FALSE(problems.empty()) << c.text;
    // Searching from position 0 only makes this a prefix test, so an entry may stop early, as the
    // unclosed bracket's does to leave the parser's wording open.
    EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
  }
}

TEST(Script, AFolderOrMissingFileIsNoScript) {
  // Opening a folder for reading can succeed and only the read fail, so "/" tests a different path
  // from the missing file.
  for (const char* path : {"/", "/nonexistent/script.yaml"}) {
    Script s;
    std::vector<std::string> problems;
    EXPECT_FALSE(ReadScript(path, s, problems)) << path;
    EXPECT_EQ(problems, std::vector<std::string>{std::string(path) + ": cannot read the script"});
  }
}

}  // namespace
}  // namespace sd::app
