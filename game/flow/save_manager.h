#pragma once
// SaveManager: the gameplay scene's owner of the two progress values, the chapter to play
// ("Activity") and the player's money ("Cash"). It keeps no copy: every read and write goes to
// the persistent store, so a value is never stale after another component writes the key.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd {
class Text;
}

namespace sd::game {

// "$" and the amount in decimal, no grouping ("$250", "$-50").
std::string MoneyText(int64_t amount);
// a + b held inside the 32-bit range: a fortune near the limit stays a fortune, a debt stays a
// debt.
int32_t SaturatingAdd(int32_t a, int64_t b);

class SaveManager final : public Component {
 public:
  static Ref<SaveManager> Instance;

  std::vector<Ref<Text>> Cashtxt;

  // The stored "Activity" (0 when absent).
  int32_t Activity() const;
  void Activity(int32_t value);
  // The stored "Cash" (0 when absent). Assigning adds: Cash(100) raises the balance by 100.
  int32_t Cash() const;
  void Cash(int32_t value);

  void Init();
  void AddCash(int32_t cash);
  void deductCash(int32_t money);
  // True when the balance covers cost; otherwise the "Not Enough Cash" alert, and false.
  bool HaveCash(int32_t cost);

  void Awake();

 private:
  void UpdateCashText();
};

}  // namespace sd::game
