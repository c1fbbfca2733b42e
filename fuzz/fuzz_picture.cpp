// A banner picture as it arrives: the gate reads its header, and what passes is decoded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/net/web_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (auto texture = engine::net::DecodeTexture(bytes, "fuzz", &why))
    if (texture->rgba.size() != std::size_t(texture->width) * std::size_t(texture->height) * 4) __builtin_trap();
  return 0;
}
