// Pictures are decoded by the desktop renderer only; the content check decodes each one once
// so that a picture that would not show is found before a player meets it.

#include <stb_image.h>

#include "platform/reflect/assets.h"
#include "platform/render/render.h"

namespace sd {

void RegisterPictureCheck() {
  Assets::SetValidator(".png", "picture", [](const std::string& file) -> std::string {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!pixels) return std::string("not a PNG picture (") + stbi_failure_reason() + ")";
    stbi_image_free(pixels);
    return {};
  });
}

}  // namespace sd
