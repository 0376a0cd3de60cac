#include "game/ads/analytics.h"

namespace sd::game {

Ref<GoogleAnalytics> GoogleAnalytics::instance;
Ref<FB_Analytics> FB_Analytics::instance;

void GoogleAnalytics::Awake() {
  if (!instance) instance = this;
}

void GoogleAnalytics::LogScreen(const std::string& title) {
  screens.push_back(title);
}

void FB_Analytics::Awake() {
  if (!instance) instance = this;
}

void FB_Analytics::LogScreen(const std::string& str) {
  screens.push_back(str);
}

}  // namespace sd::game
