#pragma once
// The autoplay bot. It plays through the same input a player uses, never by calling game code:
// UI presses go through the UI event system, walking through the virtual axes.
//
// Play (--autoplay, the default of a headless run without a script): it reads the current
// objective and walks to its target along the navigation mesh, presses what a player would
// press to move the story on (the completion panel's Next, a dialogue's Continue, the context
// action button, a tap task's button, a quiz's answer and check, a puzzle's pieces), and never
// presses Skip.
// Skip (--autoplay-skip): the quick run; it presses Skip and Next through every chapter.
//
// Both log one line per chapter ("Autoplay: chapter 3 Breakfast started", "... completed in
// 41.2 s"); a chapter that makes no progress for two minutes of game time is reported stuck as
// an error and ends the run. Runs as a system, before the input is read each frame.

#include <memory>

#include "platform/core/core.h"

namespace sd::app {

enum class AutoplayMode { Play, Skip };

class Autoplay final : public System {
 public:
  // `chapters` > 0: the run ends once that many chapters are completed (one chapter's test).
  explicit Autoplay(AutoplayMode mode, int chapters = 0);
  ~Autoplay() override;
  void OnInput() override;
  // True once the day is over, the chapters asked for are played, or the bot is stuck.
  bool finished() const;
  bool dayOver() const;
  bool stuck() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd::app
