/*
 * Turns enable, disable, focus and button events into banner, dialog and notification calls. The
 * banner components act on two banners: the advert controller's and the in-house "Ban(Clone)"
 * object, which NativeAdsController brings forward when InHouseBannerStandsIn holds. Choices made
 * elsewhere arrive through stored flags such as "POP", which MainMenuIH::banners2 sets when the
 * menu is left. PopupView listens to dialog results while it is enabled, and TestNotifications
 * outlives scene changes and schedules its message when focus is lost.
 */
#include "game/ads/placements.h"

#include "game/ads/adds.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "game/ads/analytics.h"
#include "platform/core/random.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

SceneObject* ChildOf(SceneObject* o, size_t i) {
  return o && i < o->childCount() ? &o->child(i) : nullptr;
}

void SetActive(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

// The canvas of the in-house banner object, when it exists.
Canvas* BanCanvas() {
  SceneObject* ban = Find("Ban(Clone)");
  return ban ? ban->FindComponent<Canvas>() : nullptr;
}

bool InHouseBannerStandsIn() {
  return Prefs::GetInt("POP") == 1 && Prefs::GetInt("banner") == 0 &&
         Prefs::GetInt("adspur") == 0 && Find("Ban(Clone)");
}

void LeaveForNativeScene() {
  // The name is read before LoadScene, so the log entry carries the scene being left.
  const std::string leaving = SceneManager::GetActiveScene().name();
  SceneManager::LoadScene("NativeAdScene");
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen(leaving);
}

}  // namespace

// ---- banner placements ------------------------------------------------------------------------

void HideBanner::RemoveBanner() {
  if (AdmobScript::instance) AdmobScript::instance->Hidee();
  // Switches one level below the child that NativeAdsController and MainMenuIH switch, so the
  // picture shows only while both levels are active.
  SetActive(ChildOf(ChildOf(Find("Ban(Clone)"), 0), 0), false);
}

void HideBanner::ShowBanner() {
  AddsCalling::Top_Banner();
  SetActive(ChildOf(ChildOf(Find("Ban(Clone)"), 0), 0), true);
}

void HideBanner1::OnEnable() {
  if (Prefs::GetInt("banner") != 0 && Prefs::GetInt("adspur") == 0) Prefs::SetInt("Hbannerr", 0);
}

void HideBanner1::Update() {
  // OnEnable clears the flag under the same two conditions, and the next update of an object named
  // "1" sets it.
  if (Prefs::GetInt("banner") != 0 && Prefs::GetInt("adspur") == 0 && gameObject().name() == "1" &&
      Prefs::GetInt("Hbannerr") == 0)
    Prefs::SetInt("Hbannerr", 1);
}

void Hbanner::Awake() {
  // MainMenuIH::banners and banners2 put this back to 0.
  Prefs::SetInt("Hbanner", 1);
  Log::Info(gameObject().name());
}

void NativeAdsController::OnEnable() {
  if (InHouseBannerStandsIn()) {
    // OnDisable mirrors these steps: order 2 becomes -10, the child is hidden again and "PBFO"
    // returns to 0.
    if (Canvas* canvas = BanCanvas()) canvas->sortingOrder = 2;
    SetActive(ChildOf(Find("Ban(Clone)"), 0), true);
  }
  Prefs::SetInt("PBFO", 1);
  AddsCalling::Pannels_Banner();
  if (SceneManager::GetActiveScene().name() == "NativeAdScene") AddsCalling::Show_Ads();
}

void NativeAdsController::OnDisable() {
  if (InHouseBannerStandsIn()) {
    if (Canvas* canvas = BanCanvas()) canvas->sortingOrder = -10;
    SetActive(ChildOf(Find("Ban(Clone)"), 0), false);
  }
  Prefs::SetInt("PBFO", 0);
  if (AdmobScript::instance) AdmobScript::instance->NBHidee();
}

void NativeAdsController::NextScene() {
  SceneManager::LoadScene(2);
}

void disable_em::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  // Only the first enable hides the object; on a later SetActive(true) the guard is already set
  // and the object stays on.
  gameObject().SetActive(false);
}

// ---- rating prompt ----------------------------------------------------------------------------

bool PopupView::internet = true;

void PopupView::OnEnable() {
  if (Services* services = Services::Current()) {
    // Added on every enable, ahead of the guard below, because OnDisable removes it; behind the
    // guard, a re-enabled object would have no listener. The rating prompt is scheduled once, two
    // seconds after the first enable.
    listener_ = services->GetDialogs().Results.Add([](const OpenDialog& d, DialogResult r) {
      switch (r) {
        case DialogResult::Rated:
          return Log::Info("Rate Button pressed");
        case DialogResult::Remind:
          return Log::Info("Remind Button pressed");
        case DialogResult::Declined:
          return Log::Info("Declined Button pressed");
        case DialogResult::Yes:
          return Log::Info("Yes button pressed");
        case DialogResult::No:
          return Log::Info("No button pressed");
        case DialogResult::Ok:
          if (d.kind == DialogKind::Message) Log::Info("Ok button Clicked");
          return;
      }
    });
  }
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Invoke(&PopupView::Prompt, 2);
}

void PopupView::OnDisable() {
  if (Services* services = Services::Current(); services && listener_)
    services->GetDialogs().Results.Remove(listener_);
  listener_ = 0;
}

void PopupView::Prompt() {
  // Tested once, when the delay ends, with no second try if "POP" is not yet 1.
  // NutralBuild::SwitchOff stores 1 in "MGRU" and so turns the prompt off.
  if (Prefs::GetInt("POP") != 1 || Prefs::GetInt("MGRU") != 0) return;
  Services* services = Services::Current();
  if (!services) return;
  services->GetDialogs().ShowRateUs("Like this game?",
                                    "Please take a moment to rate it. Thanks for your support!",
                                    AddsCalling::StoreLink());
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("RUR");
}

void PopupView::Update() {
  Services* services = Services::Current();
  if (!services || !internet) return;
  if (services->GetDevice().Reachability() == NetworkReachability::NotReachable) {
    services->GetDialogs().ShowMessage("No Internet!", "Please connect to internet and try again.");
    // Without this the notice would open again every frame while offline. The flag is static, so
    // other PopupView objects keep quiet too.
    internet = false;
  }
}

// ---- re-engagement notification --------------------------------------------------------------

void TestNotifications::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Engine::Current().DontDestroyOnLoad(gameObject().transform().root().gameObject());
  Services* services = Services::Current();
  if (!services) return;
  services->GetNotifications().Initialize(true);
  // The text becomes empty when OpenedWith has no value to give.
  if (openText) openText->text = services->GetNotifications().OpenedWith().value_or("");
}

void TestNotifications::OnApplicationFocus(bool focused) {
  Services* services = Services::Current();
  if (!services) return;
  if (focused) {
    services->GetNotifications().Initialize(true);
    return;
  }
  // An empty list must leave here, as it has no entry to pick. With four messages the draw gives 0
  // to 3, and the delay of 180 * 60 seconds is three hours.
  if (messeges.empty()) return;
  index = Random::Range(0, int(messeges.size()));
  messege = messeges[size_t(index)];
  services->GetNotifications().Schedule({.title = AddIds::AppName(),
                                         .text = messege,
                                         .delaySeconds = 180 * 60.0,
                                         .customData = kOpenedData});
}

// ---- developer panels -------------------------------------------------------------------------

void ShowGameAds::Show_Ads() {
  AddsCalling::Show_Ads();
}
void ShowGameAds::Show_Rewarded_Ads() {
  AddsCalling::Show_Rewarded_Ads();
}
void ShowGameAds::Show_Amazon_Ads() {
  AddsCalling::Amazon_Show_Ads();
}
void ShowGameAds::Load_FB_Native_Scene() {
  LeaveForNativeScene();
}
void ShowIndieAds::Show_Banners() {
  AddsCalling::Pannels_Banner();
}
void ShowIndieAds::Show_AdC_Amazon() {
  AddsCalling::Amazon_Show_Ads();
}
void ShowIndieAds::Load_FB_Native_Scene() {
  LeaveForNativeScene();
}

void admobdemo::Show_Game_Ads() {
  if (SceneManager::GetActiveScene().name() != "Test") return;
  // Inside this class ShowGameAds and ShowIndieAds name its panel references, not the component
  // classes. The two methods show one panel and hide the other, skipping a null one.
  if (ShowGameAds) ShowGameAds->SetActive(true);
  if (ShowIndieAds) ShowIndieAds->SetActive(false);
}

void admobdemo::Show_Indie_Ads() {
  if (SceneManager::GetActiveScene().name() != "Test") return;
  if (ShowIndieAds) ShowIndieAds->SetActive(true);
  if (ShowGameAds) ShowGameAds->SetActive(false);
}

}  // namespace sd::game
