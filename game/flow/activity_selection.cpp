/*
 * Sets up the chapter menu and starts the scene loads that lead out of it. Start locks all the
 * buttons and then opens the first ones according to the stored progress; the chapter, scene and
 * back buttons all go through Load, which shows the panel and leaves the rest to a routine.
 */
#include "game/flow/activity_selection.h"

#include <algorithm>

#include "game/ads/ads.h"
#include "game/flow/menu_loading.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

size_t ActivitySelection::OpenChapters(int32_t unlocked, size_t count) {
  // A negative value (a damaged store) still opens the first chapter.
  const size_t open = size_t(std::max<int32_t>(unlocked, 0)) + 1;
  // Of 12 chapters, a stored 2 opens three and a stored 40 opens all 12.
  return std::min(open, count);
}

void ActivitySelection::Start() {
  for (const Ref<Button>& b : Levels)
    if (b) b->interactable = false;
  // The wait before a load counts game time, so a time scale of 0 left by a pause would hold it
  // forever.
  sd::Time::SetTimeScale(1);
  const size_t open = OpenChapters(Prefs::GetInt("UnlockActivity"), Levels.size());
  for (size_t i = 0; i < Levels.size(); ++i) {
    if (i < open && Levels[i]) Levels[i]->interactable = true;
    if (i < Locks.size() && Locks[i]) Locks[i]->SetActive(i >= open);
  }
  // Without a tracker in the scene the report has nowhere to go; the menu works on.
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("Level Selection");
  if (FB_Analytics::instance) FB_Analytics::instance->LogScreen("Level Selection");
}

void ActivitySelection::selectLevel(int32_t levelIndex) {
  // Stored before the load begins, so the gameplay scene finds the chosen index when it starts.
  Prefs::SetInt("Activity", levelIndex);
  Load("GamePlay");
  AddsCalling::Show_Ads();
}

void ActivitySelection::levelLoadSelection(const std::string& sceneName) {
  Load(sceneName);
}

void ActivitySelection::backButton() {
  Load("Modes");
}

void ActivitySelection::rateUS() {
  AddsCalling::Show_Rating();
}

void ActivitySelection::Load(const std::string& scene) {
  if (loadingPanel) loadingPanel->SetActive(true);
  StartRoutine(LoadWithProgress(scene, kWait, {loadingPanel, loadingBar, LoadingText}, &operation));
}

}  // namespace sd::game
