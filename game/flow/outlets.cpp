/*
 * Forwards the flow's reports and advert requests to the functions held in one shared Outlets: an
 * empty tracker slot throws, an empty advert slot is skipped, and an empty rating slot opens the
 * store page.
 */
#include "game/flow/outlets.h"

#include "platform/core/core.h"
#include "platform/services/services.h"
#include "platform/store/store.h"

namespace sd::game {

Outlets& FlowOutlets() {
  // Built on the first call, so it exists for whichever file plugs in first.
  static Outlets outlets;
  return outlets;
}

namespace outlets {

void GoogleAnalyticsLogScreen(const std::string& title) {
  const auto& fn = FlowOutlets().GoogleAnalyticsLogScreen;
  if (!fn) throw MissingReference("GoogleAnalytics has no registered instance");
  fn(title);
}

void FB_AnalyticsLogScreen(const std::string& str) {
  const auto& fn = FlowOutlets().FB_AnalyticsLogScreen;
  if (!fn) throw MissingReference("FB_Analytics has no registered instance");
  fn(str);
}

void Show_Ads() {
  if (const auto& fn = FlowOutlets().Show_Ads) fn();
}

void Show_Rewarded_Ads() {
  if (const auto& fn = FlowOutlets().Show_Rewarded_Ads) fn();
}

void Show_Rating() {
  // A plugged-in rating replaces everything below, the "RU" report included.
  if (const auto& fn = FlowOutlets().Show_Rating) return fn();
  // The app's own store page, in the store this build is for.
  Services* services = Services::Current();
  if (!services) return;
  const Settings& settings = services->GetSettings();
  // A stored "AmazonAds" of 1 picks the Amazon page with "?p="; otherwise the Play page with
  // "?id=" is used.
  const bool amazon = Prefs::GetInt("AmazonAds") == 1;
  const std::string address = amazon ? settings.links.amazonStoreUrl + "?p=" + settings.ids.Package
                                     : settings.links.playStoreUrl + "?id=" + settings.ids.Package;
  services->GetBrowser().Open(address);
  try {
    GoogleAnalyticsLogScreen("RU");
  } catch (const MissingReference&) {
    // Reported only when the tracker exists.
  }
}

}  // namespace outlets
}  // namespace sd::game
