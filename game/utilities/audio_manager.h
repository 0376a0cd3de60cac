#pragma once
// AudioManager: the one source that plays the game's short effects (a chapter won, a button
// click, a pop-up), called from buttons and event lists. A request while an effect is still
// playing restarts that effect rather than cutting it off with another.

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace sd::game {

class AudioManager final : public Component {
 public:
  Ref<AudioSource> aud_Source;
  AudioClipRef win;
  AudioClipRef buttonclick;
  AudioClipRef PopUp;

  void activityWin() { Play(win); }
  void buttonClick() { Play(buttonclick); }
  void EnableObject() { Play(PopUp); }

 private:
  void Play(const AudioClipRef& clip);
};

}  // namespace sd::game
