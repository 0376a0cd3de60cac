/*
 * Plays a maths quiz and a picture quiz that are two components of one object, each with a panel
 * of its own. A test types into a panel's field, whose change event hands the text to the quiz,
 * then calls AnswerChecker and steps frames before reading labels, counts and logged errors. The
 * two differ in timing: the maths count rises within the check itself, the picture count only when
 * the next picture shows about a second later.
 */
#include <gmock/gmock.h>

#include <string>

#include "game/ads/adds_calling.h"
#include "tests/game/tasks/tasks_world.h"

namespace sd::game::test {
namespace {

// A panel's controls, shared by the maths quiz "Maths" and the picture quiz "Pictures"; each
// answer field reads into its quiz as it changes.
std::string Panel(const std::string& name, const std::string& type) {
  // Both quizzes are on Quizzes, so the call names the component type to choose between them.
  // Warning, Hint and Correct start inactive, which lets a test see them come on.
  return "  - name: " + name + R"(
    components: [{type: RectTransform}, {type: Canvas}, {type: AudioSource, playOnAwake: false}]
    children:
      - {name: Answer, components: [{type: RectTransform}, {type: Image}, {type: InputField,
         onValueChanged: [{target: Quizzes, call: )" +
         type + R"(.GetInput}]}]}
      - {name: Warning, active: false, components: [{type: RectTransform}, {type: Text}]}
      - {name: Hint, active: false, components: [{type: RectTransform}, {type: Text}]}
      - {name: Correct, active: false, components: [{type: RectTransform}, {type: Text}]}
      - {name: Counter, components: [{type: RectTransform}, {type: Text, text: "0"}]}
      - {name: Question, components: [{type: RectTransform}, {type: Text}]}
      - {name: Picture 1, components: [{type: RectTransform}, {type: Image}]}
      - {name: Picture 2, active: false, components: [{type: RectTransform}, {type: Image}]}
      - {name: Picture 3, active: false, components: [{type: RectTransform}, {type: Image}]}
)";
}

std::string Common(const std::string& name) {
  // Eight spaces put these lines level with the "type" key they follow in QuizScene, which makes
  // them fields of that component. Both quizzes hit the same probe A, so its hits add up over the
  // two.
  return "        wrong: audio/wrong.wav\n        correct: audio/correct.wav\n"
         "        Source: {ref: " +
         name + "}\n        userAnswer: {ref: " + name + "/Answer}\n" +
         "        warningText: {ref: " + name + "/Warning}\n        HintTxt: {ref: " + name +
         "/Hint}\n        correctAns: {ref: " + name +
         "/Correct}\n        queTxtCount: {ref: " + name +
         "/Counter}\n        OnComplete: [{target: Probes/A, call: Probe.Hit}]\n";
}

std::string QuizScene() {
  // The lists run in parallel: index 1 is "10 - 15" with -5, and Picture 2 with tulip. All three
  // clips are rose.wav, the one quiz sound that Load adds as an asset.
  return Panel("Maths", "MathsQuestion") + Panel("Pictures", "QuestionManager") +
         "  - name: Quizzes\n    components:\n      - type: MathsQuestion\n" + Common("Maths") +
         "        Questions: [\"3 x 4\", \"10 - 15\", \"7 + 0\"]\n"
         "        Answers: [12, -5, 7]\n        QueTxt: {ref: Maths/Question}\n"
         "      - type: QuestionManager\n" +
         Common("Pictures") +
         "        FlowerImages: [{ref: Pictures/Picture 1}, {ref: Pictures/Picture 2}, "
         "{ref: Pictures/Picture 3}]\n"
         "        Images_Names: [rose, tulip, lily]\n"
         "        audioclips: [audio/quiz/rose.wav, audio/quiz/rose.wav, audio/quiz/rose.wav]\n";
}

class QuizTest : public TaskTest {
 protected:
  void SetUp() override { Load(QuizScene()); }
  MathsQuestion& maths() { return world().Get<MathsQuestion>("Quizzes"); }
  QuestionManager& pictures() { return world().Get<QuestionManager>("Quizzes"); }
  // The text reaches the quiz through the field's change event, as typing would; nothing is judged
  // until AnswerChecker is called.
  void Type(const char* panel, const std::string& text) {
    world().Get<InputField>(std::string(panel) + "/Answer").SetText(text);
  }
  std::string Label(const std::string& path) { return world().Get<Text>(path).text; }
};

TEST_F(QuizTest, AnswersMatchOnlyAsTyped) {
  const struct {
    const char* typed;
    bool right;
  } maths12[] = {{"12", true},   {" 12", false}, {"12 ", false},  {"012", false},
                 {"+12", false}, {"", false},    {"12.0", false}, {"twelve", false}};
  for (const auto& c : maths12) {
    SCOPED_TRACE(c.typed);
    Type("Maths", c.typed);
    maths().AnswerChecker();
    EXPECT_EQ(maths().isTrue, c.right);
    EXPECT_EQ(maths().count, c.right ? 1 : 0);
    // The maths count is already 1 here, so it goes back to the first question at once; the step
    // below then lets the pause run out before the next case.
    if (c.right) maths().count = 0;
    StepSeconds(1.1);
  }
  const struct {
    const char* typed;
    bool right;
  } rose[] = {{"rose", true}, {"ROSE", true}, {"Rose", true}, {"rose ", false}, {"roses", false}};
  for (const auto& c : rose) {
    SCOPED_TRACE(c.typed);
    Type("Pictures", c.typed);
    pictures().AnswerChecker();
    EXPECT_EQ(pictures().isTrue, c.right);
    StepSeconds(1.1);
    // This reset has to follow the step, as the picture count rises only at the end of the pause.
    // Done earlier it would have no effect, and the next case would be judged against tulip.
    pictures().count = 0;
  }
}

TEST_F(QuizTest, ANegativeAnswerNeedsItsSign) {
  // Starts at the second question, whose answer is -5. "5" leaves the count at 1 and "-5" takes it
  // to 2 with no frame between, so a wrong answer does not block the next check.
  maths().count = 1;
  for (const char* typed : {"5", "-5"}) {
    Type("Maths", typed);
    maths().AnswerChecker();
  }
  EXPECT_EQ(maths().count, 2);
}

TEST_F(QuizTest, TypedTextOfAnyLengthOrBytesIsJustWrong) {
  // The length 5 is given because the bytes include a zero, where a plain literal would be cut
  // short. "\n12" is the right maths answer after a line break and must still be refused.
  for (const std::string& typed :
       {std::string(200000, '7'), std::string("\xff\xfe\x80\0\x01", 5), std::string("\n12")}) {
    Type("Pictures", typed);
    pictures().AnswerChecker();
    Type("Maths", typed);
    maths().AnswerChecker();
  }
  EXPECT_EQ(maths().count, 0);
  EXPECT_EQ(pictures().count, 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(QuizTest, AWrongAnswerFlashesTheWarningForFourTenths) {
  Type("Maths", "11");
  maths().AnswerChecker();
  EXPECT_TRUE(Active("Maths/Warning"));
  EXPECT_EQ(world().Get<AudioSource>("Maths").clip->assetPath(), "audio/wrong.wav");
  world().Step(22);  // 0.37 s
  EXPECT_TRUE(Active("Maths/Warning"));
  world().Step(4);  // 0.43 s
  EXPECT_FALSE(Active("Maths/Warning"));
  EXPECT_EQ(maths().count, 0);
  EXPECT_EQ(Label("Maths/Counter"), "0");
}

TEST_F(QuizTest, TheMathsQuizMovesOnAtOnceAndShowsTheNextQuestionASecondLater) {
  Type("Maths", "12");
  maths().AnswerChecker();
  EXPECT_EQ(maths().count, 1);
  EXPECT_EQ(Label("Maths/Counter"), "1");
  EXPECT_TRUE(Active("Maths/Correct"));
  // 55 frames are about 0.92 s, still inside the pause; the 7 below make it about 1.03 s, just
  // past it. The scene gives Question no text, hence the empty label until then.
  world().Step(55);
  EXPECT_EQ(Label("Maths/Question"), "");
  world().Step(7);
  EXPECT_EQ(Label("Maths/Question"), "10 - 15");
  EXPECT_FALSE(Active("Maths/Correct"));
  EXPECT_EQ(world().Get<InputField>("Maths/Answer").text(), "");
  EXPECT_EQ(maths().answers, "");
  Type("Maths", "-5");
  maths().AnswerChecker();
  EXPECT_EQ(Label("Maths/Counter"), "2");
}

TEST_F(QuizTest, ThePictureQuizMovesOnWhenTheNextPictureShowsAndOnlyOnce) {
  Type("Pictures", "rose");
  pictures().AnswerChecker();
  pictures().AnswerChecker();  // again in the pause: ignored
  EXPECT_EQ(pictures().count, 0);
  world().Step(55);
  pictures().AnswerChecker();
  EXPECT_EQ(pictures().count, 0);
  world().Step(7);
  EXPECT_EQ(pictures().count, 1);
  EXPECT_FALSE(Active("Pictures/Picture 1"));
  EXPECT_TRUE(Active("Pictures/Picture 2"));
  EXPECT_FALSE(Active("Pictures/Picture 3"));
  // Had one of the ignored checks started a second pause, it would have ended by now and the count
  // would be 2.
  StepSeconds(2);
  EXPECT_EQ(pictures().count, 1);
  EXPECT_EQ(Label("Pictures/Counter"), "1");
}

TEST_F(QuizTest, AQuizCompletesOnceAtItsLastQuestion) {
  for (const char* answer : {"12", "-5", "7"}) {
    Type("Maths", answer);
    maths().AnswerChecker();
    StepSeconds(1.1);
  }
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_EQ(Label("Maths/Question"), "7 + 0");  // the last question stays
  Type("Maths", "7");
  maths().AnswerChecker();
  StepSeconds(1.1);
  EXPECT_EQ(Hits("A"), 1);

  for (const char* answer : {"rose", "tulip", "lily"}) {
    Type("Pictures", answer);
    pictures().AnswerChecker();
    StepSeconds(1.1);
  }
  EXPECT_EQ(Hits("A"), 2);
  EXPECT_TRUE(Active("Pictures/Picture 3"));
  pictures().AnswerChecker();  // the text is still there
  StepSeconds(1.1);
  EXPECT_EQ(Hits("A"), 2);
  // The count stays at the last index instead of running on to 3.
  EXPECT_EQ(pictures().count, 2);
  EXPECT_EQ(world().log().Count("Quiz Complete"), 2u);
}

TEST_F(QuizTest, ACompletionThatClosesThePanelEndsTheQuizQuietly) {
  // The listener switches off the object the quiz itself runs on, in answer to its completion. The
  // quiz must not be left advancing, and the scene's own Probe.Hit must still come through once.
  maths().OnComplete.AddListener([&] { world().Get("Quizzes").SetActive(false); });
  for (const char* answer : {"12", "-5", "7"}) {
    Type("Maths", answer);
    maths().AnswerChecker();
    StepSeconds(1.1);
  }
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_FALSE(maths().advancing());
  EXPECT_EQ(Errors(), "");
}

TEST_F(QuizTest, EachHintShowsTheAnswerAndAsksForOneRewardedAdvert) {
  // The call counters are static and outlast a test, so only the difference from here is compared.
  const int before = AddsCalling::calls.Show_Rewarded_Ads;
  maths().Hint();
  EXPECT_TRUE(Active("Maths/Hint"));
  EXPECT_EQ(Label("Maths/Hint"), "12");
  EXPECT_EQ(AddsCalling::calls.Show_Rewarded_Ads, before + 1);
  StepSeconds(2);
  maths().Hint();
  EXPECT_EQ(AddsCalling::calls.Show_Rewarded_Ads, before + 2);
  // The second press is only 2.1 s old, yet the hint goes: pressing again does not extend the
  // time.
  StepSeconds(2.1);  // 4 s after the first press
  EXPECT_FALSE(Active("Maths/Hint"));
  pictures().Hint();
  EXPECT_EQ(Label("Pictures/Hint"), "rose");
}

TEST_F(QuizTest, TheSoundButtonWaitsForSilence) {
  AudioSource& source = world().Get<AudioSource>("Pictures");
  Type("Pictures", "x");
  pictures().AnswerChecker();  // the wrong buzz is playing
  pictures().AudioChanger();
  EXPECT_EQ(source.clip->assetPath(), "audio/wrong.wav");
  StepSeconds(1);
  pictures().AudioChanger();
  EXPECT_EQ(source.clip->assetPath(), "audio/quiz/rose.wav");
}

TEST_F(QuizTest, ShortListsAreReportedNotReadPastTheirEnd) {
  maths().Questions.resize(1);
  pictures().Images_Names.resize(1);
  pictures().audioclips.clear();
  // Answers still holds three entries, so the quiz goes on after question 1 and finds no text for
  // the next. Messages number from 1 while count starts at 0.
  Type("Maths", "12");
  maths().AnswerChecker();
  StepSeconds(1.1);
  EXPECT_THAT(Errors(), testing::HasSubstr("no text for question 2"));
  pictures().AudioChanger();
  EXPECT_THAT(Errors(), testing::HasSubstr("no clip for picture 1"));
  pictures().count = 1;
  Type("Pictures", "tulip");
  pictures().AnswerChecker();
  EXPECT_FALSE(pictures().isTrue);
  EXPECT_THAT(Errors(), testing::HasSubstr("no name for picture 2"));
  maths().Answers.clear();
  maths().count = 0;
  maths().AnswerChecker();
  maths().Hint();
  EXPECT_THAT(Errors(), testing::HasSubstr("has no question 1"));
}

TEST(QuizContent, APictureNameWithCapitalsIsAProblem) {
  sd::test::TestWorld w(RegisterTaskTestTypes);
  const auto problems = w.Check(R"(objects:
  - name: Q
    components:
      - type: QuestionManager
        Images_Names: [rose, Tulip]
)");
  ASSERT_EQ(problems.size(), 1u);
  // Tulip starts at column 30: eight spaces, the 13 characters of "Images_Names:", a space, the
  // bracket, "rose", a comma and a space fill the first 29.
  EXPECT_THAT(problems[0], testing::HasSubstr("Test.yaml:5:30:"));
  EXPECT_THAT(problems[0], testing::HasSubstr("\"Tulip\" has an upper-case letter"));
}

}  // namespace
}  // namespace sd::game::test
