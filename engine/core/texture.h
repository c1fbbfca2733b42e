// A CPU-side RGBA8 picture; the renderer uploads it when it draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

}  // namespace engine
