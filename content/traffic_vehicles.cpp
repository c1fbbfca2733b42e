/*
 * Builds the kinds of traffic vehicle listed in one table out of plain boxes and cylinders, and
 * hands them to the lane manager as templates, along with the effects for hits, smoke, fire and
 * explosions. AddTrafficVehicles walks the table, takes each kind's meshes from the cache behind
 * TrafficCarLook, bundles them with shared clips and materials, and wraps the bundle in a template
 * whose build step is BuildVehicle. The TrafficTemplates component added to the owner holds the
 * templates and the manager gets plain pointers to them, so that component must live as long as
 * the manager uses them. Body and hazard meshes share one frame: origin on the ground under the
 * middle of the body, y up, z forward.
 */
#include "content/traffic_vehicles.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "content/particle_looks.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/vehicle_ref_data.h"

namespace content {

using engine::Color;
using engine::GameObject;
using engine::Hex;
using engine::Mat4;
using engine::Mesh;
using engine::MeshBuilder;
using engine::Quat;
using engine::Vec3;

ENGINE_REGISTER(TrafficTemplates, c) {}

TrafficTemplates::TrafficTemplates() = default;
TrafficTemplates::~TrafficTemplates() = default;

void NameTrafficLayer() { engine::LayerNames::SetLayerName(kTrafficLayer, kTrafficLayerName); }

namespace {

// Picks the body builder in BodyMesh. Sedan, Hatchback and Taxi share CarBody, which branches on
// the style again for the cabin's proportions and the taxi's sign and band.
enum class Style { Sedan, Hatchback, Taxi, Van, BoxTruck, Bus };

// One kind of traffic vehicle. Masses are in the lane manager's spawn scale, where 6000 is as
// heavy as the average player's car (the spawn multiplies by AveragePlayerMass / 6000).
struct Kind {
  const char* name;
  Style style;
  // 0xRRGGBB, baked into the body mesh as box colours rather than set on a material.
  std::uint32_t paint;
  // Height is measured from the road, not from the underside: a 1.45 sedan has a body 1.15 tall
  // above the 0.3 clearance.
  float length, width, height;  // the body's box, metres
  float wheelRadius;
  // Positive z is ahead of the middle, so the rear axle is negative.
  float axleFront, axleRear;  // z of the axles
  // Measured from the centre line, so it is half the distance between left and right wheels. On
  // the sedan 0.8 plus half a wheel width, 0.14, puts the tyre's face at 0.94, just outside the
  // 0.9 body side.
  float track;                // x of the wheel centres
  float mass;
  float maxSpeed;  // mph
  // BuildVehicle derives the damper from this, so changing it changes both.
  float spring;    // suspension N/m, for the body's share per wheel at the average mass
};

// A row's position is its public index: TrafficCarLook takes it, row 0 is the fallback, and the
// manager receives the templates in this order. Raise the array size with each new row, because a
// size larger than the rows leaves a zeroed Kind with a null name.
constexpr std::array<Kind, 7> kKinds = {{
    {"Sedan Blue", Style::Sedan, 0x2f6fb5, 4.4f, 1.8f, 1.45f, 0.34f, 1.4f, -1.35f, 0.8f, 6000, 80,
     35000},
    {"Sedan Silver", Style::Sedan, 0xb9bec4, 4.4f, 1.8f, 1.45f, 0.34f, 1.4f, -1.35f, 0.8f, 6000,
     80, 35000},
    {"Hatchback Green", Style::Hatchback, 0x4f9a4a, 3.8f, 1.7f, 1.45f, 0.32f, 1.2f, -1.2f, 0.75f,
     5000, 75, 32000},
    {"Taxi", Style::Taxi, 0xf2c230, 4.4f, 1.8f, 1.45f, 0.34f, 1.4f, -1.35f, 0.8f, 6000, 80,
     35000},
    {"Van White", Style::Van, 0xe8e8e4, 4.8f, 1.9f, 2.0f, 0.36f, 1.6f, -1.5f, 0.85f, 9000, 70,
     50000},
    {"Box Truck Orange", Style::BoxTruck, 0xe07b28, 6.8f, 2.3f, 3.0f, 0.45f, 2.3f, -2.0f, 0.95f,
     15000, 60, 80000},
    {"Bus Red", Style::Bus, 0xc62828, 10.0f, 2.5f, 3.0f, 0.5f, 3.6f, -3.0f, 1.0f, 21000, 50,
     110000},
}};

constexpr Color kGlass = Hex(0x2b3a4c);
constexpr Color kTrim = Hex(0x2a2a2e);
constexpr Color kHeadlight = Hex(0xfff2b0);
constexpr Color kTailLight = Hex(0xd3261e);
// The body builders, the collider and the TrafficLook all take the underside from here, so they
// move together.
constexpr float kClearance = 0.3f;  // from the ground to the underside of the body
constexpr float kWheelWidth = 0.28f;

// The rotation applies first, about the part's own origin, and the translation then puts the
// turned part in place.
Mat4 At(Vec3 position, Quat rotation = engine::QuatIdentity()) {
  return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
}

// Many details are single boxes one or two centimetres wider than the body and pushed right
// through it. One box then shows on both sides, and its faces never share a plane with the paint,
// which would flicker.
void AddBox(Mesh& mesh, Vec3 size, Color color, Vec3 center) {
  MeshBuilder::Merge(mesh, MeshBuilder::Box(size, color), At(center));
}

// Lamps, plate and bumpers at both ends of a body of the kind's box.
void AddEnds(Mesh& mesh, const Kind& k, float lampY) {
  const float front = k.length * 0.5f;
  for (float x : {-1.0f, 1.0f}) {
    // Each lamp is 0.05 deep and centred 0.01 beyond the body's end, so it is partly sunk in and
    // stands out by 0.035.
    AddBox(mesh, {0.32f, 0.14f, 0.05f}, kHeadlight, {x * (k.width * 0.5f - 0.3f), lampY, front + 0.01f});
    AddBox(mesh, {0.3f, 0.16f, 0.05f}, kTailLight, {x * (k.width * 0.5f - 0.3f), lampY, -front - 0.01f});
  }
  // The plate goes on the rear only.
  AddBox(mesh, {0.5f, 0.13f, 0.04f}, Hex(0xeeeeea), {0, kClearance + 0.25f, -front - 0.02f});
  // Bumpers reach 0.1 past each end (0.03 plus half of 0.14), so a 4.4 m car is drawn 4.6 m long
  // while its collider stays at 4.4.
  for (float z : {-1.0f, 1.0f})
    AddBox(mesh, {k.width + 0.04f, 0.18f, 0.14f}, kTrim, {0, kClearance + 0.1f, z * (front + 0.03f)});
}

// A saloon, hatchback or taxi: a lower body, a glass cabin and a painted roof.
Mesh CarBody(const Kind& k, Color paint) {
  Mesh mesh;
  const float lower = 0.6f;
  AddBox(mesh, {k.width, lower, k.length}, paint, {0, kClearance + lower * 0.5f, 0});
  const bool hatch = k.style == Style::Hatchback;
  // The hatchback's cabin is longer for its size and set further back. Its glass ends 0.4 m from
  // the tail (centre -0.456, length 2.09), against 0.92 m on a sedan.
  const float cabinLength = hatch ? k.length * 0.55f : k.length * 0.48f;
  const float cabinZ = hatch ? -k.length * 0.12f : -k.length * 0.05f;
  const float cabinY = kClearance + lower;
  // What is left above the lower body: 1.45 - 0.9 = 0.55 on a sedan. The glass takes 0.47 of it
  // and the roof slab the last 0.08, so the roof's top lands exactly on k.height.
  const float cabinHeight = k.height - cabinY;
  AddBox(mesh, {k.width - 0.2f, cabinHeight - 0.08f, cabinLength}, kGlass,
         {0, cabinY + (cabinHeight - 0.08f) * 0.5f, cabinZ});
  AddBox(mesh, {k.width - 0.18f, 0.08f, cabinLength * 0.92f}, paint, {0, k.height - 0.04f, cabinZ});
  // Pillars between the windows, in the paint.
  for (float z : {-0.5f, 0.0f, 0.5f})
    AddBox(mesh, {k.width - 0.16f, cabinHeight - 0.1f, 0.08f}, paint,
           {0, cabinY + cabinHeight * 0.5f, cabinZ + z * (cabinLength - 0.1f)});
  // The sign stands on top of k.height, from 1.45 to 1.67, so it lies outside the collider. The
  // band is eight touching boxes of 0.25 m, alternately paint and black, running from z -1.125 to
  // 0.875.
  if (k.style == Style::Taxi) {
    AddBox(mesh, {0.7f, 0.22f, 0.3f}, Hex(0xfafafa), {0, k.height + 0.11f, cabinZ});
    AddBox(mesh, {0.72f, 0.06f, 0.32f}, Hex(0x1b1b1b), {0, k.height + 0.16f, cabinZ});
    // The chequered band along the sides.
    for (int i = 0; i < 8; ++i)
      AddBox(mesh, {k.width + 0.02f, 0.1f, 0.25f}, i % 2 ? Hex(0x1b1b1b) : paint,
             {0, kClearance + lower - 0.12f, -1.0f + 0.25f * float(i)});
  }
  AddEnds(mesh, k, kClearance + lower * 0.65f);
  return mesh;
}

// A one-box van with a short bonnet.
Mesh VanBody(const Kind& k, Color paint) {
  Mesh mesh;
  const float bonnet = 0.8f;
  const float boxTop = k.height;
  // The load box takes all the length behind the bonnet. Shifting it back by half the bonnet keeps
  // its rear on the body's end: 4.0 m centred on -0.4 runs from -2.4 to 1.6.
  const float boxLength = k.length - bonnet;
  AddBox(mesh, {k.width, boxTop - kClearance, boxLength}, paint,
         {0, (boxTop + kClearance) * 0.5f, -bonnet * 0.5f});
  // The extra 0.02 of length sinks the bonnet a centimetre into the load box, so no gap shows at
  // the joint.
  AddBox(mesh, {k.width, 0.6f, bonnet + 0.02f}, paint,
         {0, kClearance + 0.3f, k.length * 0.5f - bonnet * 0.5f});
  AddBox(mesh, {k.width - 0.1f, 0.65f, 0.06f}, kGlass, {0, boxTop - 0.55f, k.length * 0.5f - bonnet + 0.01f});
  // Cab side windows only; the load space is blind.
  AddBox(mesh, {k.width + 0.02f, 0.55f, 0.9f}, kGlass,
         {0, boxTop - 0.55f, k.length * 0.5f - bonnet - 0.5f});
  AddBox(mesh, {k.width + 0.02f, 0.12f, boxLength - 0.2f}, Hex(0x3c6e9a),
         {0, kClearance + 0.9f, -bonnet * 0.5f});
  AddEnds(mesh, k, kClearance + 0.45f);
  return mesh;
}

// A cab in the paint in front of a white cargo box with a stripe.
Mesh BoxTruckBody(const Kind& k, Color paint) {
  Mesh mesh;
  const float cabLength = 1.8f;
  const float cabHeight = 2.3f;
  const float front = k.length * 0.5f;
  AddBox(mesh, {k.width - 0.2f, cabHeight - kClearance, cabLength}, paint,
         {0, (cabHeight + kClearance) * 0.5f, front - cabLength * 0.5f});
  AddBox(mesh, {k.width - 0.3f, 0.7f, 0.06f}, kGlass, {0, cabHeight - 0.5f, front + 0.01f});
  AddBox(mesh, {k.width - 0.18f, 0.6f, 1.0f}, kGlass, {0, cabHeight - 0.5f, front - 0.7f});
  // The 0.15 is the gap between cab and cargo box. With a length of 6.8 the box is 4.85 long and
  // runs from -3.4 to 1.45, and the cab starts at 1.6.
  const float boxLength = k.length - cabLength - 0.15f;
  const float boxZ = -front + boxLength * 0.5f;
  // The cargo floor at 0.9 is exactly the top of the 0.45 radius wheels, so a larger wheel would
  // poke into the box.
  AddBox(mesh, {k.width, k.height - 0.9f, boxLength}, Hex(0xf1f1ee),
         {0, 0.9f + (k.height - 0.9f) * 0.5f, boxZ});
  AddBox(mesh, {k.width + 0.02f, 0.35f, boxLength - 0.3f}, paint, {0, 1.5f, boxZ});
  AddBox(mesh, {k.width - 0.4f, 0.3f, k.length - 0.4f}, kTrim, {0, kClearance + 0.25f, 0});
  AddEnds(mesh, k, kClearance + 0.5f);
  return mesh;
}

// A city bus: a long box with a band of windows, a big windscreen and a white roof.
Mesh BusBody(const Kind& k, Color paint) {
  Mesh mesh;
  const float front = k.length * 0.5f;
  AddBox(mesh, {k.width, k.height - kClearance, k.length}, paint,
         {0, (k.height + kClearance) * 0.5f, 0});
  // The band is 8.8 m long and centred on z -0.3, so it runs from -4.7 to 4.1. The pillars that
  // divide it are 0.02 wider still, which puts them a centimetre proud of the glass.
  AddBox(mesh, {k.width + 0.02f, 0.9f, k.length - 1.2f}, kGlass, {0, k.height - 0.85f, -0.3f});
  for (int i = 0; i < 6; ++i)  // window pillars
    AddBox(mesh, {k.width + 0.04f, 0.9f, 0.1f}, paint,
           {0, k.height - 0.85f, -front + 0.9f + 1.45f * float(i)});
  AddBox(mesh, {k.width - 0.2f, 1.3f, 0.06f}, kGlass, {0, k.height - 1.1f, front + 0.01f});
  AddBox(mesh, {k.width - 0.1f, 0.06f, k.length - 0.2f}, Hex(0xf4f4f4), {0, k.height + 0.03f, 0});
  // Doors on the kerb side, behind the front axle and in the middle.
  for (float z : {front - 1.3f, -0.6f})
    AddBox(mesh, {0.04f, 1.9f, 1.1f}, Hex(0x394a5a), {k.width * 0.5f + 0.01f, kClearance + 1.05f, z});
  // A dark panel above the windscreen, with an amber strip set 0.01 further forward so that it
  // shows in front.
  AddBox(mesh, {1.4f, 0.25f, 0.04f}, Hex(0x111111), {0, k.height - 0.25f, front + 0.02f});
  AddBox(mesh, {1.2f, 0.14f, 0.04f}, Hex(0xffb300), {0, k.height - 0.25f, front + 0.03f});
  AddEnds(mesh, k, kClearance + 0.55f);
  return mesh;
}

Mesh BodyMesh(const Kind& k) {
  const Color paint = Hex(k.paint);
  switch (k.style) {
    case Style::Van: return VanBody(k, paint);
    case Style::BoxTruck: return BoxTruckBody(k, paint);
    case Style::Bus: return BusBody(k, paint);
    // A Style added without its own case also ends up here and gets a car body.
    default: return CarBody(k, paint);
  }
}

// A wheel about its own centre, the axle along X: tyre, rim and spokes that show it turning.
Mesh WheelMesh(float radius) {
  Mesh mesh;
  // Turns the cylinders' axis onto X, the axis the wheel rolls about.
  const Quat axle = engine::AngleAxis(90, {0, 0, 1});
  const float rim = radius * 0.55f;
  MeshBuilder::Merge(mesh, MeshBuilder::Cylinder(radius, kWheelWidth, 14, Hex(0x1b1b1b)), At(Vec3(0), axle));
  MeshBuilder::Merge(mesh, MeshBuilder::Cylinder(rim, kWheelWidth + 0.02f, 12, Hex(0xb8bcc4)),
                     At(Vec3(0), axle));
  // Each box spans nearly the whole rim, so three of them at 60 degree steps make six spokes.
  // Tyre, rim and spokes are 0.28, 0.30 and 0.32 wide, so each layer stands a centimetre proud of
  // the one before on both faces.
  for (float spoke : {0.0f, 60.0f, 120.0f})
    MeshBuilder::Merge(mesh, MeshBuilder::Box({kWheelWidth + 0.04f, rim * 1.9f, 0.06f}, Hex(0x4a4e55)),
                       At(Vec3(0), engine::AngleAxis(spoke, {1, 0, 0})));
  return mesh;
}

// Four amber lamps at the corners; lit ones glow, unlit ones are a dull orange.
Mesh HazardMesh(const Kind& k, Color color) {
  Mesh mesh;
  // Keeps the hazards clear above the lamps of AddEnds: 0.92 against 0.69 on a car, and 1.05
  // against 0.85 on the bus.
  const float y = k.style == Style::Bus || k.style == Style::BoxTruck ? kClearance + 0.75f
                                                                      : kClearance + 0.62f;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f})
      AddBox(mesh, {0.16f, 0.1f, 0.06f}, color,
             {x * (k.width * 0.5f - 0.08f), y, z * (k.length * 0.5f + 0.03f)});
  return mesh;
}

// What every copy of one kind shares.
struct KindAssets {
  // The template's build function holds a copy of this struct, so these shared pointers keep the
  // meshes alive for as long as the template exists.
  std::shared_ptr<const Mesh> body, wheel, hazardsOff, hazardsOn;
  std::shared_ptr<const engine::Material> paint, lamp;
  engine::ClipRef horn, burning;
};

// Goes through one place so that every part gets the traffic layer itself, whatever the root's
// layer is.
GameObject& Child(GameObject& parent, const std::string& name, Vec3 localPosition = Vec3(0)) {
  GameObject& child = parent.GetScene().CreateObject(name, &parent);
  child.SetLayer(kTrafficLayer);
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

// Wheels and the unlit hazards pass no material, which leaves the renderer's material null; their
// colours are in the mesh.
void Draw(GameObject& object, std::shared_ptr<const Mesh> mesh,
          std::shared_ptr<const engine::Material> material = nullptr) {
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.material = std::move(material);
}

// k must be an element of kKinds itself and not a copy, because its index is worked out from its
// address below.
void BuildVehicle(GameObject& root, const Kind& k, const KindAssets& a) {
  root.SetLayer(kTrafficLayer);
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.SetMass(k.mass);
  // In its lane the manager moves it; the level of detail sets the rest.
  body.SetKinematic(true);
  body.SetUseGravity(false);

  GameObject& colliderObj = Child(root, "Collider");  // child 0
  auto& shell = colliderObj.AddComponent<engine::BoxCollider>();
  // Covers the body from the underside to k.height: on a sedan 1.15 tall, centred at 0.875, so
  // from 0.3 to 1.45. The space beneath is left to the wheel colliders.
  shell.SetSize({k.width, k.height - kClearance, k.length});
  shell.SetCenter({0, (k.height + kClearance) * 0.5f, 0});

  auto& horn = root.AddComponent<engine::AudioSource>();
  horn.clip = a.horn;
  horn.spatial = true;
  horn.minDistance = 6;

  GameObject& bodyObj = Child(root, "Body");
  Draw(bodyObj, a.body, a.paint);

  // The subtraction recovers the row number from the address of k. Places and names are read with
  // the same index, and entries 0 and 1 must be the front wheels, since the loop below sorts them
  // by i < 2.
  const auto places = TrafficCarLook(int(&k - kKinds.data())).WheelCentres();
  const auto& names = kTrafficWheelNames;
  // Default-constructed only to read its targetPosition. The loop leaves each wheel's own target
  // at its default too, so setting one there means changing the mount offset with it.
  const engine::JointSpring rest;
  auto& handler = root.AddComponent<traffic::AICarHandler>();
  auto& refs = root.AddComponent<traffic::VehicleRefData>();
  for (int i = 0; i < 4; ++i) {
    // The mount sits half the travel above the drawn wheel, so at rest the tyre meets the road.
    GameObject& mount = Child(root, std::string("WheelCollider ") + names[i],
                              places[i] + Vec3(0, 0.3f * rest.targetPosition, 0));
    auto& wheel = mount.AddComponent<engine::WheelCollider>();
    wheel.radius = k.wheelRadius;
    // The same 0.3 is used in the mount's offset above; change both together or the tyres will
    // float above the road or sink into it.
    wheel.suspensionDistance = 0.3f;
    wheel.suspensionSpring.spring = k.spring;
    // Scales with the spring, so heavier kinds are damped in proportion: 35000 gives 4550 and the
    // bus's 110000 gives 14300.
    wheel.suspensionSpring.damper = k.spring * 0.13f;
    (i < 2 ? handler.Config.FrontWheels : handler.Config.RearWheels).emplace_back(&wheel);
  }
  // The drawn wheels are separate objects from the collider mounts. They are added in the same
  // order, front pair then rear pair, so entry i of WheelTransforms matches collider i counted
  // through FrontWheels and then RearWheels.
  for (int i = 0; i < 4; ++i) {
    GameObject& drawn = Child(root, std::string("Wheel ") + names[i], places[i]);
    Draw(drawn, a.wheel);
    handler.Config.WheelTransforms.emplace_back(&drawn);
    refs.Wheels.emplace_back(&drawn);
  }

  GameObject& off = Child(root, "HazardLightsOff");
  Draw(off, a.hazardsOff);
  // The lit set starts far below the road, where it is out of sight without being switched off.
  GameObject& on = Child(root, "HazardLightsOn", Vec3(0, -10000, 0));
  Draw(on, a.hazardsOn, a.lamp);
  refs.HazardLightsOff = &off;
  refs.HazardLightsOn = &on;

  GameObject& burningObj = Child(root, "BurningAudio", Vec3(0, 1, 0));
  auto& burning = burningObj.AddComponent<engine::AudioSource>();
  burning.clip = a.burning;
  burning.loop = true;
  burning.spatial = true;
  burning.minDistance = 5;

  handler.BurningAudioSource = &burning;
  handler.VehicleBodyRenderer = bodyObj.GetComponent<engine::MeshRenderer>();
  handler.Config.CenterOfMass = Vec3(0, -0.3f, 0);  // low, so a knocked car rolls over less
  handler.Config.ForwardStiffness = 1;
  handler.Config.SidewaysStiffness = 1;
  // Still in mph, as in the table; nothing is converted here.
  handler.Config.MaxSpeed = k.maxSpeed;
}

// Takes a plain function pointer, so only lambdas without captures can be passed.
engine::Template EffectTemplate(std::string name, void (*build)(GameObject&)) {
  return {std::move(name), build};
}

}  // namespace

int TrafficKindCount() { return int(kKinds.size()); }

// Builds a kind's meshes on first request and keeps them until the program ends. The vector never
// changes size and each look has its own allocation, so returned references stay valid. The
// filling is not locked, so calls must not overlap on several threads.
const TrafficLook& TrafficCarLook(int index) {
  static std::vector<std::unique_ptr<TrafficLook>> looks(kKinds.size());
  // An index such as -1 or 7 is logged and answered with the first sedan, so callers always get a
  // usable look.
  if (index < 0 || index >= TrafficKindCount()) {
    engine::log::Error("content: no traffic kind " + std::to_string(index) + "; kind 0 instead");
    index = 0;
  }
  std::unique_ptr<TrafficLook>& look = looks[std::size_t(index)];
  if (!look) {
    const Kind& k = kKinds[std::size_t(index)];
    // The values are matched to TrafficLook's fields by position, and many are floats in a row, so
    // a swapped pair would still compile. Keep this order in step with the struct.
    look = std::make_unique<TrafficLook>(TrafficLook{
        k.name, std::make_shared<const Mesh>(BodyMesh(k)),
        std::make_shared<const Mesh>(WheelMesh(k.wheelRadius)),
        std::make_shared<const Mesh>(HazardMesh(k, Hex(0x8a4a12))),
        engine::MakeMaterial(engine::White(), "TrafficPaint"), k.length, k.width, k.height,
        kClearance, k.wheelRadius, kWheelWidth, k.axleFront, k.axleRear, k.track});
  }
  return *look;
}

// Vehicles are appended to the manager's CarTemplates, which is not cleared first, so a second
// call would list every kind again.
TrafficTemplates& AddTrafficVehicles(traffic::TrafficLaneManager& manager, GameObject& owner) {
  NameTrafficLayer();
  auto& shelf = owner.AddComponent<TrafficTemplates>();

  const engine::ClipRef horn = MakeClip("Horn");
  const engine::ClipRef burning = MakeClip("BurningLoop");
  // One white material serves all the kinds, because the paint colours are already in the meshes.
  auto paint = engine::MakeMaterial(engine::White(), "TrafficPaint");
  auto lamp = std::make_shared<engine::Material>();
  lamp->name = "HazardLit";
  lamp->color = Hex(0xffb020);
  // Unlit means scene lighting does not darken it, which is what makes the lamps seem to glow.
  lamp->unlit = true;

  for (const Kind& kind : kKinds) {
    const TrafficLook& look = TrafficCarLook(int(&kind - kKinds.data()));
    KindAssets assets;
    assets.body = look.body;
    assets.wheel = look.wheel;
    assets.hazardsOff = look.hazards;
    // Made in white so that the amber comes from the lamp material alone. The unlit set carries
    // its dull orange in the mesh instead.
    assets.hazardsOn = std::make_shared<const Mesh>(HazardMesh(kind, engine::White()));
    assets.paint = paint;
    assets.lamp = lamp;
    assets.horn = horn;
    assets.burning = burning;
    // The build function keeps a reference to the table row, which is fine because kKinds lasts
    // for the whole program, and BuildVehicle needs that very address. The assets are copied in,
    // since the local variable ends with this loop pass.
    shelf.vehicles.push_back(std::make_unique<engine::Template>(engine::Template{
        std::string("Traffic ") + kind.name,
        [&kind, assets](GameObject& root) { BuildVehicle(root, kind, assets); }}));
  }

  shelf.sparks = std::make_unique<engine::Template>(EffectTemplate("Sparks", [](GameObject& root) {
    engine::ParticleSettings s = particles::Sparks();
    s.playOnAwake = false;  // the pool plays one where a hit lands
    root.AddComponent<engine::ParticleSystem>(std::move(s));
  }));
  shelf.smoke = std::make_unique<engine::Template>(EffectTemplate("CarSmoke", [](GameObject& root) {
    root.AddComponent<engine::ParticleSystem>(particles::Smoke());
  }));
  shelf.fire = std::make_unique<engine::Template>(EffectTemplate("CarFire", [](GameObject& root) {
    root.AddComponent<engine::ParticleSystem>(particles::Fire());
  }));
  shelf.explosion = std::make_unique<engine::Template>(
      EffectTemplate("CarExplosion", [](GameObject& root) { particles::AddExplosion(root); }));
  // A flat, nearly black material, given to the manager as a shared pointer, unlike the templates.
  auto burnt = std::make_shared<engine::Material>();
  burnt->name = "Burnt";
  burnt->color = engine::Rgb(0.16f, 0.14f, 0.13f);
  shelf.burnt = burnt;

  // Each template has its own allocation, so these pointers would survive the vector growing, but
  // not the removal of an entry from the shelf.
  for (const auto& vehicle : shelf.vehicles) manager.CarTemplates.push_back({vehicle.get()});
  manager.HitParticle = shelf.sparks.get();
  manager.SmokeParticlesTemplate = shelf.smoke.get();
  manager.FireParticlesTemplate = shelf.fire.get();
  manager.ExplosionParticlesTemplate = shelf.explosion.get();
  manager.BurntMaterial = shelf.burnt;
  return shelf;
}

}  // namespace content
