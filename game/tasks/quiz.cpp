/*
 * Checks typed answers against the current question and moves the quiz on. GetInput copies the
 * field's text into answers; AnswerChecker compares that copy through the subclass's Matches, then
 * either flashes a warning or shows the mark and calls result, which hands over to the subclass's
 * Advance. Timed changes run as routines, and advancing_ blocks further checks until the next
 * question is up. A correct answer to the last question leads to onComplete, which fires
 * OnComplete once.
 */
#include "game/tasks/quiz.h"

#include <string>

#include "game/ads/adds_calling.h"
#include "game/flow/game_manager.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

constexpr float kWarningSeconds = 0.4f;
constexpr float kAdvanceSeconds = 1.0f;
constexpr float kHintSeconds = 4.0f;

// Byte-wise, so text of any encoding passes through unharmed; only A-Z change.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

void Quiz::Show(const Ref<Text>& label, bool on) const {
  if (label) label->gameObject().SetActive(on);
}

void Quiz::Run(Routine routine) {
  // A panel the completion list has just closed has nothing left to change on screen.
  if (gameObject().activeInHierarchy()) StartRoutine(std::move(routine));
}

void Quiz::GetInput() {
  if (!userAnswer) {
    Log::Error("{}: {}.userAnswer is not set", gameObject().path(), typeName());
    return;
  }
  answers = userAnswer->text();
}

void Quiz::AnswerChecker() {
  if (advancing_) return;
  // Matches may index with count unchecked, so the range is tested first. With 5 questions count
  // runs from 0 to 4, while the log counts from 1.
  if (count < 0 || count >= QuestionCount()) {
    Log::Error("{}: {} has no question {}", gameObject().path(), typeName(), count + 1);
    return;
  }
  isTrue = Matches(answers);
  if (isTrue) {
    Log::Info("{}", answers);
    playSfx();
    Show(correctAns, true);
    result();
  } else {
    PlayAudio(wrong);
    Show(warningText, true);
    Run(objectFalse());
  }
}

void Quiz::PlayAudio(const AudioClipRef& clip) {
  if (!Source) {
    Log::Error("{}: {}.Source is not set", gameObject().path(), typeName());
    return;
  }
  Source->clip = clip;
  Source->Play();
}

void Quiz::playSfx() {
  if (isTrue) PlayAudio(correct);
}

void Quiz::result() {
  // Must come before Advance, which may raise count: a correct first answer has count 0 and shows
  // 1.
  if (queTxtCount) queTxtCount->text = std::to_string(count + 1);
  Advance();
}

void Quiz::onComplete() {
  if (completed_) return;
  completed_ = true;
  Log::Info("Quiz Complete");
  OnComplete.Invoke();
}

void Quiz::Hint() {
  if (HintTxt) HintTxt->text = Expected();
  Show(HintTxt, true);
  // Asked for at once, whether or not the hint stays up long enough to be hidden.
  if (GameManager* game = GameManager::Instance.get())
    game->RewardedAds();
  else
    AddsCalling::Show_Rewarded_Ads();
  Run(hideHint());
}

Routine Quiz::objectFalse() {
  co_await Wait{kWarningSeconds};
  Show(warningText, false);
}

Routine Quiz::hideHint() {
  co_await Wait{kHintSeconds};
  Show(HintTxt, false);
}

// ---- maths ----

bool MathsQuestion::Matches(const std::string& typed) const {
  // Compares text, not numbers: for an answer of 12 only "12" matches, while "012" and "12 " do
  // not.
  return typed == std::to_string(Answers[size_t(count)]);
}

std::string MathsQuestion::Expected() const {
  if (count < 0 || size_t(count) >= Answers.size()) return {};
  return std::to_string(Answers[size_t(count)]);
}

void MathsQuestion::Advance() {
  if (count == QuestionCount() - 1)
    onComplete();
  else
    ++count;
  // Read after onComplete, whose list may have closed the panel. Run drops the routine on an
  // inactive panel, and ThingsChanger is what clears the flag, so setting it there would block
  // later checks.
  advancing_ = gameObject().activeInHierarchy();
  Run(ThingsChanger());
}

Routine MathsQuestion::ThingsChanger() {
  co_await Wait{kAdvanceSeconds};
  Show(correctAns, false);
  if (userAnswer) userAnswer->Clear();
  if (size_t(count) < Questions.size()) {
    if (QueTxt) QueTxt->text = Questions[size_t(count)];
  } else {
    Log::Error("{}: MathsQuestion has no text for question {}", gameObject().path(), count + 1);
  }
  advancing_ = false;
}

// ---- pictures ----

bool QuestionManager::Matches(const std::string& typed) const {
  if (size_t(count) >= Images_Names.size()) {
    Log::Error("{}: QuestionManager has no name for picture {}", gameObject().path(), count + 1);
    return false;
  }
  return Lowered(typed) == Images_Names[size_t(count)];
}

std::string QuestionManager::Expected() const {
  if (count < 0 || size_t(count) >= Images_Names.size()) return {};
  return Images_Names[size_t(count)];
}

// Unlike in the maths quiz, count stays on the answered picture during the pause, because
// ThingsChanger needs it to hide that picture. After the last one no routine starts, so the
// picture, the mark and the typed text stay.
void QuestionManager::Advance() {
  if (count == QuestionCount() - 1) {
    onComplete();
    return;
  }
  advancing_ = gameObject().activeInHierarchy();
  Run(ThingsChanger());
}

void QuestionManager::ShowPicture(size_t index, bool on) const {
  if (index < FlowerImages.size() && FlowerImages[index])
    FlowerImages[index]->gameObject().SetActive(on);
}

Routine QuestionManager::ThingsChanger() {
  co_await Wait{kAdvanceSeconds};
  Show(correctAns, false);
  if (userAnswer) userAnswer->Clear();
  // From count 2 this hides picture 2, shows picture 3 and leaves count at 3.
  ShowPicture(size_t(count), false);
  ShowPicture(size_t(count) + 1, true);
  ++count;
  advancing_ = false;
}

void QuestionManager::AudioChanger() {
  if (!Source) {
    Log::Error("{}: QuestionManager.Source is not set", gameObject().path());
    return;
  }
  // Source also plays the right and wrong sounds, so a press during one of those is ignored too.
  if (Source->isPlaying()) return;
  if (count < 0 || size_t(count) >= audioclips.size()) {
    Log::Error("{}: QuestionManager has no clip for picture {}", gameObject().path(), count + 1);
    return;
  }
  Source->clip = audioclips[size_t(count)];
  Source->Play();
}

}  // namespace sd::game

namespace sd::reflect {

// Reads the plain list first, then reports each name holding an A-Z letter at its own place in the
// list. The inner break gives one problem per name, while the outer loop goes on so that one read
// reports them all.
bool Codec<sd::game::PictureNames>::Read(const Value& v, sd::game::PictureNames& out, Context& c) {
  if (!Codec<std::vector<std::string>>::Read(v, out.names, c)) return false;
  bool ok = true;
  for (size_t i = 0; i < out.names.size() && i < v.list.size(); ++i) {
    for (char ch : out.names[i]) {
      if (ch >= 'A' && ch <= 'Z') {
        c.Problem(v.list[i].mark,
                  "\"" + out.names[i] +
                      "\" has an upper-case letter: typed answers are lowered before they are "
                      "compared, so it could never match");
        ok = false;
        break;
      }
    }
  }
  return ok;
}

}  // namespace sd::reflect
