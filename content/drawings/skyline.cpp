// The menu's backdrop, also what the stand-in's rewarded video plays over.
#include <algorithm>
#include <cstdint>

#include "content/drawings/game_drawings.h"
#include "engine/uidraw/painter.h"
#include "engine/uidraw/sprites.h"

namespace content {
namespace {

using engine::ui::Color;
using engine::ui::Mix;
using engine::ui::Painter;
using engine::ui::Scaled;
using engine::ui::ScreenRect;
using engine::Vec2;

// A small deterministic sequence, so the skyline is the same every frame and every run.
struct Dice {
  std::uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

// The part of `a` inside `bounds` (empty when they do not meet), so blocks at the ends of the
// skyline stay inside its rectangle.
ScreenRect Clip(const ScreenRect& a, const ScreenRect& bounds) {
  const float x0 = std::max(a.x, bounds.x), x1 = std::min(a.x + a.width, bounds.x + bounds.width);
  return {x0, a.y, std::max(0.0f, x1 - x0), a.height};
}

// The menu's backdrop: an evening sky, a low sun, two rows of city blocks and a road.
void Skyline(Painter& p, const ScreenRect& r, Color tint) {
  const float h = r.height, w = r.width;
  const float a = tint.a;
  const float horizon = r.y + h * 0.86f;
  const Color skyTop = Scaled(tint, 0.7f);
  const Color glow = Mix(tint, {0.55f, 0.3f, 0.38f, a}, 0.6f);
  p.RoundRect({r.x, r.y, w, horizon - r.y}, 0, skyTop, glow);
  const Vec2 sun{r.x + w * 0.74f, horizon - h * 0.22f};
  const Color haze{1, 0.55f, 0.3f, 0.22f * a};
  p.RoundRect({sun.x - h * 0.24f, sun.y - h * 0.24f, h * 0.48f, h * 0.48f}, h * 0.24f, haze, haze,
              0, h * 0.22f);
  p.Circle(sun, h * 0.12f, {1, 0.72f, 0.38f, a}, 0);
  Dice dice{7};
  for (int k = 0; k < 40; ++k) {
    const Vec2 at{r.x + dice.Next() * w, r.y + dice.Next() * h * 0.45f};
    p.Circle(at, h * (0.0015f + dice.Next() * 0.002f), {1, 1, 1, (0.25f + 0.5f * dice.Next()) * a});
  }
  // Far blocks: pale silhouettes in the haze.
  const Color far = Mix(glow, {0.1f, 0.1f, 0.18f, a}, 0.55f);
  for (float x = r.x - h * 0.05f; x < r.x + w;) {
    const float bw = h * (0.06f + dice.Next() * 0.07f);
    const float bh = h * (0.16f + dice.Next() * 0.24f);
    p.RoundRect(Clip({x, horizon - bh, bw, bh}, r), 0, far);
    if (dice.Next() < 0.3f)
      p.RoundRect(Clip({x + bw * 0.45f, horizon - bh - h * 0.04f, h * 0.004f, h * 0.04f}, r), 0,
                  far);
    x += bw + h * 0.004f;
  }
  // Near blocks: dark, with lit windows.
  const Color nearTop{0.1f, 0.11f, 0.17f, a}, nearBottom{0.05f, 0.06f, 0.09f, a};
  const Color lit{0.99f, 0.8f, 0.42f, 0.85f * a};
  for (float x = r.x - h * 0.03f; x < r.x + w;) {
    const float bw = h * (0.08f + dice.Next() * 0.08f);
    const float bh = h * (0.08f + dice.Next() * 0.2f);
    const float top = horizon - bh;
    p.RoundRect(Clip({x, top, bw, bh}, r), h * 0.004f, nearTop, nearBottom);
    const float cell = h * 0.022f;
    const int cols = std::max(1, int((bw - cell) / cell / 1.6f));
    const float gap = (bw - float(cols) * cell * 0.6f) / float(cols + 1);
    for (float y = top + cell; y + cell < horizon - cell * 0.5f; y += cell * 1.4f)
      for (int c = 0; c < cols; ++c)
        if (dice.Next() < 0.28f)
          p.RoundRect(
              Clip({x + gap + float(c) * (cell * 0.6f + gap), y, cell * 0.6f, cell * 0.7f}, r), 0,
              lit);
    x += bw + h * (0.01f + dice.Next() * 0.02f);
  }
  // The road in front, with its centre line.
  const float road = h - (horizon - r.y);
  p.RoundRect({r.x, horizon, w, road}, 0, {0.11f, 0.12f, 0.15f, a}, {0.06f, 0.065f, 0.08f, a});
  p.RoundRect({r.x, horizon, w, h * 0.006f}, 0, {0.4f, 0.42f, 0.48f, a});
  const float dash = h * 0.08f, lane = horizon + road * 0.52f;
  for (float x = r.x + dash * 0.3f; x < r.x + w; x += dash * 2)
    p.RoundRect({x, lane, dash, h * 0.008f}, h * 0.004f, {0.98f, 0.74f, 0.18f, 0.9f * a});
}

}  // namespace

void AddSkyline(engine::ui::SpriteBook& sprites) {
  sprites.Add("skyline", [](Painter& p, const ScreenRect& rect, Color tint, float) {
    Skyline(p, rect, tint);
  });
}

}  // namespace content
