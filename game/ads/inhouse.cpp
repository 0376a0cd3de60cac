/*
 * Creates the in-house advert objects when the menu is entered, arranges them and hides them
 * again. MainMenuIH starts the flow; other components then pass decisions on through stored flags,
 * such as "update", which DOYU::OnEnable clears and DOYU::Update sets once it has run. For list
 * adverts, CrossPromotion::Start adds an item as first child, ScrollViewAdd::Update notices it
 * there, and LevelsAdsHandler then moves its own object into the list. The enabledOnce_ guards
 * make set-up run once per component, however often its object is re-enabled.
 */
#include "game/ads/inhouse.h"

#include "game/ads/adds.h"
#include "game/ads/adds_calling.h"
#include "game/ads/admob_script.h"
#include "platform/core/random.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// Gives null for a null parent or an index past the end, so nested calls stop at the first missing
// level and SetActive ignores the result.
SceneObject* ChildOf(SceneObject* o, size_t i) {
  return o && i < o->childCount() ? &o->child(i) : nullptr;
}

void SetActive(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

bool InFirstScene() {
  return SceneManager::GetActiveScene().buildIndex() == 0;
}

void Create(const char* name) {
  Engine& engine = Engine::Current();
  if (engine.TemplateExists(name)) engine.Instantiate(name);
}

void SetSorting(SceneObject* o, int order) {
  if (!o) return;
  if (Canvas* canvas = o->FindComponent<Canvas>()) canvas->sortingOrder = order;
}

}  // namespace

// ---- MainMenuIH -------------------------------------------------------------------------------

void MainMenuIH::banners() {
  if (Prefs::GetInt("adspur") != 0) return;
  if (AdmobScript::instance) AdmobScript::instance->Hidee();
  AddsCalling::Top_Banner();
  Prefs::SetInt("Hbanner", 0);
}

void MainMenuIH::banners2() {
  // Both flags are stored before the family check, so a family build gets them too. "POP" at 1 is
  // what PopupView::Prompt and InHouseBannerStandsIn require.
  Prefs::SetInt("POP", 1);
  Prefs::SetInt("Hbanner", 0);
  if (Prefs::GetInt("IsFamily") != 0) return;
  SceneObject* two = Find("2");
  for (size_t i = 0; i < 3; ++i) SetActive(ChildOf(two, i), false);
  SetActive(ChildOf(ChildOf(ChildOf(Find("Big(Clone)"), 0), 0), 0), true);
}

void MainMenuIH::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Engine& engine = Engine::Current();
  if (InFirstScene())
    if (Canvas* canvas = engine.FindObjectOfType<Canvas>()) canvas->sortingOrder = 5;
  if (Prefs::GetInt("IsFamily") == 0) {
    if (Prefs::GetInt("adspur") == 0) Create("Big");
    Create("Inhouse_Ads");
    SceneObject* two = Find("2");
    SetActive(ChildOf(two, 0), false);
    SetActive(ChildOf(two, 1), false);
    SetActive(ChildOf(two, 2), true);
  }
  // Later copies of these remove themselves, so each visit may ask again.
  Create("Admob");
  Create("Ban");
  if (Prefs::GetInt("banner") == 0) SetActive(ChildOf(Find("Ban(Clone)"), 0), true);
  if (Prefs::GetInt("AmazonAds") == 1) Create("AdC");
}

void MainMenuIH::OnDisable() {
  if (!enabledOnce_) return;
  // Leaving the menu replaces its scene; an object destroyed while its scene is still the
  // active one is the app shutting down (or the menu itself going), not the player leaving.
  if (gameObject().beingDestroyed() && &gameObject().scene() == &SceneManager::GetActiveScene())
    return;
  // The in-house pictures are hidden before the app-open advert is asked for, and the top banner
  // is renewed last.
  banners2();
  if (Prefs::GetInt("adspur") == 0) {
    Prefs::SetInt("AppIsOpen", 0);
    if (AdmobScript::instance) AdmobScript::instance->ShowAOAd();
  }
  banners();
  if (Prefs::GetInt("banner") == 0) SetActive(ChildOf(Find("Ban(Clone)"), 0), false);
}

// ---- DOYU, DOYU1 ------------------------------------------------------------------------------

Ref<DOYU> DOYU::instance;

void DOYU::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Engine& engine = Engine::Current();
  const bool ban = gameObject().name() == "Ban(Clone)";
  if (ban) {
    // A second banner object leaves here, before its root is made persistent and before "update"
    // is cleared, so the first banner stays and is not arranged again.
    if (instance && instance.get() != this) {
      engine.Destroy(&gameObject());
      return;
    }
    instance = this;
  }
  engine.DontDestroyOnLoad(gameObject().transform().root().gameObject());
  if (InFirstScene()) SetSorting(Find("Canvas"), 5);
  if (ban) Prefs::SetInt("update", 0);
}

void DOYU::Update() {
  if (Prefs::GetInt("update") != 0) return;
  SceneObject* ban = Find("Ban(Clone)");
  if (Prefs::GetInt("banner") != 2) {
    // Any "banner" value but 2 keeps the first picture, scaled to 0.45 in height on a phone and
    // 0.75 elsewhere.
    if (SceneObject* second = ChildOf(ban, 1)) Destroy(second);
    if (SceneObject* first = ChildOf(ban, 0)) {
      const bool phone =
          DeviceTypeChecker::GetDeviceType() == DeviceTypeChecker::ENUM_Device_Type::Phone;
      first->transform().SetLocalScale({2.3f, phone ? 0.45f : 0.75f, 1});
    }
  } else if (SceneObject* first = ChildOf(ban, 0)) {
    // The standard-size picture remains; it moves up to first child so the banner steps that
    // name child 0 reach it.
    Destroy(first);
    // Index 1 names the second picture here as long as the destroyed first child still holds its
    // slot.
    if (SceneObject* second = ChildOf(ban, 1)) second->transform().SetAsFirstSibling();
  }
  Prefs::SetInt("update", 1);
}

void DOYU1::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (Prefs::GetInt("IsFamily") == 1) Destroy(&gameObject());
  const std::string& name = gameObject().name();
  if (name == "1" || name == "ScrollView icon" || name == "ScrollView Poster")
    SetActive(ChildOf(&gameObject(), 2), true);
  if (Prefs::GetInt("adspur") == 1) Destroy(&gameObject());
}

// ---- list entries -----------------------------------------------------------------------------

void ScrollViewAdd::Update() {
  // Child 0 is where CrossPromotion::Start puts its item, and the two names match the "list" and
  // "poster" kinds of ItemName. The answer is renewed every frame, so it falls back to false when
  // the item goes.
  SceneObject* first = ChildOf(&gameObject(), 0);
  if (first && (first->name() == "Scroll View AppItem(Clone)" ||
                first->name() == "ScrollView Poster AppItem(Clone)")) {
    first->SetActive(true);
    AdLoaded = true;
  } else {
    AdLoaded = false;
  }
}

void LevelsAdsHandler::Awake() {
  Prefs::SetInt("IHBR", 0);
  Create("AdLoad");
  // The scroll view and the sibling index must be read before SetParent(nullptr) detaches the
  // object, since both depend on its place in the hierarchy. A third child stores c = 2 and later
  // asks for index 2.
  m_ScrollRect = gameObject().FindComponentInParent<ScrollRect>(true);
  m_ScrollViewAdd = gameObject().FindComponentInChildren<ScrollViewAdd>(true);
  c = int32_t(transform().GetSiblingIndex());
  transform().SetParent(nullptr, true);
}

void LevelsAdsHandler::Start() {
  StartRoutine(WaitForItem());
}

Routine LevelsAdsHandler::WaitForItem() {
  while (!m_ScrollViewAdd || !m_ScrollViewAdd->AdLoaded) co_await NextFrame{};
  // Without a list to join, the object stays detached. Otherwise the index is set after the
  // parent, because it counts among the new siblings, and the scale last, replacing whatever the
  // move left.
  if (!m_ScrollRect || !m_ScrollRect->content) co_return;
  transform().SetParent(&m_ScrollRect->content->transform(), true);
  transform().SetSiblingIndex(size_t(c));
  transform().SetLocalScale({1, 1, 1});
}

void LevelAdSet::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (RectTransform* rect = FindComponent<RectTransform>()) {
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
  }
}

// ---- one-time panel dismissal, neutral build, second banner picture --------------------------

void disapleit::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  // A missing banner ends the attempt without storing the flag, so another component can still do
  // it later. Otherwise the banner drops to order -10 for one second, until Dismiss sets it to 2.
  if (Prefs::GetInt("disapleit") != 0 || !Find("Ban(Clone)")) return;
  SetSorting(Find("Ban(Clone)"), -10);
  Prefs::SetInt("disapleit", 1);
  Invoke(&disapleit::Dismiss, 1);
}

void disapleit::Dismiss() {
  SetSorting(Find("Ban(Clone)"), 2);
  // Starts at the parent and climbs twice more, so the third ancestor is switched off; with fewer
  // ancestors nothing is.
  SceneObject* o = gameObject().parent();
  for (int up = 1; o && up < 3; ++up) o = o->parent();
  if (o) o->SetActive(false);
}

void NutralBuild::SwitchOff() {
  Prefs::SetInt("IsFamily", 1);
  Prefs::SetInt("MGRU", 1);
  Prefs::SetInt("banner", 0);
  for (const char* name : {"Big(Clone)", "Ban(Clone)", "Inhouse_Ads(Clone)"})
    if (SceneObject* o = Find(name)) Destroy(o);
  if (AdmobScript::instance) AdmobScript::instance->Hidee();
  gameObject().SetActive(false);
}

void GoAwayAtEscapeKey::Update() {
  // "refresh" becomes 1 in the first update, so the child is not shown again until something
  // stores 0.
  if (Prefs::GetInt("banner") == 0 && Prefs::GetInt("refresh") == 0)
    SetActive(ChildOf(Find("Ban(Clone)"), 1), true);
  Prefs::SetInt("refresh", 1);
  if (gameObject().name() == "Big Image AppItem") gameObject().SetActive(false);
}

void BigImageController::OnEnable() {
  SceneObject* complete = Find("IH_Complete");
  inhouse = ChildOf(complete, 1);
  // Draws 0, 1 or 2, and 1 shows the in-house picture: one chance in three. A picture that is
  // already active forces 1, so child 3 is shown with it.
  mine = Random::Range(0, 3);
  if (inhouse && inhouse->activeSelf()) mine = 1;
  if (mine != 1 || !inhouse) return;
  SetActive(ChildOf(complete, 3), true);
  inhouse->SetActive(true);
}

// ---- promotion items --------------------------------------------------------------------------

const char* CrossPromotion::ItemName(const std::string& kind) {
  if (kind == "big") return "Big Image AppItem";
  if (kind == "list") return "Scroll View AppItem(Clone)";
  if (kind == "poster") return "ScrollView Poster AppItem(Clone)";
  return "1 image AppItem(Clone)";
}

void CrossPromotion::Start() {
  const auto& promotions = BuildSettings().adverts.promotions;
  if (item < 0 || size_t(item) >= promotions.size()) return;
  const PromotionItem& promotion = promotions[size_t(item)];
  SceneObject& o = Engine::Current().CreateObject(ItemName(kind), &gameObject());
  // First place matters because ScrollViewAdd::Update looks at child 0 alone. Anchors from 0 to 1
  // with a zero sizeDelta then stretch the item over its parent.
  o.transform().SetAsFirstSibling();
  auto& rect = o.AddComponent<RectTransform>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {0, 0};
  o.AddComponent<Image>().sprite.path = promotion.picture;
  // The listener holds its own copy of the link and looks up the services at the moment of the
  // press.
  o.AddComponent<Button>().onClick.AddListener([link = promotion.link] {
    if (Services* services = Services::Current()) services->GetBrowser().Open(link);
  });
}

}  // namespace sd::game
