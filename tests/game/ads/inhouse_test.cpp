/*
 * Checks the game's own promotions: what the main menu creates under the stored flags, when the
 * in-house banner is on, and how promotion items enter lists and pictures. Scenes are small YAML
 * texts, and objects made from templates are recognised by the "(Clone)" added to their names.
 * Prefs are written before a scene loads, because the components read them as they start. Frames
 * are then stepped so that layout, detaching and delayed steps take effect before the hierarchy is
 * inspected.
 */
#include "tests/game/ads/ads_world.h"

namespace sd::game::test {
namespace {

using InHouseTest = AdsTest;

constexpr const char* kMenu = "objects: [{name: Adverts, components: [{type: MainMenuIH}]}]";

// Adds the result of each name comparison, 0 or 1, over the live objects. A plain Find would
// return one match and hide a duplicate, which is what the callers look for.
int Count(Engine& engine, std::string_view name) {
  int n = 0;
  engine.ForEachLiveObject([&](SceneObject& o) { n += o.name() == name; }, true);
  return n;
}

// What entering the main menu creates, by the stored flags.
TEST_F(InHouseTest, TheBootstrapCreatesByTheFlags) {
  struct Case {
    const char* name;
    int family, adspur, amazon;
    bool inhouse, big, adc;
  };
  // The family flag drops both the in-house adverts and the big picture, adspur drops the big
  // picture alone, and the Amazon flag adds AdC without taking anything away. The controller and
  // the banner object are created in every row.
  const Case cases[] = {
      {"default", 0, 0, 0, true, true, false},
      {"family build", 1, 0, 0, false, false, false},
      {"adverts removed", 0, 1, 0, true, false, false},
      {"Amazon build", 0, 0, 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::SetInt("IsFamily", c.family);
    Prefs::SetInt("adspur", c.adspur);
    Prefs::SetInt("AmazonAds", c.amazon);
    Load(kMenu, "MainMenu");
    Engine& e = world().engine();
    EXPECT_EQ(Count(e, "Admob(Clone)"), 1);
    EXPECT_EQ(Count(e, "Ban(Clone)"), 1);
    EXPECT_EQ(Count(e, "Inhouse_Ads(Clone)"), c.inhouse ? 1 : 0);
    EXPECT_EQ(Count(e, "Big(Clone)"), c.big ? 1 : 0);
    EXPECT_EQ(Count(e, "AdC(Clone)"), c.adc ? 1 : 0);
    if (c.inhouse) {
      EXPECT_TRUE(e.Find("Inhouse_Ads(Clone)/2/Panel"));
    }
  }
}

// Back to the main menu: the persistent objects are not doubled, and with no network banner
// the in-house banner is on while the menu shows and off once it is left.
TEST_F(InHouseTest, ASecondVisitDoublesNothing) {
  Prefs::SetInt("banner", 0);
  Load(kMenu, "MainMenu");
  // Both scenes are registered before the first change of scene. The second menu has its own name
  // but the same content, so its bootstrap runs again beside the objects that persisted.
  world().AddScene("Modes", "objects: []");
  world().AddScene("MainMenu2", kMenu);
  world().Step(30);
  Engine& e = world().engine();
  EXPECT_NE(e.Find("Ban(Clone)/Wide"), nullptr);
  e.LoadScene("Modes");
  world().Step(2);
  EXPECT_EQ(Prefs::GetInt("POP"), 1);
  EXPECT_EQ(e.Find("Ban(Clone)/Wide"), nullptr);
  EXPECT_EQ(Covering(), int(ads::FullScreenKind::AppOpen)) << "offered on leaving the menu";
  // The app-open advert still covers the game, so it is closed before the return to the menu.
  CloseAdvert();
  e.LoadScene("MainMenu2");
  world().Step(2);
  EXPECT_EQ(Count(e, "Admob(Clone)"), 1);
  EXPECT_EQ(Count(e, "Ban(Clone)"), 1);
  EXPECT_EQ(Count(e, "Notification(Clone)"), 0) << "only the launch object makes one";
  EXPECT_NE(e.Find("Ban(Clone)/Wide"), nullptr);
}

TEST_F(InHouseTest, TheBannerLayoutSettlesOnTheFirstFrame) {
  struct Case {
    int banner;
    const char* kept;
    float height;
  };
  // Setting 0 keeps the wide layout, squeezed to 0.45 of its height, and setting 2 keeps the
  // standard one at full height. The layout not chosen is removed, hence the single child.
  for (const Case c : {Case{0, "Wide", 0.45f}, Case{2, "Standard", 1}}) {
    SCOPED_TRACE(c.banner);
    Prefs::SetInt("banner", c.banner);
    Load("objects: []");
    SceneObject* ban = world().engine().Instantiate("Ban");
    world().Step(2);
    ASSERT_EQ(ban->childCount(), 1u);
    EXPECT_EQ(ban->child(0).name(), c.kept);
    EXPECT_FLOAT_EQ(ban->child(0).transform().localScale().y, c.height);
    EXPECT_EQ(Prefs::GetInt("update"), 1);
  }
}

// The neutral build acts on its explicit switch only: unloading its scene changes nothing.
TEST_F(InHouseTest, TheNeutralBuildSwitchesOnlyWhenAsked) {
  Prefs::SetInt("banner", 1);
  Load(kMenu, "MainMenu");
  world().engine().CreateObject("Neutral").AddComponent<NutralBuild>();
  world().AddScene("Modes", "objects: []");
  // Loading another scene unloads the menu and the neutral object with it, so its teardown runs
  // here without the switch.
  world().engine().LoadScene("Modes");
  world().Step(2);
  EXPECT_EQ(Prefs::GetInt("MGRU"), 0);
  EXPECT_EQ(Prefs::GetInt("banner"), 1);

  // A new object is needed, since the first one went with its scene.
  world().engine().CreateObject("Neutral").AddComponent<NutralBuild>().SwitchOff();
  world().Step();
  EXPECT_EQ(Prefs::GetInt("IsFamily"), 1);
  EXPECT_EQ(Prefs::GetInt("MGRU"), 1);
  EXPECT_EQ(Prefs::GetInt("banner"), 0);
  EXPECT_EQ(world().engine().Find("Ban(Clone)"), nullptr);
}

// A list entry stays out of its list until its promotion item arrives, then takes its place.
TEST_F(InHouseTest, AListEntryWaitsForItsItem) {
  Load(R"(objects:
  - name: List
    components: [{type: RectTransform}, {type: ScrollRect, content: {ref: List/Content}}]
    children:
      - name: Content
        components: [{type: RectTransform}]
        children:
          - {name: Level 1, components: [{type: RectTransform}]}
          - name: Promo
            components: [{type: RectTransform}, {type: LevelsAdsHandler}]
            children:
              - {name: Slot, components: [{type: RectTransform}, {type: ScrollViewAdd}]}
          - {name: Level 2, components: [{type: RectTransform}]}
)");
  world().Step(3);
  SceneObject& content = world().Get("List/Content");
  // Three children were declared; two are left because the promotion entry has detached itself.
  EXPECT_EQ(content.childCount(), 2u);
  // Looked up by its bare name, as it no longer sits under List/Content.
  SceneObject* promo = world().engine().Find("Promo");
  ASSERT_NE(promo, nullptr);
  SceneObject& slot = promo->child(0);
  // Plays the part of the arriving item: the slot recognises a child of this name, and the entry
  // may then return.
  world().engine().CreateObject("Scroll View AppItem(Clone)", &slot);
  world().Step(3);
  ASSERT_EQ(content.childCount(), 3u);
  // Index 1 is its declared place, between the two levels; appending it would give index 2.
  EXPECT_EQ(content.child(1).name(), "Promo");
}

// With an empty promotion list the item never comes and the entry stays detached.
TEST_F(InHouseTest, WithoutPromotionsNoItemIsMade) {
  settings.adverts.promotions.clear();
  Load("objects: [{name: Slot, components: [{type: CrossPromotion, kind: list}]}]");
  world().Step();
  EXPECT_EQ(world().Get("Slot").childCount(), 0u);
  settings.adverts.promotions = {{"pictures/ads/icon_farm.png", "https://example.com/app"}};
  Load("objects: [{name: Slot, components: [{type: CrossPromotion, kind: list}]}]");
  // The same scene with one promotion does make the item, which shows that the empty list caused
  // the missing child above.
  world().Step();
  ASSERT_EQ(world().Get("Slot").childCount(), 1u);
  EXPECT_EQ(world().Get("Slot").child(0).name(), "Scroll View AppItem(Clone)");
}

// Missing partners make the steps that name them do nothing.
TEST_F(InHouseTest, MissingPartnersAreSkipped) {
  Load(R"(objects:
  - {name: Big, components: [{type: BigImageController}]}
  - name: Deep
    children: [{name: Panel, components: [{type: disapleit}]}]
  - {name: Go, components: [{type: GoAwayAtEscapeKey}, {type: DOYU1}, {type: HideBanner}]}
)");
  // 70 frames are more than a second, so that delayed steps run as well and not just those at the
  // start.
  world().Step(70);
  EXPECT_TRUE(world().log().Errors().empty()) << Errors();
}

TEST_F(InHouseTest, TheCompletionPictureComesOnOneEnablingInThree) {
  Load(R"(objects:
  - name: IH_Complete
    children: [{name: A}, {name: Inhouse, active: false}, {name: C}, {name: Picture, active: false}]
  - {name: Trigger, active: false, components: [{type: BigImageController}]}
)");
  SceneObject& trigger = world().Get("Trigger");
  int tries = 0;
  // Enabling acts at once, so no frames are needed between tries. At a chance of one in three, the
  // 49 misses in a row that fail the test have odds of about two in a billion.
  while (!world().Get("IH_Complete/Inhouse").activeSelf() && tries < 50) {
    trigger.SetActive(true);
    trigger.SetActive(false);
    ++tries;
  }
  ASSERT_LT(tries, 50);
  EXPECT_TRUE(world().Get("IH_Complete/Picture").activeSelf());
  trigger.SetActive(true);
  // The value 1 is the one that shows the picture; once the picture is on, the draw no longer
  // decides.
  EXPECT_EQ(trigger.GetComponent<BigImageController>().mine, 1) << "once on, at every enabling";
}

}  // namespace
}  // namespace sd::game::test
