#pragma once
// The in-house (cross-promotion) adverts and the main menu's advert bootstrap.
//
// MainMenuIH, in "MainMenu": each time the menu is entered it creates the advert controller
// ("Admob"), the in-house banner ("Ban") and, outside family builds, the in-house advert set
// ("Inhouse_Ads") and the big picture ("Big"); leaving the menu offers the app-open advert and
// requests the top banner afresh. The other components arrange and hide in-house objects by the
// stored advert flags; partners are found by name ("Ban(Clone)", "2", "IH_Complete") at the
// moment of use, and a missing one makes the step do nothing.
// CrossPromotion builds the promotion items (pictures and store links of the build settings)
// that the in-house adverts show.

#include <cstdint>
#include <string>

#include "platform/core/core.h"

namespace sd {
class ScrollRect;
}

namespace sd::game {

class MainMenuIH final : public Component {
 public:
  void OnEnable();
  void OnDisable();
  static void banners();
  static void banners2();

 private:
  bool enabledOnce_ = false;
};

class DOYU final : public Component {
 public:
  static Ref<DOYU> instance;
  void OnEnable();
  void Update();

 private:
  bool enabledOnce_ = false;
};

class DOYU1 final : public Component {
 public:
  void OnEnable();

 private:
  bool enabledOnce_ = false;
};

class ScrollViewAdd final : public Component {
 public:
  bool AdLoaded = false;
  void Update();
};

class LevelsAdsHandler final : public Component {
 public:
  Ref<ScrollRect> m_ScrollRect;
  Ref<ScrollViewAdd> m_ScrollViewAdd;
  int32_t c = 0;

  void Awake();
  void Start();

 private:
  Routine WaitForItem();
};

class LevelAdSet final : public Component {
 public:
  void OnEnable();

 private:
  bool enabledOnce_ = false;
};

class disapleit final : public Component {
 public:
  void OnEnable();

 private:
  void Dismiss();
  bool enabledOnce_ = false;
};

class NutralBuild final : public Component {
 public:
  // The developer's explicit switch to the neutral build (a button in "Test"). Switching the
  // object off or unloading its scene does nothing.
  void SwitchOff();
};

class GoAwayAtEscapeKey final : public Component {
 public:
  void Update();
};

class BigImageController final : public Component {
 public:
  int32_t mine = 0;
  Ref<SceneObject> inhouse;
  void OnEnable();
};

// Creates one promotion item (from the build settings' list) as the first child of its object,
// named as the in-house adverts expect for its kind: "single" ("1 image AppItem(Clone)"),
// "big" ("Big Image AppItem"), "list" ("Scroll View AppItem(Clone)") or "poster"
// ("ScrollView Poster AppItem(Clone)"). Pressing it opens its store link in the browser. No
// entry at `item`, nothing is created.
class CrossPromotion final : public Component {
 public:
  std::string kind = "single";
  int32_t item = 0;
  void Start();
  static const char* ItemName(const std::string& kind);
};

}  // namespace sd::game
