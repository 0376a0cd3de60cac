/*
 * Turns picture files and pictures embedded in models into GL textures, decoding them to RGBA on
 * the CPU first. A lookup loads on the first request and stores the outcome, failures included, so
 * a bad picture is not tried again until Release. An entry with id 0 marks such a failure, and the
 * caller gets the shared white texture instead. Uploads and Release need the GL context current.
 */
#include "app/desktop/textures.h"

#include <stb_image.h>

#include "platform/core/log.h"
#ifdef SD_DESKTOP_HAS_RENDER
#include "platform/render/render.h"
#endif

namespace sd::desktop {
namespace {

GLuint Upload(const unsigned char* rgba, int width, int height) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The minifying filter reads mipmaps; without them the texture would be incomplete and not
  // sample properly.
  glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

}  // namespace

TextureCache::~TextureCache() {
  // The GL context may be gone by now; Release() runs while it is current.
}

const TextureInfo& TextureCache::white() {
  if (!white_.id) {
    const unsigned char pixel[4] = {255, 255, 255, 255};
    white_.id = Upload(pixel, 1, 1);
  }
  return white_;
}

const TextureInfo& TextureCache::Get(std::string_view assetPath) {
  if (assetPath.empty()) return white();
  auto it = byPath_.find(std::string(assetPath));
  if (it == byPath_.end()) {
#ifdef SD_DESKTOP_HAS_RENDER
    const std::string file = Assets::FilePath(assetPath);
#else
    const std::string file(assetPath);
#endif
    // Growing the map does not move its elements, so references returned earlier stay valid until
    // Release.
    it = byPath_.emplace(std::string(assetPath), Load(file)).first;
  }
  return it->second.id ? it->second : white();
}

TextureInfo TextureCache::Load(const std::string& file) {
  TextureInfo info;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &info.width, &info.height, &channels, 4);
  if (!pixels) {
    Log::Error("desktop: cannot read the picture {}: {}", file, stbi_failure_reason());
    info.id = 0;
    return info;
  }
  // Pictures are stored top row first; GL wants the bottom row first, so that v = 0 is the
  // bottom of the picture.
  const size_t row = size_t(info.width) * 4;
  // Swaps rows from both ends inward: at height 5, rows 0 and 4, then 1 and 3, change places and
  // row 2 stays.
  for (int y = 0; y < info.height / 2; ++y) {
    unsigned char* a = pixels + size_t(y) * row;
    unsigned char* b = pixels + size_t(info.height - 1 - y) * row;
    for (size_t i = 0; i < row; ++i) std::swap(a[i], b[i]);
  }
  return Decode(pixels, info);
}

// Takes ownership of pixels stb_image has already decoded and frees them once GL has its copy.
TextureInfo TextureCache::Decode(unsigned char* pixels, TextureInfo info) {
  info.id = Upload(pixels, info.width, info.height);
  stbi_image_free(pixels);
  return info;
}

const TextureInfo& TextureCache::GetEncoded(const void* key, const unsigned char* bytes,
                                            size_t size) {
  // The key is compared by address alone and the bytes are read only on its first request, so a
  // key must stand for the same picture until Release.
  auto it = embedded_.find(key);
  if (it == embedded_.end()) {
    TextureInfo info;
    int channels = 0;
    // glTF pictures are top row first with v = 0 at the top, so they go up as they are.
    unsigned char* pixels =
        size > 0 && size < (size_t(1) << 30)
            ? stbi_load_from_memory(bytes, int(size), &info.width, &info.height, &channels, 4)
            : nullptr;
    if (!pixels) {
      Log::Error("desktop: cannot decode a model's picture: {}",
                 pixels ? "" : stbi_failure_reason());
      info.id = 0;
    } else {
      info = Decode(pixels, info);
    }
    it = embedded_.emplace(key, info).first;
  }
  return it->second.id ? it->second : white();
}

void TextureCache::Release() {
  for (auto& [path, info] : byPath_)
    if (info.id) glDeleteTextures(1, &info.id);
  byPath_.clear();
  for (auto& [key, info] : embedded_)
    if (info.id) glDeleteTextures(1, &info.id);
  embedded_.clear();
  if (white_.id) glDeleteTextures(1, &white_.id);
  // With the id back at 0, white() uploads a new pixel when next asked.
  white_ = {};
}

}  // namespace sd::desktop
