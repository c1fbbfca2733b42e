// Pictures generated in code for the city: facades with rows of windows and road surfaces
// with their markings. The same style always gives the same picture.
#pragma once

#include <cstdint>

#include "engine/core/texture.h"
#include "engine/graphics/color.h"

namespace engine {

struct WindowTextureStyle {
  int columns = 4;          // windows across the picture
  int floors = 4;           // storeys up the picture
  int pixelsPerWindow = 16; // size of one window cell (wall round the glass included)
  Color wall = Hex(0xc9bfae);
  Color frame = Hex(0x8d8578);
  Color glass = Hex(0x2b3a4c);
  Color lit = Hex(0xffe2a0);
  float litFraction = 0.25f;  // share of windows with the light on
  std::uint32_t seed = 1;
};

// A facade tile: one texture repeat is `floors` storeys of `columns` windows.
Texture MakeWindowTexture(const WindowTextureStyle& style);

struct RoadTextureStyle {
  int lanes = 2;         // lanes across the road
  bool twoWay = true;    // the middle line is a solid double line in centreLine colour
  int width = 128;       // pixels across
  int length = 128;      // pixels along; one dash of each dashed line per repeat
  Color asphalt = Hex(0x3a3d42);
  Color line = Hex(0xeeeeea);
  Color centreLine = Hex(0xf0c23a);
  std::uint32_t seed = 1;
};

// A road tile: u runs across the road (left kerb 0, right kerb 1), v along it.
Texture MakeRoadTexture(const RoadTextureStyle& style);

}  // namespace engine
