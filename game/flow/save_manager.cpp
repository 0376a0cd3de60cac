#include "game/flow/save_manager.h"

#include <algorithm>
#include <limits>

#include "game/flow/ui_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {
constexpr const char* kActivityKey = "Activity";
constexpr const char* kCashKey = "Cash";
}  // namespace

std::string MoneyText(int64_t amount) {
  return "$" + std::to_string(amount);
}

int32_t SaturatingAdd(int32_t a, int64_t b) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  // b may be a negated 32-bit minimum or a product; held first so the sum stays in 64 bits.
  return int32_t(std::clamp(int64_t(a) + std::clamp(b, 2 * lo, 2 * hi), lo, hi));
}

Ref<SaveManager> SaveManager::Instance;

void SaveManager::Awake() {
  if (!Instance) Instance = this;
}

int32_t SaveManager::Activity() const {
  return Prefs::GetInt(kActivityKey);
}

void SaveManager::Activity(int32_t value) {
  Prefs::SetInt(kActivityKey, value);
}

int32_t SaveManager::Cash() const {
  return Prefs::GetInt(kCashKey);
}

void SaveManager::Cash(int32_t value) {
  Prefs::SetInt(kCashKey, SaturatingAdd(Prefs::GetInt(kCashKey), value));
  UpdateCashText();
}

void SaveManager::Init() {
  UpdateCashText();
}

void SaveManager::AddCash(int32_t cash) {
  Cash(cash);
}

void SaveManager::deductCash(int32_t money) {
  Prefs::SetInt(kCashKey, SaturatingAdd(Prefs::GetInt(kCashKey), -int64_t(money)));
  UpdateCashText();
}

bool SaveManager::HaveCash(int32_t cost) {
  if (Cash() >= cost) return true;
  UIManager::Instance->Msg("Not Enough Cash", Color{1, 0, 0, 1}, true, {});
  return false;
}

void SaveManager::UpdateCashText() {
  for (const Ref<Text>& label : Cashtxt) {
    // An unassigned slot is skipped rather than ending the refresh for the labels after it.
    if (label) label->text = MoneyText(Cash());
  }
}

}  // namespace sd::game
