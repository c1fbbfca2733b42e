/*
 * Merges coloured boxes, cylinders and spheres into meshes and hangs them under a root object as
 * its "Model" child. AddVehicleModel picks the paint and the wheel layout, draws the body, gives
 * motorbikes a fork and a hidden rider, and then adds one drawn wheel per place in the layout.
 * VehicleWheelLayout hands out the same layout, so colliders mounted from it line up with the
 * drawn wheels. Bodies are modelled with the ground at y = 0 and the front towards +z, while
 * wheels are modelled about their own centre so that they can turn.
 */
#include "content/vehicle_models.h"

#include <array>
#include <memory>
#include <string>

#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "packages/wheel_visual.h"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::Hex;
using engine::Mat4;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;

namespace {

// Body colours by vehicle number, as in the garage.
constexpr std::array<std::uint32_t, 12> kPaint = {0xe53935, 0xf2c230, 0x2e5fa8, 0x1f4ea0,
                                                  0xd2691e, 0xd9d9d9, 0xb8b0a0, 0x8a5a2b,
                                                  0x6a3fa0, 0x3c6e3a, 0xb71c1c, 0x2b2b2b};
// BikeRider and AddCharacterModel share these, which keeps the rider and the walking figure
// dressed alike.
constexpr std::uint32_t kShirt = 0x3b6ea5;
constexpr std::uint32_t kTrousers = 0x2b2b3b;
constexpr std::uint32_t kSkin = 0xe0b48a;
constexpr std::uint32_t kChrome = 0x999999;

// Each centre's height equals the radius in kCarLayout, which puts the tyre on y = 0; change the
// two together. The order is also the order in which AddVehicleModel expects the colliders.
constexpr std::array<WheelPlace, 4> kCarWheels = {{{"FL", {-0.85f, 0.36f, 1.35f}},
                                                   {"FR", {0.85f, 0.36f, 1.35f}},
                                                   {"RL", {-0.85f, 0.36f, -1.35f}},
                                                   {"RR", {0.85f, 0.36f, -1.35f}}}};
// The front wheel has to stay first: AddVehicleModel places the fork by the first entry and lets
// wheel 0 steer it.
constexpr std::array<WheelPlace, 2> kBikeWheels = {
    {{"Front", {0, 0.34f, 0.75f}}, {"Rear", {0, 0.34f, -0.7f}}}};
// Radius, then width. The layouts only view the arrays above, which live as long as the program.
const WheelLayout kCarLayout{0.36f, 0.28f, kCarWheels};
const WheelLayout kBikeLayout{0.34f, 0.18f, kBikeWheels};

// Turns a part about its own centre first and then moves it, so position is where the part's
// centre ends up.
Mat4 At(Vec3 position, Quat rotation = engine::QuatIdentity()) {
  return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
}
Quat Roll(float degrees) { return engine::AngleAxis(degrees, {0, 0, 1}); }
// A positive angle tips the top of a part towards +z, as for the rider's torso; the swingarm's -10
// raises its front end and lowers the end at the rear axle.
Quat Pitch(float degrees) { return engine::AngleAxis(degrees, {1, 0, 0}); }

void Draw(GameObject& object, const std::shared_ptr<const engine::Mesh>& mesh) {
  object.AddComponent<engine::MeshRenderer>().mesh = mesh;
}

GameObject& Part(GameObject& parent, const char* name, Vec3 localPosition, engine::Mesh mesh) {
  GameObject& part = parent.GetScene().CreateObject(name, &parent);
  part.GetTransform().SetLocalPosition(localPosition);
  Draw(part, std::make_shared<const engine::Mesh>(std::move(mesh)));
  return part;
}

// One wheel about its own centre, the axle along X: a tyre, a rim and spokes that show it turn.
engine::Mesh WheelMesh(float radius, float width) {
  engine::Mesh mesh;
  // Each layer is 0.02 wider than the one before, so it stands 0.01 proud on both sides and shows:
  // for a car 0.28 for the tyre, then 0.30, 0.32 and 0.34 for the hub.
  const float rim = radius * 0.55f;
  MeshBuilder::Merge(mesh, MeshBuilder::Cylinder(radius, width, 14, Hex(0x1b1b1b)), At(Vec3(0), Roll(90)));
  MeshBuilder::Merge(mesh, MeshBuilder::Cylinder(rim, width + 0.02f, 12, Hex(0xb8bcc4)),
                     At(Vec3(0), Roll(90)));
  // Each box crosses the whole rim, so three of them at 60 degree steps give six arms.
  for (float spoke : {0.0f, 60.0f, 120.0f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({width + 0.04f, rim * 1.9f, 0.06f}, Hex(0x4a4e55)),
                       At(Vec3(0), Pitch(spoke)));
  MeshBuilder::Merge(mesh, MeshBuilder::Cylinder(rim * 0.3f, width + 0.06f, 8, Hex(0x2b2b2b)),
                     At(Vec3(0), Roll(90)));
  return mesh;
}

// Heights stack up from the underside at 0.35. A low body ends at 0.95, the cabin spans 0.945 to
// 1.495 and the roof 1.49 to 1.57; the small overlaps leave no gaps. A tall body lifts cabin and
// roof by 0.3.
engine::Mesh CarBody(int vehicle, Color paint) {
  engine::Mesh mesh;
  const bool tall = vehicle == 2 || vehicle == 6 || vehicle == 9;  // pickup, van, off-roader
  const float bodyHeight = tall ? 0.9f : 0.6f;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.8f, bodyHeight, 4.2f}, paint),
                     At({0, 0.35f + bodyHeight * 0.5f, 0}));
  // The pickup's cabin is shorter and further forward, from z = -0.2 to 1.4, which leaves the body
  // behind it open as a bed.
  const float cabinLength = vehicle == 2 ? 1.6f : 2.2f;
  const float cabinZ = vehicle == 2 ? 0.6f : -0.2f;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.6f, 0.55f, cabinLength}, Hex(0x2b3a4c)),
                     At({0, 0.35f + bodyHeight + 0.27f, cabinZ}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.62f, 0.08f, cabinLength * 0.9f}, paint),
                     At({0, 0.35f + bodyHeight + 0.58f, cabinZ}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.5f, 0.12f, 0.05f}, Hex(0xfff2b0)),
                     At({0, 0.35f + bodyHeight * 0.6f, 2.11f}));
  // The back the chase camera looks at: tail lights, a plate and a dark bumper.
  const float lampY = 0.35f + bodyHeight * 0.7f;
  for (float x : {-0.68f, 0.68f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.34f, 0.14f, 0.05f}, Hex(0xd3261e)),
                       At({x, lampY, -2.11f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.5f, 0.13f, 0.04f}, Hex(0xeeeeea)),
                     At({0, 0.35f + bodyHeight * 0.35f, -2.11f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.84f, 0.16f, 0.12f}, Hex(0x2a2a2e)),
                     At({0, 0.43f, -2.12f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({1.84f, 0.16f, 0.12f}, Hex(0x2a2a2e)),
                     At({0, 0.43f, 2.12f}));
  return mesh;
}

// Frame, engine, tank and seat; kept clear of the wheels so the front one can steer.
engine::Mesh BikeBody(Color paint) {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.26f, 0.3f, 0.8f}, Hex(0x333333)), At({0, 0.55f, 0.05f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.3f, 0.25f, 0.4f}, Hex(0x555555)), At({0, 0.4f, 0.05f}));
  // The tank reaches over the front wheel, but its underside at 0.73 clears the tyre's top at
  // 0.68.
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.42f, 0.3f, 0.6f}, paint), At({0, 0.88f, 0.2f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.34f, 0.12f, 0.6f}, Hex(0x222222)), At({0, 0.9f, -0.35f}));
  // The rear swingarm, from under the seat to the rear axle.
  for (float x : {-0.12f, 0.12f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.04f, 0.05f, 0.55f}, Hex(kChrome)),
                       At({x, 0.42f, -0.45f}, Pitch(-10)));
  return mesh;
}

// Fork legs down to the front axle, the bars and the headlight, about the steering line (a
// vertical through the front wheel's centre, so fork and wheel turn together).
engine::Mesh BikeFork(Color paint, float axle) {
  engine::Mesh mesh;
  // The legs run from the axle up to 0.98: with the axle at 0.34 they are 0.64 long and centred at
  // 0.66.
  for (float x : {-0.11f, 0.11f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.04f, 0.98f - axle, 0.04f}, Hex(kChrome)),
                       At({x, (0.98f + axle) * 0.5f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.3f, 0.06f, 0.08f}, paint), At({0, 0.98f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.06f, 0.16f, 0.06f}, Hex(kChrome)), At({0, 1.04f, -0.1f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.7f, 0.05f, 0.05f}, Hex(kChrome)), At({0, 1.1f, -0.2f}));
  // AddVehicleModel repeats the position of these grips for the rider's hands, so move both
  // together.
  for (float x : {-0.32f, 0.32f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.1f, 0.07f, 0.07f}, Hex(0x1b1b1b)), At({x, 1.1f, -0.2f}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.16f, 0.12f, 0.06f}, Hex(0xfff2b0)), At({0, 0.88f, 0.06f}));
  return mesh;
}

// A rider astride the seat, leaning to the bars, in the on-foot character's clothes and a
// helmet in the bike's colour.
engine::Mesh BikeRider(Color paint, Vec3 grip) {
  engine::Mesh mesh;
  for (float x : {-0.24f, 0.24f}) {
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.13f, 0.16f, 0.5f}, Hex(kTrousers)), At({x, 1.02f, -0.15f}));
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.12f, 0.5f, 0.14f}, Hex(kTrousers)), At({x, 0.75f, 0.05f}));
  }
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.44f, 0.6f, 0.26f}, Hex(kShirt)),
                     At({0, 1.35f, -0.2f}, Pitch(25)));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.13f, 6, 8, Hex(kSkin)), At({0, 1.74f, -0.02f}));
  // Larger than the head but set higher and further back, so the face still shows at the front.
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.17f, 6, 8, paint), At({0, 1.8f, -0.05f}));
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 shoulder{0.25f * side, 1.58f, -0.1f};
    const Vec3 hand{grip.x * side, grip.y, grip.z};
    // The arm is a box as long as the gap from shoulder to hand, centred halfway and with its z
    // axis turned along it. With the grip from AddVehicleModel it is about 0.81 long.
    const Vec3 arm = hand - shoulder;
    MeshBuilder::Merge(mesh, MeshBuilder::Box({0.1f, 0.1f, glm::length(arm)}, Hex(kShirt)),
                       At((shoulder + hand) * 0.5f, engine::LookRotation(arm)));
  }
  return mesh;
}

}  // namespace

const WheelLayout& VehicleWheelLayout(bool motorbike) {
  return motorbike ? kBikeLayout : kCarLayout;
}

void AddVehicleModel(GameObject& root, int vehicle, bool motorbike,
                     std::span<engine::WheelCollider* const> wheels) {
  // The unsigned cast and the remainder keep the index inside the table for any number: vehicle 14
  // gets the paint of vehicle 2. CarBody still sees the plain number, so 14 does not get the
  // pickup's shape.
  const Color paint = Hex(kPaint[std::size_t(vehicle) % kPaint.size()]);
  const WheelLayout& layout = VehicleWheelLayout(motorbike);
  GameObject& model = root.GetScene().CreateObject("Model", &root);
  Draw(model, std::make_shared<const engine::Mesh>(motorbike ? BikeBody(paint)
                                                             : CarBody(vehicle, paint)));
  GameObject* fork = nullptr;
  if (motorbike) {
    const WheelPlace& front = layout.wheels.front();
    // The fork's origin is on the ground below the front axle, because BikeFork measures its
    // heights from the ground and its x and z from the steering line.
    fork = &Part(model, "Fork", {front.center.x, 0, front.center.z}, BikeFork(paint, front.center.y));
    // The grips in model space: the front wheel's z of 0.75 less the bars' setback of 0.2 gives
    // 0.55.
    const Vec3 grip{0.32f, 1.1f, front.center.z - 0.2f};
    GameObject& rider = Part(model, "Rider", Vec3(0), BikeRider(paint, grip));
    rider.SetActive(false);  // until somebody gets on
  }

  const auto wheelMesh = std::make_shared<const engine::Mesh>(WheelMesh(layout.radius, layout.width));
  for (std::size_t i = 0; i < layout.wheels.size(); ++i) {
    const WheelPlace& place = layout.wheels[i];
    GameObject& drawn = root.GetScene().CreateObject(std::string("Wheel ") + place.name, &model);
    drawn.GetTransform().SetLocalPosition(place.center);
    Draw(drawn, wheelMesh);
    auto& visual = drawn.AddComponent<packages::WheelVisual>();
    // The check covers a span shorter than the layout as well as the empty default; wheels beyond
    // its end get no collider.
    if (i < wheels.size()) visual.wheel = wheels[i];
    if (fork && i == 0) visual.steeredPart = engine::ObjectRef(fork);
  }
}

void AddCharacterModel(GameObject& root) {
  engine::Mesh mesh;
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.5f, 0.7f, 0.3f}, Hex(kShirt)), At({0, 1.2f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Box({0.45f, 0.8f, 0.28f}, Hex(kTrousers)), At({0, 0.45f, 0}));
  MeshBuilder::Merge(mesh, MeshBuilder::Sphere(0.16f, 6, 8, Hex(kSkin)), At({0, 1.72f, 0}));
  Draw(root.GetScene().CreateObject("Model", &root), std::make_shared<const engine::Mesh>(mesh));
}

}  // namespace content
