#pragma once
// Activity: one chapter of the day, an object whose configured event lists drive everything in
// it. ActivityManager: switches on the one chapter whose index is stored under "Activity".
//
// The stored index may name no chapter (a broken store, or "next" after the last chapter).
// A negative index starts the first chapter. An index past the last chapter means the day is
// over: the stored index goes back to 0 for a new day and the menu scene loads; a build without
// the menu scene starts that new day at once.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

class UIManager;
class SaveManager;

class Activity final : public Component {
 public:
  int32_t Cash = 100;
  std::string Time = "7:00 AM";
  float OnInitDelayTimer = 0;
  EventList<> OnInit;
  EventList<> OnComplete;
  EventList<> OnFailed;
  Ref<UIManager> UI;

  // Fires OnInit again after OnInitDelayTimer seconds.
  void OnActivityInit();
  // Completes after `delay` seconds of game time; each call completes once more.
  void ActivityComplete(float delay);
  // Pays the reward, shows the panel, fires OnComplete, asks for an advert and reports.
  void ActivityComplete();
  void ActivityFailed();

  void Awake();
  void OnEnable();

 private:
  Routine InitAfterDelay();
  Routine CompleteAfter(float delay);
};

class ActivityManager final : public Component {
 public:
  static Ref<ActivityManager> Instance;
  // The scene the day returns to when its last chapter is done.
  static constexpr const char* kMenuScene = "MainMenu";

  Ref<SceneObject> Activities;
  Ref<game::Activity> currentActivity;
  std::vector<Ref<SceneObject>> Activity;
  Ref<SaveManager> saveManager;

  void Init();
  // Switches every chapter off and the stored one on.
  void NextActivity();
  // Opens the next chapter for selection when the one played is the highest open so far.
  void NexActivityUnlock();
  void NexActivityUnlock(int32_t i);

  void Awake();

  // The object the manager is switching on right now (its Activity must not switch it off).
  bool IsStarting(const SceneObject& object) const { return starting_ == &object; }

 private:
  void GetActivites();
  void EndOfDay();
  const SceneObject* starting_ = nullptr;
};

}  // namespace sd::game
