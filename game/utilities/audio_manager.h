#pragma once
// AudioManager: the one source that plays the game's short effects (a chapter won, a button
// click, a pop-up), called from buttons and event lists. A request while an effect is still
// playing restarts that effect rather than cutting it off with another. ButtonClickSound gives
// every button of its scene the click: those of the scene once its objects exist (Start), and
// any made later (a list's rows, an instantiated panel) in the frame they appear (Update).

#include <cstdint>
#include <unordered_map>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/ui/selectable.h"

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
  void Update();

 private:
  void WireNewButtons();
  // By address, with a reference that tells a button destroyed since from one now in its place.
  std::unordered_map<const Button*, Ref<Button>> wired_;
};

}  // namespace sd::game
