#include "engine/graphics/procedural_textures.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A well-mixed hash, so neighbouring cells do not look related.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

float Unit(std::uint32_t h) { return float(h & 0xffffff) / float(0x1000000); }

class Canvas {
 public:
  Canvas(Texture& t, int w, int h) : t_(t) {
    t_.width = w;
    t_.height = h;
    t_.rgba.assign(std::size_t(w) * std::size_t(h) * 4, 255);
  }
  void Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= t_.width || y >= t_.height) return;
    std::uint8_t* p = &t_.rgba[(std::size_t(y) * std::size_t(t_.width) + std::size_t(x)) * 4];
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
  }
  void Fill(int x0, int y0, int x1, int y1, Color c) {  // [x0, x1) x [y0, y1)
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, c);
  }

 private:
  Texture& t_;
};

Color Shade(Color c, float by) { return Color(Vec3(c) * by, c.a); }

}  // namespace

Texture MakeWindowTexture(const WindowTextureStyle& style) {
  const int columns = std::max(style.columns, 1), floors = std::max(style.floors, 1);
  const int cell = std::clamp(style.pixelsPerWindow, 4, 256);
  Texture t;
  t.name = "windows";
  Canvas canvas(t, columns * cell, floors * cell);
  canvas.Fill(0, 0, t.width, t.height, style.wall);
  // Window opening: a margin of wall round it, a frame line, then glass; a little lighter at
  // the top of the glass reads as sky reflected.
  const int margin = std::max(cell / 5, 1), frame = std::max(cell / 16, 1);
  for (int f = 0; f < floors; ++f)
    for (int c = 0; c < columns; ++c) {
      const int x0 = c * cell + margin, x1 = (c + 1) * cell - margin;
      const int y0 = f * cell + margin, y1 = (f + 1) * cell - margin / 2;
      const bool lit = Unit(Hash(std::uint32_t(c), std::uint32_t(f), style.seed)) < style.litFraction;
      canvas.Fill(x0 - frame, y0 - frame, x1 + frame, y1 + frame, style.frame);
      const Color glass = lit ? style.lit : style.glass;
      for (int y = y0; y < y1; ++y) {
        const float rise = 1.0f - float(y - y0) / float(std::max(y1 - y0, 1));
        const Color row = lit ? glass : Shade(glass, 1.0f + 0.35f * rise);
        canvas.Fill(x0, y, x1, y + 1, row);
      }
      // A mullion splits wide windows.
      if (cell >= 12) canvas.Fill((x0 + x1) / 2, y0, (x0 + x1) / 2 + frame, y1, style.frame);
    }
  return t;
}

Texture MakeRoadTexture(const RoadTextureStyle& style) {
  const int w = std::clamp(style.width, 16, 2048), h = std::clamp(style.length, 8, 2048);
  const int lanes = std::max(style.lanes, 1);
  Texture t;
  t.name = "road";
  Canvas canvas(t, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float grain = 0.92f + 0.16f * Unit(Hash(std::uint32_t(x), std::uint32_t(y), style.seed));
      canvas.Set(x, y, Shade(style.asphalt, grain));
    }
  const int lineWidth = std::max(w / 64, 1);
  const int edge = std::max(w / 32, 1);
  // Edge lines, solid, a little in from the kerbs.
  canvas.Fill(edge, 0, edge + lineWidth, h, style.line);
  canvas.Fill(w - edge - lineWidth, 0, w - edge, h, style.line);
  // Lane boundaries: dashed, half the repeat painted; the middle of a two-way road doubled.
  for (int i = 1; i < lanes; ++i) {
    const int x = i * w / lanes;
    if (style.twoWay && lanes % 2 == 0 && i == lanes / 2) {
      canvas.Fill(x - lineWidth * 2, 0, x - lineWidth, h, style.centreLine);
      canvas.Fill(x + lineWidth, 0, x + lineWidth * 2, h, style.centreLine);
    } else {
      const int half = lineWidth / 2;
      canvas.Fill(x - half, h / 4, x - half + lineWidth, h / 4 + h / 2, style.line);
    }
  }
  return t;
}

}  // namespace engine
