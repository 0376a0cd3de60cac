/*
 * Draws the adverts and dialogs of the services over the game with Dear ImGui and passes button
 * presses back to them. DrawServiceOverlays runs once a frame: banners first, then a full-screen
 * advert, and a dialog only if no advert is showing. Nothing is stored here; each helper asks its
 * service what is open and draws that. The result tells the caller whether something covers the
 * whole screen, which banners do not.
 */
#include "app/desktop/overlays.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/services/services.h"

namespace sd::desktop {

namespace {

// The switch has no default, so a compiler can warn about a kind left out; the last return serves
// values outside the enum.
const char* KindName(ads::FullScreenKind kind) {
  switch (kind) {
    case ads::FullScreenKind::Interstitial:
      return "Interstitial advert";
    case ads::FullScreenKind::Rewarded:
      return "Rewarded advert";
    case ads::FullScreenKind::RewardedInterstitial:
      return "Rewarded interstitial advert";
    case ads::FullScreenKind::AppOpen:
      return "App-open advert";
  }
  return "Advert";
}

constexpr ImGuiWindowFlags kPanel =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;

void Banners(ads::MobileAds& ads, int width, int height) {
  // The background list lies behind the ImGui windows and takes no input, so banners are pictures
  // that cannot be pressed.
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  for (const ads::BannerInfo& b : ads.VisibleBanners()) {
    // A smart banner spans the window at a fixed height of 50; others use their own size unscaled.
    const float w = b.size.smart ? float(width) : float(b.size.width);
    const float h = b.size.smart ? 50.f : float(b.size.height);
    // Starts at top centre, and each case changes only the coordinate that differs. A 320 x 50
    // banner at the bottom of a 1280 x 720 window lands at x = 480, y = 670.
    float x = (float(width) - w) * 0.5f, y = 0;
    switch (b.position) {
      case ads::AdPosition::Top:
        break;
      case ads::AdPosition::Bottom:
        y = float(height) - h;
        break;
      case ads::AdPosition::TopLeft:
        x = 0;
        break;
      case ads::AdPosition::TopRight:
        x = float(width) - w;
        break;
      case ads::AdPosition::BottomLeft:
        x = 0, y = float(height) - h;
        break;
      case ads::AdPosition::BottomRight:
        x = float(width) - w, y = float(height) - h;
        break;
      case ads::AdPosition::Center:
        y = (float(height) - h) * 0.5f;
        break;
    }
    list->AddRectFilled({x, y}, {x + w, y + h}, IM_COL32(250, 250, 250, 255));
    list->AddRect({x, y}, {x + w, y + h}, IM_COL32(60, 120, 200, 255), 0, 0, 2);
    list->AddText({x + 8, y + (h - ImGui::GetFontSize()) * 0.5f}, IM_COL32(40, 40, 40, 255),
                  "Test advert");
  }
}

bool FullScreenAdvert(ads::MobileAds& ads, int width, int height) {
  const auto shown = ads.FullScreenAd();
  if (!shown) return false;
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({float(width), float(height)});
  ImGui::SetNextWindowBgAlpha(0.96f);
  ImGui::Begin("##advert", nullptr, kPanel);
  ImGui::SetCursorPos({float(width) - 110, 16});
  // The rest of the panel is still drawn after a press and the function returns true, so the
  // screen counts as covered for that frame too.
  if (ImGui::Button("Close", {94, 36})) ads.CloseFullScreenAd();
  const std::string title = KindName(shown->kind);
  const ImVec2 size = ImGui::CalcTextSize(title.c_str());
  ImGui::SetCursorPos({(float(width) - size.x) * 0.5f, float(height) * 0.45f});
  ImGui::TextUnformatted(title.c_str());
  const ImVec2 unit = ImGui::CalcTextSize(shown->unitId.c_str());
  ImGui::SetCursorPosX((float(width) - unit.x) * 0.5f);
  ImGui::TextDisabled("%s", shown->unitId.c_str());
  ImGui::End();
  return true;
}

bool Dialog(Dialogs& dialogs, int width, int height) {
  const OpenDialog* open = dialogs.Current();
  if (!open) return false;
  // Everything behind the dialog is dimmed and takes no presses.
  ImGui::GetBackgroundDrawList()->AddRectFilled({0, 0}, {float(width), float(height)},
                                                IM_COL32(0, 0, 0, 110));
  // Leaves at least 20 pixels on each side: a 400 pixel window gives 360. The height of 0 below
  // lets ImGui fit the text, and the 0.5 pivot keeps the box centred whatever height results.
  const float w = std::min(460.f, float(width) - 40);
  ImGui::SetNextWindowPos({float(width) * 0.5f, float(height) * 0.5f}, ImGuiCond_Always,
                          {0.5f, 0.5f});
  ImGui::SetNextWindowSize({w, 0});
  // ImGui takes a window's identity from "###" onward, so the id keeps two dialogs with the same
  // title apart.
  const std::string title = (open->title.empty() ? std::string("Message") : open->title) +
                            "###dialog" + std::to_string(open->id);
  ImGui::Begin(title.c_str(), nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextWrapped("%s", open->message.c_str());
  ImGui::Spacing();
  // Draws one button and reports its result when pressed. SameLine keeps the next button in the
  // row, and the NewLine after the switch ends it.
  auto choice = [&](const char* label, DialogResult result) {
    if (ImGui::Button(label)) dialogs.Answer(result);
    ImGui::SameLine();
  };
  switch (open->kind) {
    case DialogKind::RateUs:
      choice("Rate now", DialogResult::Rated);
      choice("Later", DialogResult::Remind);
      choice("No, thanks", DialogResult::Declined);
      break;
    case DialogKind::Message:
      choice("OK", DialogResult::Ok);
      break;
    case DialogKind::YesNo:
      choice("Yes", DialogResult::Yes);
      choice("No", DialogResult::No);
      break;
  }
  ImGui::NewLine();
  ImGui::End();
  return true;
}

}  // namespace

bool DrawServiceOverlays(Services& services, int width, int height) {
  Banners(services.GetAds(), width, height);
  bool covered = FullScreenAdvert(services.GetAds(), width, height);
  // An open dialog waits undrawn behind a full-screen advert and appears once that is closed.
  if (!covered) covered = Dialog(services.GetDialogs(), width, height);
  return covered;
}

}  // namespace sd::desktop
