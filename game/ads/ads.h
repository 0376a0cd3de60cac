#pragma once
// game/ads: adverts and analytics. AddsCalling's static entry points are where every advert
// request, store link and the rating prompt leave the game; the controller AdmobScript owns the
// advertising SDK's adverts; the trackers GoogleAnalytics and FB_Analytics receive every screen
// report through their `instance`; Adds writes the launch-time advert flags; the in-house
// components stand in for missing network adverts.
//
// Depends on: platform store, services (adverts, analytics, web requests, notifications,
// dialogs, browser, device) and ui only: it is the first game folder, so every other folder may
// call it.
// In the frame: entry points run inside whatever callback calls them; nothing here waits. SDK
// events and finished web requests arrive at the start of a frame.

#include "game/ads/adds.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "game/ads/analytics.h"
#include "game/ads/inhouse.h"
#include "game/ads/placements.h"
#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterAdsTypes(reflect::Registry& registry);

}  // namespace sd::game
