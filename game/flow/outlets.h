#pragma once
// Where the flow's screen reports and advert requests leave the flow. The analytics trackers
// and the advert entry points belong to the advert code, which plugs them in here at start-up;
// the flow calls them under the names they have there. Tests plug in fakes.
//
// With nothing plugged in, a screen report throws MissingReference, as a call through an
// unregistered tracker instance does (GameManager::GoogleAnalytic turns that into
// "Analytic Error"), and an advert request does nothing. Show_Rating falls back to opening the
// store page itself.

#include <functional>
#include <string>

namespace sd::game {

struct Outlets {
  // GoogleAnalytics: instance->LogScreen(title)
  std::function<void(const std::string& title)> GoogleAnalyticsLogScreen;
  // FB_Analytics: instance->LogScreen(str)
  std::function<void(const std::string& str)> FB_AnalyticsLogScreen;
  // AddsCalling entry points.
  std::function<void()> Show_Ads;
  std::function<void()> Show_Rewarded_Ads;
  std::function<void()> Show_Rating;
};

// The outlets in use; assign a member to plug it in, or reset them all with `= {}`.
Outlets& FlowOutlets();

namespace outlets {
void GoogleAnalyticsLogScreen(const std::string& title);
void FB_AnalyticsLogScreen(const std::string& str);
void Show_Ads();
void Show_Rewarded_Ads();
void Show_Rating();
}  // namespace outlets

}  // namespace sd::game
