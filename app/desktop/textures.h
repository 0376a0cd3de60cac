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
  void Release();

 private:
  TextureInfo Load(const std::string& file);
  std::unordered_map<std::string, TextureInfo> byPath_;
  TextureInfo white_;
};

}  // namespace sd::desktop
