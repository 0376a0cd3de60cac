#pragma once
// A fixture for the advert and analytics components: a fresh store and data dir per test, the
// platform services on test settings (a quick advert network that always fills unless told),
// polled at the start of each frame, and small in-house templates named as the bootstrap
// expects.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/ads/ads.h"
#include "platform/core/screen.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/ads/outlets.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

inline constexpr const char* kBanTemplate = R"(name: Ban
components: [{type: RectTransform}, {type: Canvas, sortingOrder: -10}, {type: DOYU}]
children:
  - {name: Wide, active: false, children: [{name: Strip}]}
  - {name: Standard, active: false, children: [{name: Strip}]}
)";
inline constexpr const char* kInhouseTemplate = R"(name: Inhouse_Ads
children:
  - name: "2"
    children: [{name: A}, {name: B}, {name: Panel, active: false}]
)";
inline constexpr const char* kBigTemplate = R"(name: Big
children: [{name: F, children: [{name: H, children: [{name: Picture, active: false}]}]}]
)";

class AdsTest : public ::testing::Test {
 protected:
  AdsTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sd-ads-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    store_ = Store::Open(dir_);
    Prefs::Install(store_.get());
    Screen::Set(1920, 1080, 400);  // a 5.5-inch 16:9 phone
    PopupView::internet = true;
  }
  ~AdsTest() override {
    world_.reset();
    poller_.reset();
    services_.reset();
    Prefs::Install(nullptr);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Makes fresh services (on the same store and data dir: the advert network's clock starts
  // with the world's) and a world with the advert templates, then loads `yaml`.
  void Load(const std::string& yaml, std::string name = "Test") {
    world_.reset();
    poller_.reset();
    services_.reset();
    services_ = MakeServices(dir_, settings);
    world_ = std::make_unique<sd::test::TestWorld>(RegisterAllTypes);
    poller_ = std::make_unique<ServicesPoller>(*services_, world_->engine());
    world_->engine().AddSystem(poller_.get());
    world_->AddTemplate("Admob", "name: Admob\ncomponents: [{type: AdmobScript}]\n");
    world_->AddTemplate("Ban", kBanTemplate);
    world_->AddTemplate("Inhouse_Ads", kInhouseTemplate);
    world_->AddTemplate("Big", kBigTemplate);
    world_->AddTemplate("AdC", "name: AdC\n");
    world_->AddTemplate("Notification",
                        "name: Notification\ncomponents: [{type: TestNotifications, messeges: "
                        "[Come back]}]\n");
    ASSERT_TRUE(world_->LoadScene(yaml, std::move(name))) << Errors();
  }
  // A scene with only the advert controller, run until the SDK has answered its requests.
  void LoadController() {
    Load("objects: [{name: Admob, components: [{type: AdmobScript}]}]");
    world().Step(30);
  }

  sd::test::TestWorld& world() { return *world_; }
  Services& services() { return *services_; }
  ads::MobileAds& sdk() { return services_->GetAds(); }
  AdmobScript& controller() { return *AdmobScript::instance; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string Errors() {
    std::string s;
    for (auto& e : world_->log().Errors()) s += e + "\n";
    return s;
  }
  bool Active(std::string_view name) {
    SceneObject* o = world().engine().Find(name);
    return o != nullptr;
  }
  // The kind of the advert covering the screen, or -1.
  int Covering() {
    auto ad = sdk().FullScreenAd();
    return ad ? int(ad->kind) : -1;
  }
  void CloseAdvert() {
    if (sdk().IsFullScreenAdShowing()) sdk().CloseFullScreenAd();
    world().Step(2);
  }

  Settings settings = TestSettings();

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<sd::test::TestWorld> world_;
  std::unique_ptr<ServicesPoller> poller_;
};

}  // namespace sd::game::test
