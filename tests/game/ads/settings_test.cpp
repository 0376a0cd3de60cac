/*
 * Checks what the launch object writes into the stored flags from its switches, that a repeated
 * launch scene adds no second reminder, and how the settings asset is found. AddsYaml builds the
 * launch scene for a set of switches, and loading it runs the launch. Flags stored beforehand play
 * the part of an earlier run, so they are written before the load and read after it.
 */
#include "tests/game/ads/ads_world.h"

namespace sd::game::test {
namespace {

using AdvertSettingsTest = AdsTest;

std::string AddsYaml(bool smart, bool top, bool family, bool amazon) {
  // Spells the switches as YAML booleans, since a bool cannot be joined to a string as a word.
  auto b = [](bool v) { return v ? "true" : "false"; };
  return std::string("objects: [{name: Settings, components: [{type: Adds, SmartBanner: ") +
         b(smart) + ", TopBanner: " + b(top) + ", IsFamily: " + b(family) +
         ", IsAmazon: " + b(amazon) + "}]}]";
}

// The flags a launch writes from the switches and what the store held before.
TEST_F(AdvertSettingsTest, LaunchWritesTheAdvertFlags) {
  struct Case {
    const char* name;
    bool smart, top, family, amazon;
    // What an earlier run left in the store; the next line holds what must be there after the
    // launch.
    int adspurBefore, bannerBefore, familyBefore;
    int banner, disapleit, isFamily, amazonAds;
  };
  // SmartBanner gives banner 1, TopBanner 2 and neither 0, and disapleit is 1 whenever the
  // resulting banner is not 0. In the fourth row adspur is 1, so the stored 2 stays although the
  // switch asks for 1.
  const Case cases[] = {
      {"smart banner", true, false, false, false, 0, 0, 0, 1, 1, 0, 0},
      {"sized banner", false, true, false, false, 0, 0, 0, 2, 1, 0, 0},
      {"no banner", false, false, false, false, 0, 2, 0, 0, 0, 0, 0},
      {"removed adverts keep their banner", true, false, false, false, 1, 2, 0, 2, 1, 0, 0},
      {"Amazon overrides family", false, false, true, true, 0, 0, 0, 0, 0, 0, 1},
      {"a neutral switch lasts one launch", false, false, false, false, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::SetInt("adspur", c.adspurBefore);
    Prefs::SetInt("banner", c.bannerBefore);
    Prefs::SetInt("IsFamily", c.familyBefore);
    Prefs::SetInt("AppIsOpen", 1);  // a run killed inside the after-show window
    Prefs::SetInt("PBFO", 1);       // ... or with a panel open
    Load(AddsYaml(c.smart, c.top, c.family, c.amazon));
    EXPECT_EQ(Prefs::GetInt("banner"), c.banner);
    EXPECT_EQ(Prefs::GetInt("disapleit"), c.disapleit);
    EXPECT_EQ(Prefs::GetInt("IsFamily"), c.isFamily);
    EXPECT_EQ(Prefs::GetInt("AmazonAds"), c.amazonAds);
    EXPECT_EQ(Prefs::GetInt("Show_Ads"), 1);
    EXPECT_EQ(Prefs::GetInt("AppIsOpen"), 0);
    EXPECT_EQ(Prefs::GetInt("PBFO"), 0);
  }
}

// The launch object lives on; a second one (its scene loaded again) makes no second reminder.
TEST_F(AdvertSettingsTest, OneReminderObjectHoweverOftenTheLaunchSceneLoads) {
  Load(AddsYaml(true, false, false, false));
  world().AddScene("Again", AddsYaml(true, false, false, false));
  world().engine().LoadScene("Again");
  world().Step(2);
  int reminders = 0;
  world().engine().ForEachLiveObject(
      [&](SceneObject& o) { reminders += o.name() == "Notification(Clone)"; });
  EXPECT_EQ(reminders, 1);
  // Both launch objects are alive, so the single reminder is not due to the second one being
  // removed.
  EXPECT_EQ(world().engine().FindObjectsOfType<Adds>().size(), 2u);
  EXPECT_TRUE(services().GetDevice().KeepScreenAwake());
}

TEST_F(AdvertSettingsTest, TheSettingsAssetLoadsOnceOrIsEmpty) {
  Load("objects: []");
  EXPECT_EQ(AddData::Instance(), nullptr) << "no template";
  world().AddTemplate("AddsDataSetting",
                      "name: AddsDataSetting\ncomponents: [{type: AddData, AddsPrefab: Admob}]\n");
  Load("objects: []");
  world().AddTemplate("AddsDataSetting",
                      "name: AddsDataSetting\ncomponents: [{type: AddData, AddsPrefab: Admob}]\n");
  AddData* data = AddData::Instance();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AddsPrefab.name, "Admob");
  // The same pointer again: the asset is kept after the first lookup and not built anew.
  EXPECT_EQ(AddData::Instance(), data);
}

}  // namespace
}  // namespace sd::game::test
