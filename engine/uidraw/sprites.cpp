/*
 * Draws named icons from circles, lines, polygons and rounded rectangles, and finds drawings by
 * name. The icon functions fit a box of fixed proportions into the rectangle they are given and
 * place their shapes back to front, so later calls cover earlier ones. SpriteBook::Draw tries the
 * added drawings first, then the table of built-in icons, then the lock, which stands outside the
 * table and also takes a corner radius. The result tells the caller whether the name was found.
 */
#include "engine/uidraw/sprites.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/uidraw/sprite_kit.h"

namespace engine::ui {
namespace {

using sprite::Box;
using sprite::Fit;
using sprite::Poly;

constexpr float kPi = 3.14159265f;

// Details of a one-colour icon: the tint darkened, as opaque as the tint.
Color Detail(Color tint) { return Scaled(tint, 0.28f); }

void Car(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1.4f, 0.02f);
  // The box is 1.4 units wide, so u runs from 0 to 1.4. The cabin's foot at 0.52 lies below the
  // body's top at 0.56, which leaves no gap between them.
  Poly(p, b, {{0.3f, 0.52f}, {0.45f, 0.86f}, {0.95f, 0.86f}, {1.14f, 0.52f}}, tint);
  p.RoundRect(b.R(0.04f, 0.2f, 1.36f, 0.56f), b.L(0.1f), tint);
  Poly(p, b, {{0.41f, 0.56f}, {0.5f, 0.79f}, {0.68f, 0.79f}, {0.68f, 0.56f}}, Detail(tint));
  Poly(p, b, {{0.74f, 0.56f}, {0.74f, 0.79f}, {0.91f, 0.79f}, {1.04f, 0.56f}}, Detail(tint));
  for (float u : {0.36f, 1.04f}) {
    p.Circle(b.P(u, 0.2f), b.L(0.17f), Detail(tint));
    p.Circle(b.P(u, 0.2f), b.L(0.08f), tint);
  }
}

void Bike(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1.4f, 0.02f);
  const float w = b.L(0.07f);
  for (float u : {0.28f, 1.12f}) p.Circle(b.P(u, 0.26f), b.L(0.24f), tint, w);
  p.Line(b.P(0.28f, 0.26f), b.P(0.62f, 0.3f), w, tint);
  p.Line(b.P(0.62f, 0.3f), b.P(0.95f, 0.62f), w, tint);
  p.Line(b.P(0.45f, 0.6f), b.P(0.95f, 0.62f), w, tint);
  p.Line(b.P(0.28f, 0.26f), b.P(0.5f, 0.6f), w, tint);
  p.Line(b.P(1.12f, 0.26f), b.P(0.95f, 0.78f), w, tint);
  p.Line(b.P(0.86f, 0.8f), b.P(1.06f, 0.8f), w, tint);
  p.RoundRect(b.R(0.34f, 0.62f, 0.64f, 0.72f), b.L(0.05f), tint);
}

void Walker(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 0.57f, 0.02f);
  const float w = b.L(0.09f);
  p.Circle(b.P(0.285f, 0.87f), b.L(0.1f), tint);
  p.RoundRect(b.R(0.17f, 0.44f, 0.4f, 0.74f), b.L(0.08f), tint);
  p.Line(b.P(0.23f, 0.47f), b.P(0.13f, 0.04f), w, tint);
  p.Line(b.P(0.34f, 0.47f), b.P(0.45f, 0.04f), w, tint);
  p.Line(b.P(0.2f, 0.7f), b.P(0.06f, 0.44f), w * 0.85f, tint);
  p.Line(b.P(0.37f, 0.7f), b.P(0.5f, 0.46f), w * 0.85f, tint);
}

void Star(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0.02f);
  std::vector<Vec2> points;
  // Ten corners, 36 degrees apart, alternate between radius 0.5 and 0.2, starting straight up: k =
  // 0 gives (0.5, 0.96). With the centre at 0.46 the lowest points end near 0.06.
  for (int k = 0; k < 10; ++k) {
    const float angle = float(k) * kPi / 5;
    const float radius = k % 2 == 0 ? 0.5f : 0.2f;
    points.push_back(b.P(0.5f + radius * std::sin(angle), 0.46f + radius * std::cos(angle)));
  }
  // The outline is not convex, so it is filled as triangles from the centre, which sees the whole
  // edge.
  p.Fan(b.P(0.5f, 0.46f), points, tint);
}

void Heart(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0.04f);
  p.Circle(b.P(0.29f, 0.66f), b.L(0.25f), tint);
  p.Circle(b.P(0.71f, 0.66f), b.L(0.25f), tint);
  Poly(p, b, {{0.06f, 0.58f}, {0.5f, 0.66f}, {0.94f, 0.58f}, {0.5f, 0.06f}}, tint);
}

void Tick(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0);
  p.Circle(b.P(0.5f, 0.5f), b.L(0.5f), tint);
  const Color mark{1, 1, 1, tint.a};
  const float w = b.L(0.13f);
  p.Line(b.P(0.26f, 0.52f), b.P(0.45f, 0.31f), w, mark);
  p.Line(b.P(0.41f, 0.31f), b.P(0.76f, 0.7f), w, mark);
}

// A map objective: a dark-rimmed ring round a dot, told from the player's arrow by its shape.
void Target(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0);
  const Vec2 c = b.P(0.5f, 0.5f);
  p.Circle(c, b.L(0.5f), {0, 0, 0, 0.6f * tint.a});
  p.Circle(c, b.L(0.42f), tint);
  p.Circle(c, b.L(0.27f), {1, 1, 1, tint.a});
  p.Circle(c, b.L(0.16f), tint);
}

void Joystick(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0);
  const Vec2 c = b.P(0.5f, 0.5f);
  // The tint is faint (a see-through pad); the rim and the knob are drawn stronger.
  const Color rim{tint.r, tint.g, tint.b, std::min(1.0f, tint.a * 3)};
  p.Circle(c, b.L(0.5f), tint);
  p.Circle(c, b.L(0.5f), rim, b.L(0.02f));
  // A tint alpha of 0.2 gives a rim of 0.6 and a knob of 0.8; the clamp keeps stronger tints at 1.
  const Color knob{tint.r, tint.g, tint.b, std::min(1.0f, tint.a * 4)};
  p.Circle(c, b.L(0.19f), knob);
  for (int k = 0; k < 4; ++k) {
    const float a = float(k) * kPi / 2;
    // side is dir turned a quarter. For k = 0, dir is (0, 1) and side (1, 0): the tip lands at
    // (0.5, 0.94), the base corners at 0.56 and 0.44 across, 0.86 up.
    const Vec2 dir{std::sin(a), std::cos(a)}, side{dir.y, -dir.x};
    const float tip = 0.44f, base = 0.36f, half = 0.06f;
    p.Triangle(b.P(0.5f + dir.x * tip, 0.5f + dir.y * tip),
               b.P(0.5f + dir.x * base + side.x * half, 0.5f + dir.y * base + side.y * half),
               b.P(0.5f + dir.x * base - side.x * half, 0.5f + dir.y * base - side.y * half), knob);
  }
}

// A shade over the whole card with a padlock where the card's picture is.
void Lock(Painter& p, const ScreenRect& r, Color tint, float radius) {
  p.RoundRect(r, radius, tint);
  const float size = std::min(r.width, r.height) * 0.3f;
  const Vec2 centre{r.x + r.width / 2, r.y + r.height * 0.39f};
  // On a 200 x 300 card the padlock is 60 high, centred at (100, 117), so its box starts at (70,
  // 87).
  const Box b{centre.x - size / 2, centre.y - size / 2, size};
  const Color metal{0.96f, 0.97f, 0.98f, 1};
  // The shackle is an outline whose lower edge the body, drawn next, covers; drawn after the body
  // it would cross its face.
  p.RoundRect(b.R(0.23f, 0.5f, 0.77f, 1.04f), b.L(0.27f), metal, metal, b.L(0.1f));
  p.RoundRect(b.R(0.1f, 0.0f, 0.9f, 0.6f), b.L(0.1f), metal, Scaled(metal, 0.85f));
  p.Circle(b.P(0.5f, 0.35f), b.L(0.08f), {0.13f, 0.16f, 0.22f, 1});
  p.RoundRect(b.R(0.465f, 0.12f, 0.535f, 0.33f), b.L(0.03f), {0.13f, 0.16f, 0.22f, 1});
}

using Icon = void (*)(Painter&, const ScreenRect&, Color);
struct NamedIcon {
  std::string_view name;
  Icon draw;
};
// A row here is enough for both Knows and DrawBuiltIn to find an icon; "lock" is named separately
// in each.
constexpr NamedIcon kIcons[] = {{"car", Car},          {"bike", Bike},   {"walker", Walker},
                                {"star", Star},        {"heart", Heart}, {"tick", Tick},
                                {"joystick", Joystick}, {"target", Target}};

bool DrawBuiltIn(Painter& painter, std::string_view name, const ScreenRect& rect, Color tint,
                 float radius) {
  for (const NamedIcon& icon : kIcons) {
    if (icon.name != name) continue;
    icon.draw(painter, rect, tint);
    return true;
  }
  if (name == "lock") {
    Lock(painter, rect, tint, radius);
    return true;
  }
  return false;
}

}  // namespace

// Taking away an added drawing uncovers the built-in icon of that name, if there is one; the
// built-in icons themselves cannot be removed.
void SpriteBook::Add(std::string name, SpriteDrawing draw) {
  if (!draw) {
    added_.erase(name);
    return;
  }
  added_.insert_or_assign(std::move(name), std::move(draw));
}

bool SpriteBook::Knows(std::string_view name) const {
  if (name == "lock" || added_.find(name) != added_.end()) return true;
  for (const NamedIcon& icon : kIcons)
    if (icon.name == name) return true;
  return false;
}

bool SpriteBook::Draw(Painter& painter, std::string_view name, const ScreenRect& rect, Color tint,
                      float radius) const {
  // Nothing to draw counts as done, even for an unknown name, so the caller does not fall back to
  // a flat colour.
  if (rect.width <= 0 || rect.height <= 0) return true;
  if (auto it = added_.find(name); it != added_.end()) {
    it->second(painter, rect, tint, radius);
    return true;
  }
  return DrawBuiltIn(painter, name, rect, tint, radius);
}

}  // namespace engine::ui
