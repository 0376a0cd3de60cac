#include "game/ads/ads.h"

namespace sd::game {

void RegisterAdsTypes(reflect::Registry& registry) {
  registry.Component<AddsCalling>("AddsCalling")
      .operation("Show_Ads", &AddsCalling::ShowAds)
      .operation("Show_Rewarded_Ads", &AddsCalling::ShowRewardedAds)
      .operation("Show_Rating", &AddsCalling::ShowRating)
      .operation("iAP_Remove_Ads", &AddsCalling::RemoveAds);
  registry.Component<GoogleAnalytics>("GoogleAnalytics")
      .state("screens", &GoogleAnalytics::screens)
      .operation("LogScreen", &GoogleAnalytics::LogScreen);
  registry.Component<FB_Analytics>("FB_Analytics")
      .state("screens", &FB_Analytics::screens)
      .operation("LogScreen", &FB_Analytics::LogScreen);
}

}  // namespace sd::game
