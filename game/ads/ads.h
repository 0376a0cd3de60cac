#pragma once
// game/ads: the advert and analytics entry points of the game. AddsCalling's static entry
// points are where every advert request and the rating prompt leave the game; the trackers
// GoogleAnalytics and FB_Analytics receive every screen report through their `instance`.
//
// Depends on: platform store and services (adverts, analytics, browser) only: it is the first
// game folder, so every other folder may call it.
// In the frame: entry points run inside whatever callback calls them; nothing here waits.

#include "game/ads/adds_calling.h"
#include "game/ads/analytics.h"
#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterAdsTypes(reflect::Registry& registry);

}  // namespace sd::game
