/*
 * Makes the audio components known to the reflection registry and defines how a clip field is read
 * and printed. Reading turns an asset path into a shared clip through the asset cache, and an
 * empty path into no clip.
 */
#include "platform/audio/audio.h"

namespace sd::reflect {

bool Codec<AudioClipRef>::Read(const Value& v, AudioClipRef& out, Context& c) {
  std::string path;
  if (!detail::ReadAsset(v, path, c)) return false;
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  AudioClipRef clip = Assets::Load<AudioClip>(path);
  if (!clip) {
    c.Problem(v.mark, "audio clip '" + path + "' could not be read");
    return false;
  }
  // While only checking, the clip is still loaded above so that a bad path gets reported, but the
  // field keeps its value.
  if (!c.checking()) out = std::move(clip);
  return true;
}

std::string Codec<AudioClipRef>::Print(const AudioClipRef& v, const Registry&) {
  if (!v) return "none";
  // A clip that has no asset path is printed by its name instead.
  return QuoteJson(v->assetPath().empty() ? v->name() : v->assetPath());
}

}  // namespace sd::reflect

namespace sd {

void RegisterAudioTypes(reflect::Registry& r) {
  r.Enum<AudioGroup>("AudioGroup",
                     {{"Effects", AudioGroup::Effects}, {"Music", AudioGroup::Music}});
  r.Component<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("mute", &AudioSource::mute)
      .field("group", &AudioSource::group)
      .operation("Play", &AudioSource::Play)
      .operation("Stop", &AudioSource::Stop)
      .operation("Pause", &AudioSource::Pause)
      .operation("UnPause", &AudioSource::UnPause);
  r.Component<AudioListener>("AudioListener");
}

}  // namespace sd
