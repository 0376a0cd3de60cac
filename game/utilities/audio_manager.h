#pragma once
// AudioManager: the one source that plays the game's short effects (a chapter won, a button
// click, a pop-up), called from buttons and event lists. A request while an effect is still
// playing restarts that effect rather than cutting it off with another. ButtonClickSound gives
// every button of its scene the click, once the scene's objects exist (Start).

#include <cstdint>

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

class ButtonClickSound final : public Component {
 public:
  Ref<AudioManager> audioManager;
  int32_t buttons = 0;  // buttons that click

  void Start();
};

}  // namespace sd::game
