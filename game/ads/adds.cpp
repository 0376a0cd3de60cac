#include "game/ads/adds.h"

#include "platform/store/store.h"

namespace sd::game {

const Settings& BuildSettings() {
  static const Settings defaults;
  Services* services = Services::Current();
  return services ? services->GetSettings() : defaults;
}

void Adds::Awake() {
  WriteFlags();
}

void Adds::WriteFlags() const {
  if (Prefs::GetInt("adspur") == 0) Prefs::SetInt("banner", SmartBanner ? 1 : TopBanner ? 2 : 0);
  Prefs::SetInt("Hbanner", 0);
  Prefs::SetInt("2ads", 0);
  Prefs::SetInt("refresh", 0);
  Prefs::SetInt("disapleit", Prefs::GetInt("banner") != 0 ? 1 : 0);
  Prefs::SetInt("IsFamily", IsFamily ? 1 : 0);
  if (IsAmazon) {
    Prefs::SetInt("AmazonAds", 1);
    Prefs::SetInt("IsFamily", 0);
  } else {
    Prefs::SetInt("AmazonAds", 0);
  }
  Prefs::SetInt("Show_Ads", 1);
  // Both describe the state of the last run's screen: a killed app never cleared them, and a
  // stale "AppIsOpen" would block the app-open advert and a stale "PBFO" would put the in-house
  // panel advert over a panel that is not open.
  Prefs::SetInt("AppIsOpen", 0);
  Prefs::SetInt("PBFO", 0);
}

void Adds::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Engine& engine = Engine::Current();
  engine.DontDestroyOnLoad(gameObject().transform().root().gameObject());
  if (Services* services = Services::Current()) services->GetDevice().SetKeepScreenAwake(true);
  // One reminder object per run: a later Adds (its scene loaded again) must not schedule a
  // second reminder.
  if (!Find("Notification(Clone)") && engine.TemplateExists("Notification")) {
    if (SceneObject* o = engine.Instantiate("Notification")) engine.DontDestroyOnLoad(*o);
  }
}

AddData* AddData::Instance() {
  static Ref<AddData> cached;
  Engine& engine = Engine::Current();
  if (cached) return cached.get();
  if (!engine.TemplateExists("AddsDataSetting")) return nullptr;
  SceneObject* o = engine.Instantiate("AddsDataSetting");
  if (!o) return nullptr;
  o->SetActive(false);  // a settings holder: nothing on it runs
  engine.DontDestroyOnLoad(*o);
  cached = o->FindComponent<AddData>();
  if (!cached) engine.Destroy(o);
  return cached.get();
}

Ref<BundleIdList> BundleIdList::instance;

}  // namespace sd::game
