/*
 * Turns the game's advert, store and rating calls into requests to the controller or pages opened
 * in the browser. The two stored flags gate different things: "adspur" stops interstitials and
 * both banners but leaves rewarded videos, while "AmazonAds" stops interstitials and rewarded
 * videos but leaves banners. Removing adverts writes "adspur", so it takes effect at the next
 * request.
 */
#include "game/ads/adds_calling.h"

#include "game/ads/adds.h"
#include "game/ads/admob_script.h"
#include "game/ads/analytics.h"
#include "platform/services/services.h"
#include "platform/store/store.h"

namespace sd::game {

AddsCalling::Calls AddsCalling::calls;

void AddsCalling::Show_Ads() {
  ++calls.Show_Ads;
  if (Prefs::GetInt("adspur") != 0 || Prefs::GetInt("AmazonAds") != 0) return;
  if (AdmobScript::instance) AdmobScript::instance->showInterstitial();
}

void AddsCalling::Show_Rewarded_Ads() {
  ++calls.Show_Rewarded_Ads;
  if (Prefs::GetInt("AmazonAds") != 0) return;
  if (AdmobScript::instance) AdmobScript::instance->ShowRewardBasedVideo();
}

void AddsCalling::Top_Banner() {
  if (Prefs::GetInt("adspur") != 0) return;
  if (AdmobScript::instance) AdmobScript::instance->RequestBanner();
}

void AddsCalling::Pannels_Banner() {
  if (Prefs::GetInt("adspur") != 0) return;
  if (AdmobScript::instance) AdmobScript::instance->RequestPanelBanner();
}

void AddsCalling::iAP_Remove_Ads() {
  ++calls.iAP_Remove_Ads;
  // The removal is kept even without a controller: it must not be lost with the banner.
  if (AdmobScript::instance) AdmobScript::instance->Hidee();
  // The controller reads this flag too: once it is nonzero, a resume no longer offers the app-open
  // advert.
  Prefs::SetInt("adspur", 1);
  Prefs::SetInt("adspurchased", 1);
  if (SceneObject* item = Find("1 image AppItem(Clone)")) item->SetActive(false);
}

namespace {

void OpenAddress(const std::string& address) {
  if (address.empty()) return;
  if (Services* services = Services::Current()) services->GetBrowser().Open(address);
}

}  // namespace

std::string AddsCalling::StoreLink() {
  const Settings& settings = BuildSettings();
  Services* services = Services::Current();
  // The package reported by the running device wins; the build setting stands in when there are no
  // services.
  const std::string package =
      FormEncode(services ? services->GetDevice().Package() : settings.ids.Package);
  return Prefs::GetInt("AmazonAds") == 1 ? settings.links.amazonStoreUrl + "?p=" + package
                                         : settings.links.playStoreUrl + "?id=" + package;
}

void AddsCalling::More_Games() {
  // Going through Show_Rating means this path also counts in calls.Show_Rating and reports "RU".
  if (Prefs::GetInt("AmazonAds") != 0) return Show_Rating();
  OpenAddress(AddIds::MoreGamesURL());
}

void AddsCalling::Show_Rating() {
  ++calls.Show_Rating;
  OpenAddress(StoreLink());
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("RU");
}

void AddsCalling::Open_PrivacyPolicy() {
  OpenAddress(BuildSettings().links.privacyPolicyUrl);
}

}  // namespace sd::game
