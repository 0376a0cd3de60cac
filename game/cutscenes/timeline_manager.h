#pragma once
// TimelineManager: the gameplay scene's cutscene player. It owns the shared PlayableDirector,
// the cutscene timelines (indexed by Cutscene), the cutscene skip button and camera and the
// full-screen fade, and switches the scene between gameplay mode and cutscene mode. Event lists
// and timeline events call it; the game manager's start-up calls Init last of all managers.
// Fades are routines on the manager's object (game time: a time scale of 0 freezes them).

#include <cstdint>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/core/core.h"

namespace sd {
class Button;
class Camera;
class CanvasGroup;
}  // namespace sd

namespace sd::game {

class OrbitCamera;
class TimelineHandler;

// The day's cutscenes; the value is the index into TimelineManager::Custscens.
enum class Cutscene : int32_t {
  WakeUp = 0,
  ToothBrush = 1,
  BreakFast = 2,
  Recept_Room = 3,
  Greeting = 4,
  ComputerLab = 5,
  CleenGround = 6,
  CafeLunch = 7,
  LunchEating = 8,
  DetailsAboutScavengerHunt = 9,
  MallBilling = 10,
  Sleeping = 11,
  HaveDinner = 12,
};

class TimelineManager final : public Component {
 public:
  static Ref<TimelineManager> Instance;
  // How far before the end a skip lands: the rest still plays, so whatever the timeline does
  // at its end (switching its event object off) still happens.
  static constexpr double kSkipLead = 0.1;

  Ref<Camera> CutsceneCamera;
  Ref<CanvasGroup> Fade;  // alpha 1 covers the screen
  Ref<Button> SkipButton;
  Ref<PlayableDirector> playableDirector;
  std::vector<TimelineAssetRef> Custscens;
  std::vector<Ref<SceneObject>> CutscenesShowObject;
  std::vector<Ref<SceneObject>> CutscenesHideObjects;
  std::vector<Ref<CanvasGroup>> HideUIElement;
  Ref<TimelineHandler> Player;
  Ref<OrbitCamera> MainCamera;

  void Init();
  void PlayFromTimelines(Cutscene cutscene);
  // Past the end plays the last timeline; a negative index or an empty list plays nothing.
  void PlayFromTimelines(int32_t index);
  void SkipCutscene();
  void SkipButtonHadler(bool skiable);
  void isTimeLine(bool status);
  void FadingAuto(float timer);

  void Awake();

  // Jumps `director` to `lead` seconds before the end of its timeline, never backwards and
  // only while it plays. Shared with TimelineController.
  static void SkipTo(PlayableDirector& director, double lead);

 private:
  Routine Fading(float target);
  Routine FadingInOut(float timer);
  enum class FadeReady { Active, SwitchedOn, Unavailable };
  // Switches the fade overlay on once if it is off; Unavailable (logged) when it is missing or
  // an inactive parent keeps it hidden.
  FadeReady ShowFade();
  void ReportMissing(const char* field) const;
};

}  // namespace sd::game
