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
  // Whoever changes rgba of a texture that may have been drawn already adds one, so the
  // renderer uploads it again; a picture that never changes keeps 0 and is uploaded once.
  std::uint64_t version = 0;
};

}  // namespace engine
