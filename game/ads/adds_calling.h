#pragma once
// AddsCalling: the static entry points through which the game asks for adverts, removes them
// for good, and asks for a rating. Event lists reach them through the AddsCalling component;
// code calls the statics. Each entry point consults the stored advert flags and the advert
// controller; a missing controller means no advert, never an error.

#include <cstdint>

#include "platform/core/core.h"

namespace sd::game {

class AddsCalling final : public Component {
 public:
  // How often each entry point was asked since launch (the inspector shows it; tests read it).
  struct Calls {
    int32_t Show_Ads = 0, Show_Rewarded_Ads = 0, Show_Rating = 0, iAP_Remove_Ads = 0;
  };
  static Calls calls;

  // An interstitial at a fixed point of play (chapter start and completion, pause).
  static void Show_Ads();
  // A rewarded video the player asked for (double coins, hints).
  static void Show_Rewarded_Ads();
  // The rating prompt, or the store page when the prompt is not available.
  static void Show_Rating();
  // The purchase that removes adverts for good.
  static void iAP_Remove_Ads();

  // The same entry points for event lists.
  void ShowAds() { Show_Ads(); }
  void ShowRewardedAds() { Show_Rewarded_Ads(); }
  void ShowRating() { Show_Rating(); }
  void RemoveAds() { iAP_Remove_Ads(); }
};

}  // namespace sd::game
