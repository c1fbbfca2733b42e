// Shared by the sprite drawings, the engine's and those the game adds: a drawing box inside a
// sprite's rectangle in which shapes are placed in units of the box height, y up, so a drawing
// keeps its proportions in any rectangle.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "engine/ui/layout.h"
#include "engine/uidraw/painter.h"

namespace engine::ui::sprite {

struct Box {
  float x = 0, y = 0, h = 1;  // top-left corner and height in screen pixels

  Vec2 P(float u, float v) const { return {x + u * h, y + (1 - v) * h}; }
  float L(float d) const { return d * h; }
  ScreenRect R(float u0, float v0, float u1, float v1) const {
    return {x + u0 * h, y + (1 - v1) * h, (u1 - u0) * h, (v1 - v0) * h};
  }
  std::vector<Vec2> Points(std::initializer_list<Vec2> uv) const {
    std::vector<Vec2> out;
    for (Vec2 p : uv) out.push_back(P(p.x, p.y));
    return out;
  }
};

// The largest box of width = aspect x height centred in the rectangle, less a margin (a fraction
// of the smaller side).
inline Box Fit(const ScreenRect& r, float aspect, float margin) {
  const float pad = std::min(r.width, r.height) * margin;
  const float w = std::max(r.width - 2 * pad, 0.0f), h = std::max(r.height - 2 * pad, 0.0f);
  const float boxH = std::min(h, w / aspect);
  return {r.x + (r.width - boxH * aspect) / 2, r.y + (r.height - boxH) / 2, boxH};
}

inline void Poly(Painter& p, const Box& b, std::initializer_list<Vec2> uv, Color c) {
  p.Polygon(b.Points(uv), c);
}

// The backdrop of a picture that fills its sprite: its background colour lit from above.
inline void Stage(Painter& p, const ScreenRect& r, Color background, float radius) {
  p.RoundRect(r, radius, Scaled(background, 1.25f), Scaled(background, 0.85f));
}

}  // namespace engine::ui::sprite
