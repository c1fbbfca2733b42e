// Templates of the player's vehicles (cars and motorbikes), the on-foot character with its
// pistol and the missile, the respawn points, and the motorbike gauges on the HUD.
//
// Every vehicle root carries VehicleEnterExit, its controller and RunOverEnemies, is tagged
// "Player" and has the children MachineGun (hidden until a chase mission shows it), LeftSpot and
// RightSpot (missile launch points). Its "Get Out Position" is made by VehicleEnterExit.
#include "content/vehicle_templates.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "content/effects.h"
#include "content/sounds.h"
#include "content/vehicle_sounds.h"
#include "content/template_shelf.h"
#include "content/ui_builder.h"
#include "content/vehicle_models.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "game/bike_gui.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "missions/missile_shoot.h"
#include "missions/player_weapon.h"
#include "missions/vehicle_run_over.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"
#include "packages/first_person_controller.h"

namespace content {

namespace {

using engine::GameObject;
using engine::ObjectRef;
using engine::Ref;
using engine::Vec3;

// Launch points, either side of the nose and closer together than a car is wide, so a pair
// fired at a car straight ahead hits it with both missiles.
constexpr Vec3 kLeftSpot{-0.5f, 0.8f, 2.2f};
constexpr Vec3 kRightSpot{0.5f, 0.8f, 2.2f};
constexpr Vec3 kMachineGun{0, 1.6f, 0.5f};
constexpr Vec3 kEyeHeight{0, 1.7f, 0};
// The pistol in view, camera space: low on the right.
constexpr Vec3 kPistol{0.2f, -0.19f, 0.55f};
constexpr Vec3 kPistolMuzzle{0, 0.03f, 0.14f};  // pistol space
constexpr float kFireGunSeconds = 0.35f;  // the pistol's rate of fire: one shot per clip
// A missile covers 4 m in a physics step. Its collider trails that far behind its nose, so it
// meets what it passed through during the step instead of flying through thin things.
constexpr float kMissileReach = missions::MissileShoot::kSpeed * engine::Time::kFixedStep;

// The roof gun the chase missions show: a mount, a drum and a long barrel, one mesh for all.
std::shared_ptr<const engine::Mesh> MachineGunMesh() {
  static const std::shared_ptr<const engine::Mesh> mesh = [] {
    engine::Mesh m;
    const engine::Color steel = engine::Hex(0x303236), dark = engine::Hex(0x1c1d20);
    engine::MeshBuilder::Merge(m, engine::MeshBuilder::Box({0.35f, 0.12f, 0.35f}, dark),
                               glm::translate(engine::Mat4(1.0f), Vec3(0, -0.12f, 0)));
    engine::MeshBuilder::Merge(m, engine::MeshBuilder::Box({0.22f, 0.2f, 0.5f}, steel),
                               glm::translate(engine::Mat4(1.0f), Vec3(0, 0.04f, 0)));
    engine::MeshBuilder::Merge(m, engine::MeshBuilder::Box({0.07f, 0.07f, 0.9f}, dark),
                               glm::translate(engine::Mat4(1.0f), Vec3(0, 0.06f, 0.65f)));
    return std::make_shared<const engine::Mesh>(std::move(m));
  }();
  return mesh;
}

// The shell around a vehicle's body, root space.
struct Shell {
  Vec3 size;
  Vec3 center;
};
constexpr Shell kCarShell{{1.8f, 0.7f, 4.2f}, {0, 0.8f, 0}};
constexpr Shell kBikeShell{{0.4f, 0.6f, 1.5f}, {0, 0.75f, 0}};

// The HUD widgets every motorbike's BikeGUI drives.
struct BikeGauges {
  Ref<engine::ui::Image> needle;
  Ref<engine::ui::Image> shiftBar;
  Ref<engine::ui::Text> speed;
  Ref<engine::ui::Text> gear;
};

BikeGauges BuildBikeGauges(engine::Scene& scene, GameObject& bikeControls) {
  namespace pal = palette;
  UiBuilder ui(scene);
  GameObject& panel = ui.Node(bikeControls, "BikeGUI", At({0.5f, 0}, {0, 95}, {320, 150}));
  ui.Box(panel, "Back", Stretch(), {0, 0, 0, 0.35f});
  BikeGauges gauges;
  ui.Box(panel, "Tachometer", At({0, 0.5f}, {75, 10}, {120, 120}), pal::kNeutral, "gauge");
  gauges.needle = Ref<engine::ui::Image>(
      &ui.Box(panel, "tachometerNeedle", At({0, 0.5f}, {75, 10}, {6, 54}), pal::kStop));
  gauges.speed =
      Ref<engine::ui::Text>(&ui.Label(panel, "speedText", "0", 40, At({1, 1}, {-90, -45}, {150, 50})));
  ui.Label(panel, "SpeedUnit", "km/h", 18, At({1, 1}, {-90, -80}, {150, 24}), pal::kDim);
  gauges.gear =
      Ref<engine::ui::Text>(&ui.Label(panel, "GearText", "N", 30, At({1, 0}, {-130, 38}, {50, 40})));
  ui.Box(panel, "ShiftBack", At({1, 0}, {-60, 14}, {100, 10}), pal::kNeutral);
  gauges.shiftBar = Ref<engine::ui::Image>(
      &ui.Box(panel, "barShiftGUI", At({1, 0}, {-60, 14}, {100, 10}), {0.3f, 0.7f, 1, 1}));
  return gauges;
}

GameObject& Child(GameObject& parent, const char* name, Vec3 localPosition) {
  GameObject& child = parent.GetScene().CreateObject(name, &parent);
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

// The body, its shell and its wheel colliders ("WheelCollider FL" under the drawn "Wheel FL"),
// in the order of the wheel layout. The root stands on the ground: the wheels' mounts sit half
// their travel above the drawn wheels' centres, so at rest the wheels touch the road.
std::vector<engine::WheelCollider*> AddVehicleBody(GameObject& root, bool bike) {
  const WheelLayout& layout = VehicleWheelLayout(bike);
  const Shell& shellShape = bike ? kBikeShell : kCarShell;
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.SetMass(bike ? 250.0f : 1200.0f);
  // Drawn between physics steps, so the vehicle and the camera following it move evenly at any
  // frame rate.
  body.SetInterpolation(engine::Interpolation::Interpolate);
  // Low, so the car does not roll over in a corner.
  body.SetCenterOfMass(Vec3(0, layout.radius, 0));
  // A bike on two wheels would fall over: it keeps upright and only turns on its heading; the
  // rider's lean is drawn.
  if (bike) body.SetConstraints(engine::Freeze::RotationX | engine::Freeze::RotationZ);
  auto& shell = root.AddComponent<engine::BoxCollider>();
  shell.SetSize(shellShape.size);
  shell.SetCenter(shellShape.center);
  const engine::JointSpring spring;
  const float travel = engine::WheelCollider{}.suspensionDistance;
  std::vector<engine::WheelCollider*> colliders;
  for (const WheelPlace& place : layout.wheels) {
    GameObject& o = root.GetScene().CreateObject(std::string("WheelCollider ") + place.name, &root);
    o.GetTransform().SetLocalPosition(place.center + Vec3(0, travel * spring.targetPosition, 0));
    auto& wheel = o.AddComponent<engine::WheelCollider>();
    wheel.radius = layout.radius;
    if (bike) {
      // The default springs suit a car's share of weight per wheel; a bike's is about half.
      wheel.suspensionSpring.spring = 14000;
      wheel.suspensionSpring.damper = 1900;
    }
    colliders.push_back(&wheel);
  }
  return colliders;
}

// How each vehicle drives: the better the unlock, the livelier. Torque per driven wheel (N m),
// top speed (km/h), steering lock (degrees) and body mass (kg).
struct Handling {
  float torque;
  float topSpeed;
  float steer;
  float mass;
};
constexpr std::array<Handling, 12> kHandling = {{
    {800, 150, 32, 1150},   // 0 hatchback: easy to drive
    {850, 160, 30, 1300},   // 1 taxi
    {950, 150, 28, 1700},   // 2 pickup: heavy, slow to turn
    {240, 160, 26, 230},    // 3 street bike
    {1250, 200, 28, 1450},  // 4 muscle: strong and fast
    {1100, 195, 30, 1350},  // 5 patrol
    {900, 140, 27, 1900},   // 6 delivery van
    {230, 140, 30, 200},    // 7 dirt bike: nimble
    {1050, 205, 31, 1250},  // 8 coupe
    {1150, 170, 29, 1800},  // 9 off-roader
    {1400, 240, 30, 1100},  // 10 racer
    {300, 190, 22, 300},    // 11 chopper: fast, wide turns
}};

engine::Template MakeVehicleTemplate(int vehicle, const BikeGauges& gauges) {
  const bool bike = IsMotorbike(vehicle);
  return {"Vehicle " + std::to_string(vehicle), [vehicle, bike, gauges](GameObject& root) {
            root.SetTag("Player");
            AddVehicleModel(root, vehicle, bike, AddVehicleBody(root, bike));
            const Handling& handling = kHandling[std::size_t(vehicle) % kHandling.size()];
            root.GetComponent<engine::Rigidbody>()->SetMass(handling.mass);
            if (bike) {
              auto& controller = root.AddComponent<packages::BikeController>();
              controller.motorTorque = handling.torque;
              controller.topSpeed = handling.topSpeed;
              controller.maxSteerAngle = handling.steer;
              auto& gui = root.AddComponent<game::BikeGUI>();
              gui.tachometerNeedle = gauges.needle;
              gui.barShiftGUI = gauges.shiftBar;
              gui.speedText = gauges.speed;
              gui.GearText = gauges.gear;
            } else {
              auto& controller = root.AddComponent<packages::CarController>();
              controller.motorTorque = handling.torque;
              controller.topSpeed = handling.topSpeed;
              controller.maxSteerAngle = handling.steer;
            }
            AddVehicleSounds(root);
            // The collision reaction of the game beside the controller's: soldiers run over.
            root.AddComponent<missions::RunOverEnemies>();
            GameObject& gun = Child(root, "MachineGun", kMachineGun);
            gun.AddComponent<engine::MeshRenderer>(MachineGunMesh(), nullptr);
            gun.SetActive(false);
            GameObject& left = Child(root, "LeftSpot", kLeftSpot);
            GameObject& right = Child(root, "RightSpot", kRightSpot);
            auto& enterExit = root.AddComponent<game::VehicleEnterExit>();
            enterExit.ThisIsBike = bike;
            enterExit.MachineGun = ObjectRef(&gun);
            enterExit.LeftSpot = ObjectRef(&left);
            enterExit.RightSpot = ObjectRef(&right);
            SetLayerBelow(root, kPlayerLayer);
          }};
}

GameObject& Drawn(GameObject& parent, const char* name, Vec3 localPosition, engine::Mesh mesh,
                  std::shared_ptr<const engine::Material> material = nullptr) {
  GameObject& part = Child(parent, name, localPosition);
  part.AddComponent<engine::MeshRenderer>(std::make_shared<const engine::Mesh>(std::move(mesh)),
                                          std::move(material));
  return part;
}

// The pistol in the camera's view with its muzzle flash (hidden) at the barrel's end.
GameObject& AddPistol(GameObject& camera) {
  engine::Mesh mesh;
  const engine::Color slide = engine::Hex(0x3a3c42), frame = engine::Hex(0x232428);
  const engine::Color skin = engine::Hex(0xe0b48a), sleeve = engine::Hex(0x3b6ea5);
  auto part = [&mesh](Vec3 size, Vec3 at, engine::Color color) {
    engine::MeshBuilder::Merge(mesh, engine::MeshBuilder::Box(size, color),
                               glm::translate(engine::Mat4(1.0f), at));
  };
  part({0.045f, 0.035f, 0.2f}, {0, 0.045f, 0.03f}, slide);  // the slide over the barrel
  part({0.04f, 0.03f, 0.17f}, {0, 0.015f, 0.02f}, frame);
  part({0.04f, 0.1f, 0.05f}, {0, -0.045f, -0.05f}, frame);  // the grip
  // The hand round the grip and the sleeve behind it, so the gun reads as held.
  part({0.07f, 0.07f, 0.08f}, {0.005f, -0.04f, -0.06f}, skin);
  part({0.09f, 0.09f, 0.22f}, {0.01f, -0.07f, -0.2f}, sleeve);
  GameObject& pistol = Drawn(camera, "Gun", kPistol, std::move(mesh));
  GameObject& flash = Drawn(pistol, "Flash", kPistolMuzzle,
                            engine::MeshBuilder::Sphere(0.05f, 4, 6, engine::White()),
                            GlowMaterial(engine::Hex(0xffd75a)));
  flash.SetActive(false);
  return flash;
}

// "FireGun": the pistol kicks up and settles; the visible bullet leaves as it kicks.
engine::AnimationClip FireGunClip() {
  engine::AnimationClip clip(missions::PlayerWeapon::kFireClip, engine::WrapMode::Once,
                             engine::KeyInterpolation::Smooth);
  clip.length = kFireGunSeconds;
  clip.Track("FirstPersonCamera/Gun")
      .Rotation(0, Vec3(0))
      .Rotation(0.05f, Vec3(-18, 0, 0))
      .Rotation(kFireGunSeconds, Vec3(0))
      .Position(0, kPistol)
      .Position(0.05f, kPistol + Vec3(0, 0.01f, -0.05f))
      .Position(kFireGunSeconds, kPistol);
  clip.Event(0, "newbullet", "PlayerWeapon");
  return clip;
}

struct PistolTemplates {
  const engine::Template* bullet = nullptr;
  const engine::Template* hit = nullptr;
};

engine::Template MakeCharacterTemplate(game::canvas_handler& h, PistolTemplates pistol) {
  return {"PlayerCharacter", [&h, pistol](GameObject& root) {
            root.SetTag("PlayerCollider");
            // The camera first: the weapon's NormalCamera is the character's child 0.
            GameObject& camera = Child(root, "FirstPersonCamera", kEyeHeight);
            AddGameCamera(camera);
            GameObject& flash = AddPistol(camera);
            auto& walker = root.AddComponent<packages::FirstPersonController>();
            walker.footstepClips = {MakeClip("FootstepLeft"), MakeClip("FootstepRight")};
            AddCharacterModel(root);
            auto& capsule = root.AddComponent<engine::CapsuleCollider>();
            capsule.SetRadius(walker.radius);
            capsule.SetHeight(kEyeHeight.y + 0.1f);
            capsule.SetCenter(Vec3(0, (kEyeHeight.y + 0.1f) * 0.5f, 0));
            // The walker moves the character itself; a kinematic body lets the places it walks
            // into (water, a mission's place) notice it.
            auto& body = root.AddComponent<engine::Rigidbody>();
            body.SetKinematic(true);
            body.SetUseGravity(false);
            auto& weapon = root.AddComponent<missions::PlayerWeapon>();
            weapon.Flash = ObjectRef(&flash);
            weapon.BulletTemplate = pistol.bullet;
            weapon.BulletHitEffect = pistol.hit;
            // After the weapon: the clip's event is resolved against it.
            root.AddComponent<engine::Animation>().AddClip(FireGunClip());
            auto& cameraSwitch = root.AddComponent<packages::CharacterCameraSwitch>();
            cameraSwitch.characterCamera = ObjectRef(&camera);
            cameraSwitch.vehicleCamera = h.MainCamera;
            SetLayerBelow(root, kPlayerLayer);
          }};
}

// A white body with a red nose and fins, drawn along +z, and its glowing exhaust.
struct MissileLooks {
  std::shared_ptr<const engine::Mesh> body, exhaust;
  std::shared_ptr<const engine::Material> glow;
};

MissileLooks MakeMissileLooks() {
  engine::Mesh mesh;
  const engine::Quat along = engine::AngleAxis(90, Vec3(1, 0, 0));  // y onto z
  const auto at = [&](float z) {
    return glm::translate(engine::Mat4(1.0f), Vec3(0, 0, z)) * glm::mat4_cast(along);
  };
  engine::MeshBuilder::Merge(
      mesh, engine::MeshBuilder::Cylinder(0.09f, 0.9f, 8, engine::Hex(0xd9d9d9)), at(0));
  engine::MeshBuilder::Merge(
      mesh, engine::MeshBuilder::Cone(0.09f, 0.25f, 8, engine::Hex(0xc62828)), at(0.57f));
  engine::MeshBuilder::Merge(
      mesh, engine::MeshBuilder::Box({0.36f, 0.02f, 0.16f}, engine::Hex(0x555555)),
      glm::translate(engine::Mat4(1.0f), Vec3(0, 0, -0.38f)));
  return {std::make_shared<const engine::Mesh>(std::move(mesh)),
          std::make_shared<const engine::Mesh>(
              engine::MeshBuilder::Sphere(0.08f, 4, 6, engine::White())),
          GlowMaterial(engine::Hex(0xff9a3c))};
}

engine::Template MakeMissileTemplate(const engine::Template* explosion) {
  // Shared by every copy, so the missiles in flight are drawn together.
  return {"Missile", [explosion, looks = MakeMissileLooks()](GameObject& root) {
            root.AddComponent<engine::MeshRenderer>().mesh = looks.body;
            Child(root, "Exhaust", Vec3(0, 0, -0.5f))
                .AddComponent<engine::MeshRenderer>(looks.exhaust, looks.glow);
            auto& body = root.AddComponent<engine::Rigidbody>();
            body.SetUseGravity(false);
            body.SetMass(5);
            auto& box = root.AddComponent<engine::BoxCollider>();
            box.SetSize(Vec3(0.25f, 0.25f, kMissileReach));
            box.SetCenter(Vec3(0, 0, 0.7f - kMissileReach / 2));
            root.AddComponent<missions::MissileShoot>().Explosion = explosion;
            SetLayerBelow(root, kMissileLayer);
          }};
}

}  // namespace

void SetLayerBelow(GameObject& object, int layer) {
  object.SetLayer(layer);
  for (std::size_t i = 0; i < object.ChildCount(); ++i) SetLayerBelow(object.Child(i), layer);
}

void NamePlayerLayer() {
  engine::LayerNames::SetLayerName(kPlayerLayer, "Player");
  engine::LayerNames::SetLayerName(kMissileLayer, "Missile");
}

void AddVehicleTemplates(game::canvas_handler& h) {
  NamePlayerLayer();
  engine::Scene& scene = h.GetScene();
  GameObject* world = scene.Find("World");
  if (!world) {
    engine::log::Error("content: no World object for the vehicle templates");
    return;
  }
  TemplateShelf& shelf = ShelfOn(*world);
  // Missiles leave from the vehicle's nose: they never meet the player's own vehicle.
  if (engine::PhysicsWorld* physics = scene.GetServices().physics)
    physics->IgnoreLayerCollision(kMissileLayer, kPlayerLayer);

  BikeGauges gauges;
  if (h.BikeControls) gauges = BuildBikeGauges(scene, *h.BikeControls);

  h.Player_to_creat.clear();
  for (int vehicle = 0; vehicle < kPlayerVehicles; ++vehicle)
    h.Player_to_creat.push_back(shelf.Add(MakeVehicleTemplate(vehicle, gauges)));
  h.PlayerTemplate = shelf.Add(
      MakeCharacterTemplate(h, {&BulletTemplate(*world), &BulletHitTemplate(*world)}));
  h.MissileTemplate = shelf.Add(MakeMissileTemplate(&ExplosionTemplate(*world)));

  // Where the water respawn may put the vehicle back: the city's points on its coastal road,
  // in the plan's order.
  h.Respawn_Objects.clear();
  const city::CityPlan* plan = CityPlanOf(scene);
  if (!plan) engine::log::Error("content: no city plan for the respawn points");
  const std::size_t points = plan ? plan->respawnPoints.size() : 0;
  for (std::size_t i = 0; i < points; ++i) {
    const city::RoadPoint& at = plan->respawnPoints[i];
    GameObject& point = scene.CreateObject("RespawnPoint " + std::to_string(i), world);
    point.GetTransform().SetPosition(at.position);
    point.GetTransform().SetEulerAngles(Vec3(0, at.heading, 0));
    h.Respawn_Objects.push_back(ObjectRef(&point));
  }
}

}  // namespace content
