#include "game/ads/adds_calling.h"

#include "game/ads/analytics.h"
#include "platform/services/services.h"
#include "platform/store/store.h"

namespace sd::game {

AddsCalling::Calls AddsCalling::calls;

void AddsCalling::Show_Ads() {
  ++calls.Show_Ads;
}

void AddsCalling::Show_Rewarded_Ads() {
  ++calls.Show_Rewarded_Ads;
}

void AddsCalling::iAP_Remove_Ads() {
  ++calls.iAP_Remove_Ads;
}

void AddsCalling::Show_Rating() {
  ++calls.Show_Rating;
  // The app's own store page, in the store this build is for.
  Services* services = Services::Current();
  if (!services) return;
  const Settings& settings = services->GetSettings();
  const bool amazon = Prefs::GetInt("AmazonAds") == 1;
  const std::string address = amazon ? settings.links.amazonStoreUrl + "?p=" + settings.ids.Package
                                     : settings.links.playStoreUrl + "?id=" + settings.ids.Package;
  services->GetBrowser().Open(address);
  if (GoogleAnalytics::instance) GoogleAnalytics::instance->LogScreen("RU");
}

}  // namespace sd::game
