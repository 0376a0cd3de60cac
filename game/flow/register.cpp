/*
 * Describes the flow's components and one record to the reflection registry, and enlists three
 * managers in the start-up table. Each entry ties a string to a C++ member: field and state expose
 * data, operation exposes a method. The strings are separate from the identifiers, so renaming a
 * member leaves its registered name alone until the string is changed too.
 */
#include "game/flow/activity_selection.h"
#include "game/flow/button_sprite_type.h"
#include "game/flow/flow.h"
#include "game/flow/game_settings.h"
#include "game/flow/load.h"
#include "game/flow/main_menu.h"
#include "game/flow/objective.h"
#include "game/flow/pause_panel.h"
#include "game/flow/splash.h"
#include "game/flow/time_manager.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"

namespace sd::game {

using reflect::overload;

void RegisterFlowTypes(reflect::Registry& registry) {
  RegisterButtonSpriteType(registry);
  // The slots put UIManager (200) before SaveManager (300) and ActivityManager (500), whatever the
  // order of these lines. No Init runs yet: each step looks up its Instance when RunStartup
  // reaches it, so no scene is needed here.
  EnlistStartupManager<UIManager>(StartupSlot::UIManager, "UIManager");
  EnlistStartupManager<SaveManager>(StartupSlot::SaveManager, "SaveManager");
  EnlistStartupManager<ActivityManager>(StartupSlot::ActivityManager, "ActivityManager");

  // Activity and Cash are each a getter and a setter under one name, so a plain member pointer
  // would be ambiguous; the lambdas pick the getter. The balance changes through the operations:
  // from 250, AddCash(100) stores 350 and deductCash(100) stores 150.
  registry.Component<SaveManager>("SaveManager")
      .field("Cashtxt", &SaveManager::Cashtxt)
      .state("Activity", [](const SaveManager& s) { return s.Activity(); })
      .state("Cash", [](const SaveManager& s) { return s.Cash(); })
      .operation("Init", &SaveManager::Init)
      .operation("AddCash", &SaveManager::AddCash)
      .operation("deductCash", &SaveManager::deductCash)
      .operation("HaveCash", &SaveManager::HaveCash);

  registry.Component<Strings>("Strings").field("helpSentence", &Strings::helpSentence);

  registry.Component<UIManager>("UIManager")
      .field("Controls", &UIManager::Controls)
      .field("ActivityCompletePanel", &UIManager::ActivityCompletePanel)
      .field("AlertPanel", &UIManager::AlertPanel)
      .field("Loading", &UIManager::Loading)
      .field("infoPanel", &UIManager::infoPanel)
      .field("LoadingSlider", &UIManager::LoadingSlider)
      .field("ActivityCompleteCashTxt", &UIManager::ActivityCompleteCashTxt)
      .field("TimerTxt", &UIManager::TimerTxt)
      .field("Pricetxt", &UIManager::Pricetxt)
      .field("AlertMsgText", &UIManager::AlertMsgText)
      .field("LoadingText", &UIManager::LoadingText)
      .field("infoText", &UIManager::infoText)
      .field("AlertPanelActionButton", &UIManager::AlertPanelActionButton)
      .field("ActionButtonSprite", &UIManager::ActionButtonSprite)
      .field("PlayerControls", &UIManager::PlayerControls)
      .field("CarControls", &UIManager::CarControls)
      .state("rewardCoins", &UIManager::rewardCoins)
      .state("saveManager", &UIManager::saveManager)
      .state("load", &UIManager::load)
      .operation("Init", &UIManager::Init)
      .operation("ActivityComplete", &UIManager::ActivityComplete)
      .operation("DoubleCoins", &UIManager::DoubleCoins)
      .operation("next", &UIManager::next)
      .operation("SceneLoad", &UIManager::SceneLoad)
      .operation("setMsg", &UIManager::setMsg)
      .operation("HelpSentence", &UIManager::HelpSentence)
      .operation("showInfo", &UIManager::showInfo)
      .operation("Drive", &UIManager::Drive)
      .operation("rateUs", &UIManager::rateUs);

  // ActivityComplete is registered twice under one name, with a float and without arguments.
  // overload<...> names the parameter list, since the bare member pointer could mean either.
  registry.Component<Activity>("Activity")
      .field("Cash", &Activity::Cash)
      .field("Time", &Activity::Time)
      .field("OnInitDelayTimer", &Activity::OnInitDelayTimer)
      .field("OnInit", &Activity::OnInit)
      .field("OnComplete", &Activity::OnComplete)
      .field("OnFailed", &Activity::OnFailed)
      .field("UI", &Activity::UI)
      .operation("OnActivityInit", &Activity::OnActivityInit)
      .operation("ActivityComplete", overload<float>(&Activity::ActivityComplete))
      .operation("ActivityComplete", overload<>(&Activity::ActivityComplete))
      .operation("ActivityFailed", &Activity::ActivityFailed);

  // NexActivityUnlock has two overloads as well, one taking an int32_t and one taking nothing.
  // Activity can be passed as a member pointer here, unlike SaveManager's getter and setter pair.
  registry.Component<ActivityManager>("ActivityManager")
      .field("Activities", &ActivityManager::Activities)
      .state("Activity", &ActivityManager::Activity)
      .state("currentActivity", &ActivityManager::currentActivity)
      .state("saveManager", &ActivityManager::saveManager)
      .operation("Init", &ActivityManager::Init)
      .operation("NextActivity", &ActivityManager::NextActivity)
      .operation("NexActivityUnlock", overload<>(&ActivityManager::NexActivityUnlock))
      .operation("NexActivityUnlock", overload<int32_t>(&ActivityManager::NexActivityUnlock));

  // count belongs to the class rather than to one GameManager, so there is no member pointer to
  // pass; the lambda ignores its object and returns the shared value.
  registry.Component<GameManager>("GameManager")
      .field("Player", &GameManager::Player)
      .field("Cycle", &GameManager::Cycle)
      .field("DoubleXCash", &GameManager::DoubleXCash)
      .state("count", [](const GameManager&) { return GameManager::count; })
      .operation("SetPlayerRotationAndPosition", &GameManager::SetPlayerRotationAndPosition)
      .operation("SetScyclePosAndRotation", &GameManager::SetScyclePosAndRotation)
      .operation("UnParent", &GameManager::UnParent)
      .operation("pickObject", &GameManager::pickObject)
      .operation("SetTimeScale", &GameManager::SetTimeScale)
      .operation("GoogleAnalytic", &GameManager::GoogleAnalytic)
      .operation("PauseAdds", &GameManager::PauseAdds)
      .operation("LevelCompletedAds", &GameManager::LevelCompletedAds)
      .operation("RewardedAds", &GameManager::RewardedAds)
      .operation("skip", &GameManager::skip)
      .operation("OffObject", &GameManager::OffObject)
      .operation("onObject", &GameManager::onObject)
      .operation("DoubleCash", &GameManager::DoubleCash)
      .operation("ActiveObject", &GameManager::ActiveObject);

  // Current is static and left out; it changes through Show and Hide. Disabling an objective also
  // hides it, so that needs no separate Hide call.
  registry.Component<Objective>("Objective")
      .field("text", &Objective::text)
      .field("target", &Objective::target)
      .field("radius", &Objective::radius)
      .operation("Show", &Objective::Show)
      .operation("Hide", &Objective::Hide);
  // No operations: the display polls Objective::Current in LateUpdate, so nothing has to call it
  // when the objective changes.
  registry.Component<ObjectiveDisplay>("ObjectiveDisplay")
      .field("Panel", &ObjectiveDisplay::Panel)
      .field("Label", &ObjectiveDisplay::Label)
      .field("Marker", &ObjectiveDisplay::Marker)
      .field("Height", &ObjectiveDisplay::Height);

  // A Record rather than a Component: it holds the values that TimeManager::SetTime copies to the
  // light and the sky. The registered names repeat the members' spelling exactly, "Lightintensity"
  // and "AtmosphereThicness" included.
  registry.Record<TimeSettings>("TimeSettings")
      .field("SunAngle", &TimeSettings::SunAngle)
      .field("Lightintensity", &TimeSettings::Lightintensity)
      .field("LightColor", &TimeSettings::LightColor)
      .field("AtmosphereThicness", &TimeSettings::AtmosphereThicness)
      .field("Exposure", &TimeSettings::Exposure);
  // Only the SetTime overload taking a RecordAsset is registered. It logs and returns on an empty
  // asset, otherwise it hands the settings to the TimeSettings overload, which changes nothing
  // unless MainLight is assigned.
  registry.Component<TimeManager>("TimeManager")
      .field("MainLight", &TimeManager::MainLight)
      .operation("SetTime", overload<const RecordAsset<TimeSettings>&>(&TimeManager::SetTime));

  // Splash and splash are distinct types whose names differ only in case, so a lookup that ignored
  // case would mix up the 10 s timer and the 3 s one.
  registry.Component<Splash>("Splash");
  registry.Component<splash>("splash");
  // The operation member is left out: LoadWithProgress fills it when a load starts, and it is
  // empty until the first one.
  registry.Component<MainMenu>("MainMenu")
      .field("LoadingSlider", &MainMenu::LoadingSlider)
      .field("LoadingText", &MainMenu::LoadingText)
      .field("Loading", &MainMenu::Loading)
      .field("PrivacyButton", &MainMenu::PrivacyButton)
      .field("QuitButton", &MainMenu::QuitButton)
      .operation("SceneLoad", &MainMenu::SceneLoad)
      .operation("GoogleAnalytic", &MainMenu::GoogleAnalytic)
      .operation("RateUs", &MainMenu::RateUs)
      .operation("MoreGames", &MainMenu::MoreGames)
      .operation("OpenPrivacy", &MainMenu::OpenPrivacy)
      .operation("Adds", &MainMenu::Adds)
      .operation("Quit", &MainMenu::Quit);
  registry.Component<ActivitySelection>("ActivitySelection")
      .field("loadingBar", &ActivitySelection::loadingBar)
      .field("LoadingText", &ActivitySelection::LoadingText)
      .field("loadingPanel", &ActivitySelection::loadingPanel)
      .field("Levels", &ActivitySelection::Levels)
      .field("Locks", &ActivitySelection::Locks)
      .operation("selectLevel", &ActivitySelection::selectLevel)
      .operation("levelLoadSelection", &ActivitySelection::levelLoadSelection)
      .operation("backButton", &ActivitySelection::backButton)
      .operation("rateUS", &ActivitySelection::rateUS);
  // No fields: the lifetime is a constant and the object to remove is worked out from the parent.
  registry.Component<load>("load");
  // PausePanel reaches this component through its Settings field and checks Panel to see whether
  // the settings are open, so Escape closes them before it resumes the game.
  registry.Component<GameSettings>("GameSettings")
      .field("Panel", &GameSettings::Panel)
      .field("MusicSlider", &GameSettings::MusicSlider)
      .field("EffectsSlider", &GameSettings::EffectsSlider)
      .field("TextSizeLabel", &GameSettings::TextSizeLabel)
      .field("FrameRateLabel", &GameSettings::FrameRateLabel)
      .field("FullScreenLabel", &GameSettings::FullScreenLabel)
      .field("DesktopOnly", &GameSettings::DesktopOnly)
      .field("ResetDialog", &GameSettings::ResetDialog)
      .operation("Open", &GameSettings::Open)
      .operation("Close", &GameSettings::Close)
      .operation("SetMusicVolume", &GameSettings::SetMusicVolume)
      .operation("SetEffectsVolume", &GameSettings::SetEffectsVolume)
      .operation("NextTextSize", &GameSettings::NextTextSize)
      .operation("SetTextSize", &GameSettings::SetTextSize)
      .operation("ToggleFrameRate", &GameSettings::ToggleFrameRate)
      .operation("ToggleFullScreen", &GameSettings::ToggleFullScreen)
      .operation("AskResetProgress", &GameSettings::AskResetProgress)
      .operation("ResetProgress", &GameSettings::ResetProgress)
      .operation("CancelReset", &GameSettings::CancelReset);
  // paused and resumeScale belong together: Pause at scale 1 stores 1 and sets the scale to 0, and
  // Resume writes the 1 back. A second Pause returns early, since it would store 0 and Resume
  // would then leave the game frozen.
  registry.Component<PausePanel>("PausePanel")
      .field("Panel", &PausePanel::Panel)
      .field("Settings", &PausePanel::Settings)
      .state("paused", &PausePanel::paused)
      .state("resumeScale", &PausePanel::resumeScale)
      .operation("Pause", &PausePanel::Pause)
      .operation("Resume", &PausePanel::Resume)
      .operation("OpenSettings", &PausePanel::OpenSettings)
      .operation("MainMenu", &PausePanel::MainMenu);
}

}  // namespace sd::game
