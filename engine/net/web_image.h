// Pictures that arrive as bytes (PNG or JPEG banners): decoded into the engine's RGBA texture.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/texture.h"

namespace engine::net {

// Null when the bytes are not a picture stb_image can read, or it has no pixels.
std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, std::string name);
// A blank picture of the given size (transparent black), the stand-in for one still loading.
std::shared_ptr<Texture> BlankTexture(int width, int height, std::string name);

}  // namespace engine::net
