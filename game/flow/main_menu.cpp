/*
 * Runs the main menu's buttons: scene loads go through the shared LoadWithProgress routine, while
 * ratings, adverts and web pages leave through AddsCalling and the services' browser.
 */
#include "game/flow/main_menu.h"

#include "game/ads/ads.h"
#include "game/flow/menu_loading.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

std::string PrivacyAddress() {
  Services* services = Services::Current();
  return services ? services->GetSettings().links.privacyPolicyUrl : std::string();
}

}  // namespace

void MainMenu::Start() {
  // An earlier scene may have left the scale at 0, and the wait in SceneLoad counts game time, so
  // it would never end.
  sd::Time::SetTimeScale(1);
  GoogleAnalytic("MainMenu");
  if (PrivacyButton && PrivacyAddress().empty()) PrivacyButton->SetActive(false);
  if (QuitButton && Input::platform() != RuntimePlatform::Desktop) QuitButton->SetActive(false);
}

void MainMenu::SceneLoad(const std::string& scene) {
  if (Loading) Loading->SetActive(true);
  Adds();
  // The routine writes the load into this component's own member, which has to outlive it.
  StartRoutine(LoadWithProgress(scene, kWait, {Loading, LoadingSlider, LoadingText}, &operation));
}

void MainMenu::GoogleAnalytic(const std::string& Msg) {
  ReportScreen(Msg);
}

void MainMenu::RateUs() {
  AddsCalling::Show_Rating();
}

void MainMenu::MoreGames() {
  Services* services = Services::Current();
  if (!services) return;
  const std::string& address = services->GetSettings().ids.MoreGamesURL;
  if (!address.empty()) services->GetBrowser().Open(address);
}

void MainMenu::OpenPrivacy() {
  const std::string address = PrivacyAddress();
  if (address.empty()) return;  // the button is hidden; a script may still press it
  Services::Current()->GetBrowser().Open(address);
}

// A failing advert is logged and swallowed, so SceneLoad still reaches its routine.
void MainMenu::Adds() {
  try {
    AddsCalling::Show_Ads();
  } catch (...) {
    Log::Info("Ads Error");
  }
}

void MainMenu::Quit() {
  Engine::Current().Quit();
}

}  // namespace sd::game
