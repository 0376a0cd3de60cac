#pragma once
// The classroom quizzes: MathsQuestion (a question text, an integer answer) and QuestionManager
// (a picture, the name of what it shows, and its spoken name). Both sit on a quiz panel whose
// input field and buttons call them from their configured event lists: the field's
// onValueChanged calls GetInput, the check button AnswerChecker, the hint button Hint.
// Nothing in code starts a quiz. The marker flashes, the pause before the next question and the
// hint's display time are routines on the quiz.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class InputField;
class Text;
class Image;
}  // namespace sd

namespace sd::game {

// What both quizzes share: the panel's controls, the sounds and the check's steps.
class Quiz : public Component {
 public:
  AudioClipRef wrong;
  AudioClipRef correct;
  Ref<AudioSource> Source;
  Ref<InputField> userAnswer;
  Ref<Text> warningText;
  Ref<Text> HintTxt;
  Ref<Text> correctAns;
  Ref<Text> queTxtCount;
  EventList<> OnComplete;
  int32_t count = 0;
  std::string answers;
  bool isTrue = false;

  void GetInput();
  void AnswerChecker();
  void Hint();
  void PlayAudio(const AudioClipRef& clip);
  void playSfx();
  void result();
  void onComplete();

  bool completed() const { return completed_; }
  bool advancing() const { return advancing_; }

 protected:
  Quiz() = default;
  // The number of questions, and whether question `index` can be checked (logs when not).
  virtual int32_t QuestionCount() const = 0;
  virtual bool Matches(const std::string& typed) const = 0;
  virtual std::string Expected() const = 0;
  // After a correct answer: complete or move on.
  virtual void Advance() = 0;

  void Show(const Ref<Text>& label, bool on) const;
  void Run(Routine routine);
  Routine objectFalse();
  Routine hideHint();

  // Set from a correct check until the next question shows: a second check in that pause would
  // be taken against the wrong question.
  bool advancing_ = false;
  bool completed_ = false;
};

class MathsQuestion final : public Quiz {
 public:
  std::vector<std::string> Questions;
  std::vector<int32_t> Answers;
  Ref<Text> QueTxt;

 protected:
  int32_t QuestionCount() const override { return int32_t(Answers.size()); }
  bool Matches(const std::string& typed) const override;
  std::string Expected() const override;
  void Advance() override;

 private:
  Routine ThingsChanger();
};

class QuestionManager final : public Quiz {
 public:
  std::vector<Ref<Image>> FlowerImages;
  // Stored in lower case: the typed text is lowered before it is compared.
  std::vector<std::string> Images_Names;
  std::vector<AudioClipRef> audioclips;

  void AudioChanger();

 protected:
  int32_t QuestionCount() const override { return int32_t(FlowerImages.size()); }
  bool Matches(const std::string& typed) const override;
  std::string Expected() const override;
  void Advance() override;

 private:
  Routine ThingsChanger();
  void ShowPicture(size_t index, bool on) const;
};

// The picture names as scene files give them: a name with an upper-case letter could never be
// matched, so reading one is a content problem.
struct PictureNames {
  std::vector<std::string> names;
};

}  // namespace sd::game

namespace sd::reflect {
template <>
struct Codec<sd::game::PictureNames> {
  static bool Read(const Value& v, sd::game::PictureNames& out, Context& c);
  static std::string Print(const sd::game::PictureNames& v, const Registry& r) {
    return Codec<std::vector<std::string>>::Print(v.names, r);
  }
};
}  // namespace sd::reflect
