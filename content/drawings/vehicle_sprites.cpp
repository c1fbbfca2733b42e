// Side views of the twelve garage vehicles, drawn in a box 2.2 units long and 1 unit high with
// the nose at the right. Vehicles 3, 7 and 11 are motorbikes. The garage shows them until the
// pictures rendered from the vehicles' models take their place; the house advert shows one.
#include <cmath>
#include <iterator>

#include "content/drawings/game_drawings.h"
#include "content/vehicle_pictures.h"
#include "engine/uidraw/painter.h"
#include "engine/uidraw/sprite_kit.h"
#include "engine/uidraw/sprites.h"

namespace content {
namespace {

using engine::ui::Color;
using engine::ui::Painter;
using engine::ui::ScreenRect;
using engine::ui::Scaled;
using engine::ui::sprite::Box;
using engine::ui::sprite::Poly;
using engine::Vec2;

// Opaque shades shared between the vehicles; a vehicle's own paint is set in its drawing function.
constexpr Color kGlass{0.55f, 0.74f, 0.88f, 1};
constexpr Color kDarkGlass{0.16f, 0.22f, 0.3f, 1};
constexpr Color kChrome{0.78f, 0.8f, 0.84f, 1};
constexpr Color kTyreDark{0.1f, 0.1f, 0.12f, 1};
constexpr Color kHeadlight{1, 0.95f, 0.7f, 1};
constexpr Color kTaillight{0.9f, 0.12f, 0.1f, 1};
constexpr Color kWhite{0.95f, 0.95f, 0.93f, 1};
constexpr Color kBlack{0.08f, 0.08f, 0.1f, 1};

// A wheel seen from the side: tyre, rim and hub.
void Wheel(Painter& p, const Box& b, float u, float v, float r, Color rim) {
  // Painted from the outside in, each disc over the one before: a radius of 0.17 gives a rim of
  // about 0.094 and a hub of 0.034.
  p.Circle(b.P(u, v), b.L(r), {0.07f, 0.08f, 0.09f, 1});
  p.Circle(b.P(u, v), b.L(r * 0.55f), rim);
  p.Circle(b.P(u, v), b.L(r * 0.2f), {0.2f, 0.22f, 0.25f, 1});
}

// The parts most cars share: a body with a darker sill, a cabin with two side windows, lights
// and two wheels.
struct Car {
  // Measures are in the drawing box's units: u runs from tail to nose, v upwards. The vehicles
  // fill these structs by position, so swapping two fields would compile and quietly reshape the
  // cars; empty braces keep the defaults.
  struct Body {
    float u0 = 0.1f, u1 = 2.1f, v0 = 0.2f, v1 = 0.55f;
  };
  // Cabin outline along the body: rear base, rear top, front top, front base, and the roof.
  struct Cabin {
    float rearBase = 0.55f, rearTop = 0.78f, frontTop = 1.42f, frontBase = 1.72f, roof = 0.84f;
  };
  // Rear and front place the hubs along u. Their height is not kept here: the shared drawing takes
  // it from the body's lower edge.
  struct Wheels {
    float rear = 0.55f, front = 1.68f, radius = 0.17f;
  };
  Color paint;
  Body body;
  Cabin cabin;
  Wheels wheels;
  // When false, the side glass is one pane without a pillar.
  bool twoWindows = true;
};

// The paint fades from a lighter shade at the top to the plain one; the sill then covers the
// lowest 0.07 of the body.
void Body(Painter& p, const Box& b, const Car& c) {
  const ScreenRect body = b.R(c.body.u0, c.body.v0, c.body.u1, c.body.v1);
  p.RoundRect(body, b.L(0.09f), Scaled(c.paint, 1.18f), c.paint);
  p.RoundRect(b.R(c.body.u0, c.body.v0, c.body.u1, c.body.v0 + 0.07f), b.L(0.035f),
              Scaled(c.paint, 0.6f));
}

void Cabin(Painter& p, const Box& b, const Car& c) {
  // The cabin's foot reaches 0.02 below the body's top edge, so the body drawn over it leaves no
  // gap at the joint.
  const float base = c.body.v1 - 0.02f;
  Poly(p, b,
       {{c.cabin.rearBase, base},
        {c.cabin.rearTop, c.cabin.roof},
        {c.cabin.frontTop, c.cabin.roof},
        {c.cabin.frontBase, base}},
       Scaled(c.paint, 1.08f));
  // Windows inset from the cabin outline, split by a pillar.
  const float inset = 0.05f;
  // By default the base is 0.53, so the glass runs from 0.56 to 0.79. Its foot stays 0.01 above
  // the body's top edge; any lower than that edge and the body would paint over it.
  const float top = c.cabin.roof - inset, bottom = base + 0.03f;
  // Finds where a sloping cabin edge is at height v: t is 0 at the base and 1 at the roof. The
  // default rear edge, 0.55 to 0.78, is at about 0.57 at the glass's foot and 0.74 at its top. The
  // roof must be higher than the base, since their difference is the divisor.
  const auto along = [&](float u0, float u1, float v) {
    const float t = (v - base) / (c.cabin.roof - base);
    return u0 + (u1 - u0) * t;
  };
  // The inset is added at the rear and subtracted at the front, so both edges move inwards: the
  // default glass spans about 0.62 to 1.64 at its foot and 0.79 to 1.42 at its top.
  const float rearB = along(c.cabin.rearBase, c.cabin.rearTop, bottom) + inset;
  const float rearT = along(c.cabin.rearBase, c.cabin.rearTop, top) + inset;
  const float frontT = along(c.cabin.frontBase, c.cabin.frontTop, top) - inset;
  const float frontB = along(c.cabin.frontBase, c.cabin.frontTop, bottom) - inset;
  if (c.twoWindows) {
    // The middle of the glass's top edge, about 1.11 by default. Each pane stops 0.03 short of it,
    // which leaves a strip of cabin paint 0.06 wide as the pillar.
    const float pillar = (rearT + frontT) / 2;
    Poly(p, b, {{rearB, bottom}, {rearT, top}, {pillar - 0.03f, top}, {pillar - 0.03f, bottom}},
         kGlass);
    Poly(p, b, {{pillar + 0.03f, bottom}, {pillar + 0.03f, top}, {frontT, top}, {frontB, bottom}},
         kGlass);
  } else {
    Poly(p, b, {{rearB, bottom}, {rearT, top}, {frontT, top}, {frontB, bottom}}, kGlass);
  }
}

// Both lights are placed from the body's top edge and its two ends, so they follow a change of
// body shape.
void Lights(Painter& p, const Box& b, const Car& c) {
  const float v = c.body.v1 - 0.12f;
  p.RoundRect(b.R(c.body.u1 - 0.07f, v, c.body.u1, v + 0.07f), b.L(0.02f), kHeadlight);
  p.RoundRect(b.R(c.body.u0, v, c.body.u0 + 0.06f, v + 0.08f), b.L(0.02f), kTaillight);
}

void Wheels(Painter& p, const Box& b, const Car& c) {
  Wheel(p, b, c.wheels.rear, c.body.v0, c.wheels.radius, kChrome);
  Wheel(p, b, c.wheels.front, c.body.v0, c.wheels.radius, kChrome);
}

// The order is back to front: the body hides the cabin's foot, and the lights and wheels lie on
// the body. Whatever a vehicle draws after this call covers these parts, wheels included.
void DrawCar(Painter& p, const Box& b, const Car& c) {
  Cabin(p, b, c);
  Body(p, b, c);
  Lights(p, b, c);
  Wheels(p, b, c);
}

void Hatchback(Painter& p, const Box& b) {
  // The body is 1.7 long against the default 2.0, and the cabin starts 0.05 from the tail with a
  // steep rear edge.
  const Car c{.paint = {0.86f, 0.24f, 0.2f, 1},
              .body = {0.25f, 1.95f, 0.2f, 0.55f},
              .cabin = {0.3f, 0.4f, 1.3f, 1.62f, 0.86f},
              .wheels = {0.6f, 1.6f, 0.17f}};
  DrawCar(p, b, c);
}

void Taxi(Painter& p, const Box& b) {
  const Car c{.paint = {0.98f, 0.78f, 0.14f, 1}, .body = {}, .cabin = {}, .wheels = {}};
  DrawCar(p, b, c);
  // The sign stands on the default roof height, 0.84, and is centred over the roof at 1.1; both
  // numbers must follow if the cabin changes.
  p.RoundRect(b.R(0.95f, 0.84f, 1.25f, 0.93f), b.L(0.02f), kWhite);
  // A chequered band along the side.
  for (int k = 0; k < 12; ++k) {
    // Each step draws one square in the upper row and one in the lower, half a step further on.
    // Twelve steps of 0.13 carry the band from 0.3 to 1.86.
    const float u = 0.3f + float(k) * 0.13f;
    p.RoundRect(b.R(u, 0.36f, u + 0.065f, 0.41f), 0, kBlack);
    p.RoundRect(b.R(u + 0.065f, 0.31f, u + 0.13f, 0.36f), 0, kBlack);
  }
}

void Pickup(Painter& p, const Box& b) {
  // The cabin starts at 1.02, behind the front wheel, which leaves the body's rear half free for
  // the bed.
  const Car c{.paint = {0.2f, 0.45f, 0.85f, 1},
              .body = {0.1f, 2.1f, 0.24f, 0.56f},
              .cabin = {1.02f, 1.08f, 1.48f, 1.75f, 0.88f},
              .wheels = {0.5f, 1.7f, 0.19f},
              .twoWindows = false};
  DrawCar(p, b, c);
  // The open bed: its far wall shows above the body.
  p.RoundRect(b.R(0.12f, 0.52f, 0.98f, 0.62f), b.L(0.02f), Scaled(c.paint, 0.7f));
}

void Muscle(Painter& p, const Box& b) {
  const Car c{.paint = {0.96f, 0.5f, 0.1f, 1},
              .body = {0.1f, 2.1f, 0.18f, 0.5f},
              .cabin = {0.72f, 0.98f, 1.35f, 1.62f, 0.76f},
              .wheels = {0.5f, 1.72f, 0.18f}};
  DrawCar(p, b, c);
  // The stripe's lower edge, 0.36, is just where the tyres end (hub 0.18 plus radius 0.18), so it
  // passes above the wheels without covering them.
  p.RoundRect(b.R(0.14f, 0.36f, 2.06f, 0.41f), 0, kBlack);
  p.RoundRect(b.R(1.9f, 0.46f, 2.0f, 0.5f), 0, kBlack);  // bonnet scoop
}

void Patrol(Painter& p, const Box& b) {
  const Car c{.paint = kWhite, .body = {}, .cabin = {}, .wheels = {}};
  DrawCar(p, b, c);
  p.RoundRect(b.R(0.1f, 0.2f, 2.1f, 0.37f), b.L(0.06f), {0.12f, 0.16f, 0.32f, 1});
  p.RoundRect(b.R(0.92f, 0.84f, 1.1f, 0.92f), b.L(0.02f), {0.9f, 0.15f, 0.15f, 1});
  p.RoundRect(b.R(1.1f, 0.84f, 1.28f, 0.92f), b.L(0.02f), {0.2f, 0.4f, 0.95f, 1});
  // The dark band, 0.2 to 0.37, has just covered the upper half of both wheels, so they are drawn
  // a second time on top.
  Wheels(p, b, c);
}

void Van(Painter& p, const Box& b) {
  const Color paint{0.93f, 0.91f, 0.86f, 1};
  const Color stripe{0.22f, 0.6f, 0.38f, 1};
  // Built without the shared car parts: the load box and the lower nose overlap between 1.55 and
  // 1.72, and the cab's foot at 0.6 dips into the nose, so no seams show. The sill further down
  // runs under both.
  p.RoundRect(b.R(0.1f, 0.22f, 1.72f, 0.94f), b.L(0.07f), Scaled(paint, 1.05f),
              Scaled(paint, 0.92f));
  p.RoundRect(b.R(1.55f, 0.22f, 2.1f, 0.62f), b.L(0.08f), paint);
  Poly(p, b, {{1.7f, 0.6f}, {1.7f, 0.9f}, {1.82f, 0.9f}, {2.06f, 0.6f}}, paint);
  Poly(p, b, {{1.75f, 0.63f}, {1.75f, 0.84f}, {1.81f, 0.84f}, {1.99f, 0.63f}}, kGlass);
  p.RoundRect(b.R(0.1f, 0.45f, 1.72f, 0.56f), 0, stripe);
  p.RoundRect(b.R(0.1f, 0.22f, 2.1f, 0.29f), b.L(0.03f), Scaled(paint, 0.55f));
  p.RoundRect(b.R(2.03f, 0.45f, 2.1f, 0.52f), b.L(0.02f), kHeadlight);
  p.RoundRect(b.R(0.1f, 0.4f, 0.16f, 0.5f), b.L(0.02f), kTaillight);
  Wheel(p, b, 0.5f, 0.22f, 0.17f, kChrome);
  Wheel(p, b, 1.78f, 0.22f, 0.17f, kChrome);
}

void Coupe(Painter& p, const Box& b) {
  const Car c{.paint = {0.56f, 0.3f, 0.82f, 1},
              .body = {0.1f, 2.1f, 0.19f, 0.5f},
              .cabin = {0.45f, 0.95f, 1.3f, 1.62f, 0.78f},
              .wheels = {},
              .twoWindows = false};
  DrawCar(p, b, c);
}

void OffRoader(Painter& p, const Box& b) {
  const Car c{.paint = {0.32f, 0.55f, 0.26f, 1},
              .body = {0.1f, 2.1f, 0.3f, 0.62f},
              .cabin = {0.16f, 0.2f, 1.48f, 1.62f, 0.93f},
              .wheels = {0.55f, 1.66f, 0.24f}};
  // The shared steps are called one by one because the wheels differ: their hubs sit at 0.25, not
  // on the body's edge at 0.3, so the tyres of radius 0.24 reach down to 0.01.
  Cabin(p, b, c);
  Body(p, b, c);
  Lights(p, b, c);
  p.RoundRect(b.R(0.25f, 0.93f, 1.4f, 0.97f), b.L(0.015f), kBlack);  // roof rack
  Wheel(p, b, 0.06f, 0.5f, 0.13f, Scaled(c.paint, 0.8f));            // spare wheel
  Wheel(p, b, c.wheels.rear, 0.25f, c.wheels.radius, kChrome);
  Wheel(p, b, c.wheels.front, 0.25f, c.wheels.radius, kChrome);
}

void Racer(Painter& p, const Box& b) {
  const Color paint{0.9f, 0.13f, 0.16f, 1};
  // One wedge forms the whole body, 0.1 high at the nose and 0.32 at the tail. The short black
  // line further down is the strut that carries the wing.
  Poly(p, b, {{0.12f, 0.18f}, {2.16f, 0.18f}, {2.16f, 0.28f}, {1.5f, 0.46f}, {0.12f, 0.5f}}, paint);
  Poly(p, b, {{0.9f, 0.45f}, {1.05f, 0.62f}, {1.33f, 0.62f}, {1.52f, 0.45f}}, kDarkGlass);
  p.Line(b.P(0.14f, 0.34f), b.P(2.1f, 0.25f), b.L(0.05f), kWhite);
  p.Line(b.P(0.22f, 0.5f), b.P(0.24f, 0.66f), b.L(0.05f), kBlack);
  p.RoundRect(b.R(0.04f, 0.64f, 0.4f, 0.7f), b.L(0.02f), kBlack);  // rear wing
  Wheel(p, b, 0.45f, 0.18f, 0.16f, kChrome);
  Wheel(p, b, 1.78f, 0.18f, 0.16f, kChrome);
}

// Motorbikes: wheels first, then frame and bodywork over them.
void StreetBike(Painter& p, const Box& b) {
  const Color paint{0.16f, 0.5f, 0.95f, 1};
  // On all three motorbikes a hub's height equals its wheel's radius, so the tyres touch v = 0;
  // change the two together.
  Wheel(p, b, 0.5f, 0.22f, 0.22f, kChrome);
  Wheel(p, b, 1.72f, 0.22f, 0.22f, kChrome);
  p.Line(b.P(0.5f, 0.22f), b.P(1.0f, 0.38f), b.L(0.06f), Scaled(kChrome, 0.7f));    // swingarm
  p.Line(b.P(1.72f, 0.22f), b.P(1.58f, 0.72f), b.L(0.06f), kChrome);                // fork
  p.Line(b.P(0.95f, 0.28f), b.P(0.32f, 0.4f), b.L(0.05f), kChrome);                 // exhaust
  p.RoundRect(b.R(0.85f, 0.2f, 1.4f, 0.44f), b.L(0.05f), {0.28f, 0.3f, 0.34f, 1});  // engine
  Poly(p, b, {{0.8f, 0.36f}, {1.15f, 0.62f}, {1.72f, 0.7f}, {1.86f, 0.5f}, {1.45f, 0.32f}}, paint);
  Poly(p, b, {{1.55f, 0.68f}, {1.62f, 0.84f}, {1.74f, 0.84f}, {1.76f, 0.68f}}, kDarkGlass);
  Poly(p, b, {{0.42f, 0.56f}, {0.5f, 0.64f}, {1.05f, 0.64f}, {1.12f, 0.56f}}, kBlack);
  p.RoundRect(b.R(1.8f, 0.52f, 1.88f, 0.58f), b.L(0.02f), kHeadlight);
  p.Line(b.P(0.3f, 0.55f), b.P(0.6f, 0.5f), b.L(0.05f), paint);  // tail
}

void DirtBike(Painter& p, const Box& b) {
  const Color paint{0.98f, 0.56f, 0.1f, 1};
  for (float u : {0.46f, 1.74f}) {
    Wheel(p, b, u, 0.25f, 0.25f, kChrome);
    p.Circle(b.P(u, 0.25f), b.L(0.25f), kTyreDark, b.L(0.05f));  // knobbly tread
  }
  // The swingarm and the fork start at the hubs, so moving a wheel means moving the matching line
  // ends.
  p.Line(b.P(0.46f, 0.25f), b.P(1.0f, 0.45f), b.L(0.06f), Scaled(kChrome, 0.7f));
  p.Line(b.P(1.74f, 0.25f), b.P(1.55f, 0.86f), b.L(0.06f), kChrome);
  p.Line(b.P(1.0f, 0.5f), b.P(1.58f, 0.8f), b.L(0.06f), kBlack);  // frame
  p.RoundRect(b.R(0.85f, 0.28f, 1.3f, 0.52f), b.L(0.05f), {0.28f, 0.3f, 0.34f, 1});
  Poly(p, b, {{0.9f, 0.52f}, {1.05f, 0.74f}, {1.45f, 0.74f}, {1.55f, 0.56f}}, paint);
  Poly(p, b, {{0.35f, 0.64f}, {0.4f, 0.72f}, {1.1f, 0.76f}, {1.1f, 0.68f}}, kBlack);
  Poly(p, b, {{1.5f, 0.62f}, {1.62f, 0.68f}, {2.0f, 0.62f}, {1.95f, 0.58f}},
       paint);                                                      // front fender
  p.Line(b.P(1.48f, 0.9f), b.P(1.68f, 0.92f), b.L(0.05f), kBlack);  // handlebar
  p.Line(b.P(0.2f, 0.7f), b.P(0.42f, 0.66f), b.L(0.06f), paint);
}

void Chopper(Painter& p, const Box& b) {
  const Color paint{0.55f, 0.1f, 0.14f, 1};
  // The hubs are 1.5 apart, against 1.22 on the street bike, and the fork leans back 0.42 over a
  // rise of 0.61, where the street bike's leans 0.14 over 0.5.
  Wheel(p, b, 0.42f, 0.21f, 0.21f, kChrome);
  Wheel(p, b, 1.92f, 0.19f, 0.19f, kChrome);
  p.Line(b.P(1.92f, 0.19f), b.P(1.5f, 0.8f), b.L(0.05f), kChrome);  // long raked fork
  p.Line(b.P(0.42f, 0.21f), b.P(1.1f, 0.32f), b.L(0.06f), kBlack);
  p.Line(b.P(0.7f, 0.5f), b.P(1.52f, 0.78f), b.L(0.06f), kBlack);                   // backbone
  p.Line(b.P(1.1f, 0.3f), b.P(1.5f, 0.76f), b.L(0.05f), kBlack);                    // down tube
  p.Line(b.P(0.3f, 0.28f), b.P(1.3f, 0.28f), b.L(0.05f), kChrome);                  // exhaust
  p.RoundRect(b.R(0.98f, 0.26f, 1.38f, 0.48f), b.L(0.06f), Scaled(kChrome, 0.8f));  // engine
  Poly(p, b, {{0.98f, 0.5f}, {1.1f, 0.64f}, {1.42f, 0.66f}, {1.52f, 0.56f}, {1.3f, 0.48f}}, paint);
  Poly(p, b, {{0.45f, 0.44f}, {0.52f, 0.52f}, {0.98f, 0.52f}, {1.0f, 0.44f}}, kBlack);
  p.Line(b.P(1.5f, 0.8f), b.P(1.42f, 0.98f), b.L(0.04f), kChrome);  // tall handlebar
  p.Line(b.P(0.22f, 0.5f), b.P(0.3f, 0.76f), b.L(0.04f), kChrome);  // sissy bar
  p.Circle(b.P(1.6f, 0.7f), b.L(0.05f), kHeadlight);
}

using Draw = void (*)(Painter&, const Box&);
// The position here is the vehicle's number in its sprite name, so a reordering gives garage
// vehicles each other's pictures and changes the car in the house advert, which asks for number
// 10.
constexpr Draw kVehicles[] = {Hatchback, Taxi,     Pickup, StreetBike, Muscle, Patrol,
                              Van,       DirtBike, Coupe,  OffRoader,  Racer,  Chopper};

// A little stage: the background lit from above, a shadow on the floor under the wheels.
void DrawVehicle(Draw vehicle, Painter& p, const ScreenRect& rect, Color background, float radius) {
  // Stage, shadow and vehicle are painted in that order. The shadow spans -0.04 to 0.06, on both
  // sides of the ground line, so the tyres stand in it.
  engine::ui::sprite::Stage(p, rect, background, radius);
  const Box b = engine::ui::sprite::Fit(rect, 2.2f, 0.07f);
  p.RoundRect(b.R(0.1f, -0.04f, 2.1f, 0.06f), b.L(0.05f), {0, 0, 0, 0.35f}, {0, 0, 0, 0.35f}, 0,
              b.L(0.06f));
  vehicle(p, b);
}

}  // namespace

void AddVehicleSprites(engine::ui::SpriteBook& sprites) {
  // The table's length sets how many sprites are added. Each lambda keeps its own copy of the
  // function pointer, so it stays valid when the sprite is drawn long after this loop has ended.
  for (int i = 0; i < int(std::size(kVehicles)); ++i)
    sprites.Add(VehicleSpriteName(i), [draw = kVehicles[i]](Painter& p, const ScreenRect& rect,
                                                            Color background, float radius) {
      // The colour passed in reaches only the stage; the vehicles keep their own paint.
      DrawVehicle(draw, p, rect, background, radius);
    });
}

}  // namespace content
