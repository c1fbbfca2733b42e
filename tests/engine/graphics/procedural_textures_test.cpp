/*
 * Generates window and road textures from style settings and samples their pixels to check size,
 * colours and layout. PixelAt turns stored bytes into colours, Near compares them with a style's
 * colour, and CountPixels applies both to a whole picture.
 */
#include "engine/graphics/procedural_textures.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

Color PixelAt(const Texture& t, int x, int y) {
  // Rows follow one another with four bytes a pixel: in a picture 48 wide, pixel (2, 1) starts at
  // (48 + 2) * 4 = 200. Coordinates are not checked, so they must lie inside the picture.
  const std::uint8_t* p = &t.rgba[(std::size_t(y) * std::size_t(t.width) + std::size_t(x)) * 4];
  return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

// The tolerance of 0.01 absorbs rounding to bytes, whose step is about 0.004. Alpha has to match
// as well.
bool Near(Color a, Color b) { return glm::all(glm::lessThan(glm::abs(a - b), Color(0.01f))); }

int CountPixels(const Texture& t, Color c) {
  int n = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) n += Near(PixelAt(t, x, y), c);
  return n;
}

TEST(WindowTexture, HasAWindowPerCellLitAsAsked) {
  WindowTextureStyle style;
  style.columns = 3;
  style.floors = 5;
  style.pixelsPerWindow = 16;
  style.litFraction = 0;
  const Texture dark = MakeWindowTexture(style);
  EXPECT_EQ(dark.width, 48);
  EXPECT_EQ(dark.height, 80);
  EXPECT_EQ(dark.rgba.size(), 48u * 80u * 4u);
  EXPECT_EQ(CountPixels(dark, style.lit), 0);
  style.litFraction = 1;
  const Texture lit = MakeWindowTexture(style);
  const int litPixels = CountPixels(lit, style.lit);
  // 3 * 5 cells give 15 windows, so this asks for more than 40 lit pixels per window on average,
  // out of 16 * 16 = 256.
  EXPECT_GT(litPixels, 15 * 40) << "every window shows some light";
  EXPECT_EQ(MakeWindowTexture(style).rgba, lit.rgba) << "the same style gives the same picture";
}

TEST(RoadTexture, PaintsEdgeLinesAndLaneMarkings) {
  RoadTextureStyle style;
  style.width = 128;
  style.length = 64;
  style.lanes = 2;
  const Texture twoWay = MakeRoadTexture(style);
  EXPECT_EQ(twoWay.width, 128);
  EXPECT_EQ(twoWay.height, 64);
  const int edge = 128 / 32;
  EXPECT_TRUE(Near(PixelAt(twoWay, edge, 10), style.line)) << "left edge line";
  EXPECT_TRUE(Near(PixelAt(twoWay, 127 - edge, 10), style.line)) << "right edge line";
  // The double line leaves a gap at the exact middle, so the sample is taken 3 pixels to the left
  // of it.
  EXPECT_TRUE(Near(PixelAt(twoWay, 64 - 3, 0), style.centreLine)) << "double centre line";
  EXPECT_FALSE(Near(PixelAt(twoWay, 64, 0), style.centreLine)) << "asphalt between the two";

  style.twoWay = false;
  const Texture oneWay = MakeRoadTexture(style);
  EXPECT_TRUE(Near(PixelAt(oneWay, 64, 32), style.line)) << "a dash in the middle of the tile";
  EXPECT_FALSE(Near(PixelAt(oneWay, 64, 2), style.line)) << "the gap between dashes";
}

}  // namespace
}  // namespace engine
