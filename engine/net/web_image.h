// Pictures that arrive as bytes (PNG or JPEG banners): decoded into the engine's RGBA texture.
// Only those two formats are built into the decoder, and the gate reads a picture's header
// before any pixel is decoded, so bytes from the network never make the decoder allocate more
// than a sane picture needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/texture.h"

namespace engine::net {

// Banners are a few hundred pixels a side; a picture declaring more is refused unread.
inline constexpr int kMaxPictureSide = 2048;

// Why these bytes are not to be decoded, or empty when they may be: a PNG or JPEG by its
// signature whose header declares from 1 to kMaxPictureSide pixels a side.
std::string PictureRefusal(std::string_view bytes);
// Null when PictureRefusal refuses the bytes or they do not decode; *why (when given) then says
// which.
std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, std::string name, std::string* why = nullptr);
// A blank picture of the given size (transparent black), the stand-in for one still loading.
std::shared_ptr<Texture> BlankTexture(int width, int height, std::string name);

}  // namespace engine::net
