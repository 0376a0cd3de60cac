/*
 * Wires buttons to a click effect and restarts the one source for a request; wiring runs from
 * Start and again in Update, so wired_ must keep a button from gaining a second listener.
 */
#include "game/utilities/audio_manager.h"

#include "platform/ui/ui.h"

namespace sd::game {

void AudioManager::Play(const AudioClipRef& clip) {
  if (!aud_Source) {
    Log::Error("{}: AudioManager.aud_Source is not set", gameObject().path());
    return;
  }
  if (!aud_Source->isPlaying()) aud_Source->clip = clip;
  aud_Source->Play();
}

void ButtonClickSound::Start() {
  if (!audioManager) {
    Log::Error("{}: ButtonClickSound.audioManager is not set", gameObject().path());
    return;
  }
  WireNewButtons();
}

void ButtonClickSound::Update() {
  if (audioManager) WireNewButtons();
}

void ButtonClickSound::WireNewButtons() {
  for (Button* button : Engine::Current().FindObjectsOfType<Button>(true)) {
    // A new address yields an empty reference here, which cannot match the button and so leads to
    // wiring.
    Ref<Button>& known = wired_[button];
    if (known.get() == button) continue;
    known = button;
    // Holds the manager rather than this component, and checks it at click time.
    button->onClick.AddListener([manager = audioManager] {
      if (manager) manager->buttonClick();
    });
    ++buttons;
  }
}

}  // namespace sd::game
