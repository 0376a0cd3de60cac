#pragma once
// GoogleAnalytics and FB_Analytics: the two analytics back ends. Each claims its `instance`
// in Awake (first live copy); the game reports every screen through
// `GoogleAnalytics::instance->LogScreen(title)` and `FB_Analytics::instance->LogScreen(str)`.
// Without a tracker in the scene the instance is empty and the call throws MissingReference,
// which the callers turn into "Analytic Error".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

class GoogleAnalytics : public Component {
 public:
  static Ref<GoogleAnalytics> instance;
  // The screens reported through this tracker in this run, oldest first.
  std::vector<std::string> screens;

  void Awake();
  void LogScreen(const std::string& title);
};

class FB_Analytics final : public Component {
 public:
  static Ref<FB_Analytics> instance;
  std::vector<std::string> screens;

  void Awake();
  void LogScreen(const std::string& str);
};

}  // namespace sd::game
