#pragma once
// tinygltf as this engine builds it: no image decoding (the desktop decodes embedded pictures
// itself, headless runs never need them), no picture writing, and JSON from nlohmann. Include
// this rather than tiny_gltf.h so every user agrees on the switches.

#ifndef TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE
#endif
#ifndef TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#endif
#ifndef TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#endif
#include <tiny_gltf.h>
