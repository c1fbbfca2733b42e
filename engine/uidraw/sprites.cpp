/*
 * Draws sprites by name out of Painter shapes instead of image files. DrawSprite looks the name up
 * in the icon table, then tries the numbered vehicles, then the lock and the skyline;
 * IsKnownSprite accepts the same names without drawing. Icons first fit a box of fixed proportions
 * into the target rectangle and place their parts in units of its height. Nothing is kept between
 * calls, and later shapes cover earlier ones, so the order of the calls within a drawing matters.
 */
#include "engine/uidraw/sprites.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// In a 140 by 100 rectangle the margin is 2 pixels and the box height min(96, 136 / 1.4) = 96, so
// the box starts at (2.8, 2) and the first wheel's centre lands at (37.36, 78.8).
void Car(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1.4f, 0.02f);
  Poly(p, b, {{0.3f, 0.52f}, {0.45f, 0.86f}, {0.95f, 0.86f}, {1.14f, 0.52f}}, tint);
  // The body reaches up to 0.56 and the cabin down to 0.52, an overlap that hides the seam between
  // them.
  p.RoundRect(b.R(0.04f, 0.2f, 1.36f, 0.56f), b.L(0.1f), tint);
  Poly(p, b, {{0.41f, 0.56f}, {0.5f, 0.79f}, {0.68f, 0.79f}, {0.68f, 0.56f}}, Detail(tint));
  Poly(p, b, {{0.74f, 0.56f}, {0.74f, 0.79f}, {0.91f, 0.79f}, {1.04f, 0.56f}}, Detail(tint));
  // The wheels come last so that their dark discs cut into the body.
  for (float u : {0.36f, 1.04f}) {
    p.Circle(b.P(u, 0.2f), b.L(0.17f), Detail(tint));
    p.Circle(b.P(u, 0.2f), b.L(0.08f), tint);
  }
}

void Bike(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1.4f, 0.02f);
  const float w = b.L(0.07f);
  // The ring's width is taken inwards, so the wheels keep an outer radius of 0.24 and have an
  // inner one of 0.17.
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
  // Arms and legs start inside the torso, which hides the flat ends of the lines.
  p.Line(b.P(0.23f, 0.47f), b.P(0.13f, 0.04f), w, tint);
  p.Line(b.P(0.34f, 0.47f), b.P(0.45f, 0.04f), w, tint);
  p.Line(b.P(0.2f, 0.7f), b.P(0.06f, 0.44f), w * 0.85f, tint);
  p.Line(b.P(0.37f, 0.7f), b.P(0.5f, 0.46f), w * 0.85f, tint);
}

// Ten points 36 degrees apart, alternating between tips and notches, start with a tip straight up.
// The centre sits at 0.46 because the top tip reaches 0.5 above it but the lowest ones only about
// 0.4 below, which leaves similar room at both ends. The outline is concave, so it goes to Fan
// with its own centre.
void Star(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0.02f);
  std::vector<Vec2> points;
  for (int k = 0; k < 10; ++k) {
    const float angle = float(k) * kPi / 5;
    const float radius = k % 2 == 0 ? 0.5f : 0.2f;
    points.push_back(b.P(0.5f + radius * std::sin(angle), 0.46f + radius * std::cos(angle)));
  }
  p.Fan(b.P(0.5f, 0.46f), points, tint);
}

void Heart(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0.04f);
  p.Circle(b.P(0.29f, 0.66f), b.L(0.25f), tint);
  p.Circle(b.P(0.71f, 0.66f), b.L(0.25f), tint);
  // The side corners lie just inside the circles, about 0.243 from centres whose radius is 0.25,
  // so the straight sides run out of the curves without a step.
  Poly(p, b, {{0.06f, 0.58f}, {0.5f, 0.66f}, {0.94f, 0.58f}, {0.5f, 0.06f}}, tint);
}

void Tick(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0);
  p.Circle(b.P(0.5f, 0.5f), b.L(0.5f), tint);
  // White with the tint's alpha, so the mark fades together with its disc.
  const Color mark{1, 1, 1, tint.a};
  const float w = b.L(0.13f);
  p.Line(b.P(0.26f, 0.52f), b.P(0.45f, 0.31f), w, mark);
  // Starts a little left of where the first stroke ends, so the two flat-ended lines overlap at
  // the corner.
  p.Line(b.P(0.41f, 0.31f), b.P(0.76f, 0.7f), w, mark);
}

// A map objective: a dark-rimmed ring round a dot, told from the player's arrow by its shape.
void Target(Painter& p, const ScreenRect& r, Color tint) {
  const Box b = Fit(r, 1, 0);
  const Vec2 c = b.P(0.5f, 0.5f);
  // The discs go from largest to smallest, each leaving a band of the one before: dark from 0.42
  // to 0.5, tint from 0.27, white from 0.16 and tint in the middle.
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
  // A tint alpha of 0.2 gives the pad 0.2, the rim 0.6 and the knob 0.8; from 0.25 upwards the
  // knob is fully opaque.
  p.Circle(c, b.L(0.5f), tint);
  p.Circle(c, b.L(0.5f), rim, b.L(0.02f));
  const Color knob{tint.r, tint.g, tint.b, std::min(1.0f, tint.a * 4)};
  p.Circle(c, b.L(0.19f), knob);
  // Four arrowheads point up, right, down and left. For k = 0 dir is (0, 1) and side (1, 0), so
  // the tip is at (0.5, 0.94) and the base runs from 0.44 to 0.56 at height 0.86.
  for (int k = 0; k < 4; ++k) {
    const float a = float(k) * kPi / 2;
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
  // On a 200 by 300 card the padlock is 60 pixels high, centred at (100, 117), so its box starts
  // at (70, 87).
  const float size = std::min(r.width, r.height) * 0.3f;
  const Vec2 centre{r.x + r.width / 2, r.y + r.height * 0.39f};
  const Box b{centre.x - size / 2, centre.y - size / 2, size};
  const Color metal{0.96f, 0.97f, 0.98f, 1};
  // A square with a radius of half its side makes a ring; the body drawn next hides its lower part
  // and leaves the shackle's arch.
  p.RoundRect(b.R(0.23f, 0.5f, 0.77f, 1.04f), b.L(0.27f), metal, metal, b.L(0.1f));
  p.RoundRect(b.R(0.1f, 0.0f, 0.9f, 0.6f), b.L(0.1f), metal, Scaled(metal, 0.85f));
  p.Circle(b.P(0.5f, 0.35f), b.L(0.08f), {0.13f, 0.16f, 0.22f, 1});
  p.RoundRect(b.R(0.465f, 0.12f, 0.535f, 0.33f), b.L(0.03f), {0.13f, 0.16f, 0.22f, 1});
}

// A small deterministic sequence, so the skyline is the same every frame and every run.
struct Dice {
  std::uint32_t state;
  float Next() {
    // Unsigned arithmetic wraps at 32 bits by definition. The upper 24 bits fit a float exactly,
    // so the result is at least 0 and below 1.
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

// The part of `a` inside `bounds` (empty when they do not meet), so blocks at the ends of the
// skyline stay inside its rectangle.
ScreenRect Clip(const ScreenRect& a, const ScreenRect& bounds) {
  // Only the sides are cut; y and height pass through. A block from -5 to 15 against bounds
  // starting at 0 becomes 0 to 15, and a width of 0 makes the painter skip it.
  const float x0 = std::max(a.x, bounds.x), x1 = std::min(a.x + a.width, bounds.x + bounds.width);
  return {x0, a.y, std::max(0.0f, x1 - x0), a.height};
}

// The menu's backdrop: an evening sky, a low sun, two rows of city blocks and a road.
void Skyline(Painter& p, const ScreenRect& r, Color tint) {
  // Sizes are fractions of the height, so a wider rectangle shows more city rather than wider
  // blocks.
  const float h = r.height, w = r.width;
  const float a = tint.a;
  const float horizon = r.y + h * 0.86f;
  const Color skyTop = Scaled(tint, 0.7f);
  const Color glow = Mix(tint, {0.55f, 0.3f, 0.38f, a}, 0.6f);
  p.RoundRect({r.x, r.y, w, horizon - r.y}, 0, skyTop, glow);
  const Vec2 sun{r.x + w * 0.74f, horizon - h * 0.22f};
  const Color haze{1, 0.55f, 0.3f, 0.22f * a};
  // The blur straddles the disc's edge: the haze is full up to 0.13 of the height from the sun's
  // centre and gone at 0.35.
  p.RoundRect({sun.x - h * 0.24f, sun.y - h * 0.24f, h * 0.48f, h * 0.48f}, h * 0.24f, haze, haze,
              0, h * 0.22f);
  p.Circle(sun, h * 0.12f, {1, 0.72f, 0.38f, a}, 0);
  // The seed is set anew on each call. An added or removed Next changes everything drawn after it,
  // and a wider rectangle uses more numbers on the far row, which also changes the near one.
  Dice dice{7};
  for (int k = 0; k < 40; ++k) {
    const Vec2 at{r.x + dice.Next() * w, r.y + dice.Next() * h * 0.45f};
    p.Circle(at, h * (0.0015f + dice.Next() * 0.002f), {1, 1, 1, (0.25f + 0.5f * dice.Next()) * a});
  }
  // Far blocks: pale silhouettes in the haze.
  const Color far = Mix(glow, {0.1f, 0.1f, 0.18f, a}, 0.55f);
  // Starts left of the rectangle so the row does not begin with a whole block at the edge. The
  // step at the end of the body depends on h, so the loop needs a positive height, which
  // DrawSprite ensures.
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
    // Columns are counted first and the leftover width is shared as equal gaps, outer ones
    // included: a block 0.12 h wide gets int(2.78) = 2 columns and three gaps of 0.0312 h.
    const int cols = std::max(1, int((bw - cell) / cell / 1.6f));
    const float gap = (bw - float(cols) * cell * 0.6f) / float(cols + 1);
    // Rows stop short of the horizon so that windows do not touch the road. Dark windows use up a
    // number too.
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

// The number must fill the rest of the name and lie from 0 to 11: "vehicle_3" passes, while
// "vehicle_", "vehicle_3x" and "vehicle_12" fail. A rejected number may already have been written
// to index, so it counts only when the result is true.
bool VehicleIndex(std::string_view name, int* index) {
  constexpr std::string_view prefix = "vehicle_";
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return false;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  auto [end, error] = std::from_chars(first, last, *index);
  return error == std::errc() && end == last && *index >= 0 && *index < 12;
}

using Icon = void (*)(Painter&, const ScreenRect&, Color);
struct NamedIcon {
  std::string_view name;
  Icon draw;
};
// Both lookups below search this table, so an icon that needs only a rectangle and a tint is added
// here alone.
constexpr NamedIcon kIcons[] = {{"car", Car},          {"bike", Bike},   {"walker", Walker},
                                {"star", Star},        {"heart", Heart}, {"tick", Tick},
                                {"joystick", Joystick}, {"target", Target}};

}  // namespace

// The lock, skyline and vehicle names are tested here and again in DrawSprite, so a new special
// sprite has to be added to both.
bool IsKnownSprite(std::string_view name) {
  int index = 0;
  if (name == "lock" || name == "skyline" || VehicleIndex(name, &index)) return true;
  for (const NamedIcon& icon : kIcons)
    if (icon.name == name) return true;
  return false;
}

// False means an unknown name, but true for an empty rectangle says nothing about the name, as it
// is returned before the lookup. The radius reaches only vehicles and the lock.
bool DrawSprite(Painter& painter, std::string_view name, const ScreenRect& rect, Color tint,
                float radius) {
  if (rect.width <= 0 || rect.height <= 0) return true;
  for (const NamedIcon& icon : kIcons) {
    if (icon.name != name) continue;
    icon.draw(painter, rect, tint);
    return true;
  }
  int index = 0;
  if (VehicleIndex(name, &index)) {
    sprite::Vehicle(painter, rect, index, tint, radius);
    return true;
  }
  if (name == "lock") {
    Lock(painter, rect, tint, radius);
    return true;
  }
  if (name == "skyline") {
    Skyline(painter, rect, tint);
    return true;
  }
  return false;
}

}  // namespace engine::ui
