#pragma once
// AddsCalling: the static entry points through which the game asks for adverts, removes them
// for good, opens store pages and asks for a rating. Each reads the stored advert flags afresh
// and then asks the advert controller (AdmobScript); without a controller nothing is shown,
// never an error. Event lists reach them through the AddsCalling component.

#include <cstdint>
#include <string>

#include "platform/core/core.h"

namespace sd::game {

class AddsCalling final : public Component {
 public:
  // How often each entry point was asked since launch, whether or not a controller answered
  // (for callers' tests that run without one).
  struct Calls {
    int32_t Show_Ads = 0, Show_Rewarded_Ads = 0, Show_Rating = 0, iAP_Remove_Ads = 0;
  };
  static Calls calls;

  // An interstitial at a fixed point of play; none once adverts are removed or in the Amazon
  // build.
  static void Show_Ads();
  // A rewarded video the player asked for; removing adverts keeps these.
  static void Show_Rewarded_Ads();
  static void Top_Banner();
  static void Pannels_Banner();
  // Removes adverts for good (no purchase step precedes it in this game).
  static void iAP_Remove_Ads();
  static void More_Games();
  // The app's own store page; reports "RU".
  static void Show_Rating();
  static void Open_PrivacyPolicy();
  static void Amazon_Show_Ads() {}

  // The app's store page in the store this build is for, the package encoded into its query.
  static std::string StoreLink();

  // The same entry points for event lists.
  void ShowAds() { Show_Ads(); }
  void ShowRewardedAds() { Show_Rewarded_Ads(); }
  void TopBanner() { Top_Banner(); }
  void PannelsBanner() { Pannels_Banner(); }
  void RemoveAds() { iAP_Remove_Ads(); }
  void MoreGames() { More_Games(); }
  void ShowRating() { Show_Rating(); }
  void OpenPrivacyPolicy() { Open_PrivacyPolicy(); }
  void AmazonShowAds() { Amazon_Show_Ads(); }
};

}  // namespace sd::game
