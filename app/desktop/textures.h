#pragma once
// Pictures under content/assets as GL textures, loaded on first use and kept for the run. A
// picture that cannot be read is reported once and drawn as plain white (its tint still shows).

#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace sd::desktop {

struct TextureInfo {
  GLuint id = 0;
  int width = 1, height = 1;
};

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of an asset path; the white texture for "" or a picture that failed.
  const TextureInfo& Get(std::string_view assetPath);
  const TextureInfo& white();
  // A picture embedded in a model (PNG or JPEG bytes), decoded once per `key`.
  const TextureInfo& GetEncoded(const void* key, const unsigned char* bytes, size_t size);
  void Release();

 private:
  TextureInfo Load(const std::string& file);
  TextureInfo Decode(unsigned char* pixels, TextureInfo info);
  std::unordered_map<std::string, TextureInfo> byPath_;
  std::unordered_map<const void*, TextureInfo> embedded_;
  TextureInfo white_;
};

}  // namespace sd::desktop
