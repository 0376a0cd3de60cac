#pragma once
// The autoplay bot: plays the day through the same UI a player uses. Twice a second it presses
// the most forward-moving button it can see (the completion panel's "Next", then anything that
// skips or continues), answers native dialogs, and ends the run when the day is over.

#include <memory>

#include "platform/core/core.h"

namespace sd::app {

class Autoplay final : public System {
 public:
  Autoplay();
  ~Autoplay() override;
  void OnInput() override;
  // True once the last chapter of the day has been completed.
  bool finished() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd::app
