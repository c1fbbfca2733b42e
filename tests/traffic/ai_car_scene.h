// A small scene for AICarHandler tests: a physics world and an audio model, a lane manager with
// effect templates and a burnt material, and a test car built the way traffic templates are (a
// body on four wheel colliders, drawn wheels, hazard lights, a body renderer). A driver component
// stands in for the manager's passes: the movement pass every frame, the physics step while the
// car is off its lane.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"

namespace traffic::testing {

using engine::GameObject;
using engine::Vec3;

// Calls the handler as the lane manager does.
class PassDriver : public engine::Component {
 public:
  explicit PassDriver(AICarHandler* h) : handler(h) {}
  void Update() override {
    if (enabled) handler->TrafficAIUpdate();
  }
  void FixedUpdate() override {
    const VehicleTrafficData* data = handler->GetSelfVehicleData();
    if (enabled && data && !data->IsOnRoad) handler->TrafficAIFixedUpdate();
  }
  AICarHandler* handler;
  bool enabled = true;
};

class AICarScene : public ::testing::Test {
 protected:
  static constexpr int kPlayerLayer = 10;
  static constexpr int kObstacleLayer = 11;

  AICarScene() : scene(engine::Services{.audio = &audio, .physics = &world}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, world);
    GameObject& m = scene.CreateObject("TrafficLaneManager");
    manager = &m.AddComponent<TrafficLaneManager>();
    smoke = {"Smoke", [](GameObject& o) { o.AddComponent<engine::ParticleSystem>(); }};
    fire = {"Fire", [](GameObject& o) { o.AddComponent<engine::ParticleSystem>(); }};
    explosion = {"Explosion", [](GameObject& o) { o.AddComponent<engine::ParticleSystem>(); }};
    manager->SmokeParticlesTemplate = &smoke;
    manager->FireParticlesTemplate = &fire;
    manager->ExplosionParticlesTemplate = &explosion;
    manager->BurntMaterial = burnt;
    manager->PlayerLayer = engine::LayerMask::Of(kPlayerLayer);
    manager->ObstacleLayer = engine::LayerMask::Of(kObstacleLayer);
  }
  ~AICarScene() override { engine::log::SetStderrEnabled(true); }

  // The test car: root at `position` facing +z, wheels at the corners of a 2.7 m wheelbase.
  // `drawnWheels` drawn wheels, front ones first. Set up at once, on its lane.
  AICarHandler& MakeCar(Vec3 position = Vec3(0), int drawnWheels = 4) {
    GameObject& root = scene.CreateObject("Car");
    root.GetTransform().SetPosition(position);
    car = &root;
    body = &root.AddComponent<engine::Rigidbody>();
    body->SetMass(1000);
    body->SetKinematic(true);
    body->SetUseGravity(false);
    GameObject& shell = scene.CreateObject("Collider", &root);
    auto& box = shell.AddComponent<engine::BoxCollider>();
    box.SetSize({1.8f, 1.1f, 4.2f});
    box.SetCenter({0, 0.85f, 0});
    GameObject& bodyObj = scene.CreateObject("Body", &root);
    renderer = &bodyObj.AddComponent<engine::MeshRenderer>();
    renderer->material = paint;

    handler = &root.AddComponent<AICarHandler>();
    const Vec3 places[4] = {{-0.8f, 0.34f, 1.35f}, {0.8f, 0.34f, 1.35f},
                            {-0.8f, 0.34f, -1.35f}, {0.8f, 0.34f, -1.35f}};
    wheels.clear();
    drawn.clear();
    for (int i = 0; i < 4; ++i) {
      GameObject& mount = scene.CreateObject("WheelCollider " + std::to_string(i), &root);
      mount.GetTransform().SetLocalPosition(places[i] + Vec3(0, 0.15f, 0));
      auto& wheel = mount.AddComponent<engine::WheelCollider>();
      wheel.radius = 0.34f;
      wheels.push_back(&wheel);
      (i < 2 ? handler->Config.FrontWheels : handler->Config.RearWheels).emplace_back(&wheel);
    }
    for (int i = 0; i < drawnWheels; ++i) {
      GameObject& w = scene.CreateObject("Wheel " + std::to_string(i), &root);
      w.GetTransform().SetLocalPosition(places[i % 4]);
      drawn.push_back(&w);
      handler->Config.WheelTransforms.emplace_back(&w);
    }
    hazardsOff = &scene.CreateObject("HazardLightsOff", &root);
    hazardsOff->GetTransform().SetLocalPosition(kHazardPlace);
    hazardsOn = &scene.CreateObject("HazardLightsOn", &root);
    hazardsOn->GetTransform().SetLocalPosition(Vec3(0, -10000, 0));
    GameObject& burningObj = scene.CreateObject("BurningAudio", &root);
    burning = &burningObj.AddComponent<engine::AudioSource>();
    burning->clip = std::make_shared<engine::AudioClip>(engine::AudioClip{"BurningLoop", 22050, {0.1f}});
    burning->loop = true;
    handler->BurningAudioSource = burning;
    handler->VehicleBodyRenderer = renderer;
    handler->Config.ForwardStiffness = 1;
    handler->Config.SidewaysStiffness = 1;

    record = std::make_unique<VehicleTrafficData>();
    record->VehicleObj = &root;
    record->VehicleBody = body;
    record->CarHandler = handler;
    handler->Setup(body, record.get(), hazardsOff, hazardsOn);
    driver = &root.AddComponent<PassDriver>(handler);
    return *handler;
  }

  // A static floor whose top is at y = 0, on the default layer.
  GameObject& Floor() {
    GameObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    floor.AddComponent<engine::BoxCollider>().SetSize({400, 1, 400});
    return floor;
  }

  // Frames of one physics step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(engine::Time::kFixedStep);
  }
  void Seconds(double s) { Steps(int(s / engine::Time::kFixedStep + 0.5)); }

  // How many children of the car carry a copy of that template.
  int Copies(const engine::Template& t) const {
    int n = 0;
    for (const auto& child : car->Children())
      if (child->Name() == t.name && !child->Destroying()) ++n;
    return n;
  }

  bool LitShown() const { return hazardsOn->GetTransform().LocalPosition() == kHazardPlace; }
  bool UnlitShown() const { return hazardsOff->GetTransform().LocalPosition() == kHazardPlace; }

  static constexpr Vec3 kHazardPlace{0, 0.9f, 0};

  engine::PhysicsWorld world;  // before the scene: it outlives the scene's bodies
  engine::AudioSystem audio;
  engine::Scene scene;
  engine::Template smoke, fire, explosion;
  std::shared_ptr<const engine::Material> paint = engine::MakeMaterial(engine::Hex(0x2f6fb5), "Paint");
  std::shared_ptr<const engine::Material> burnt = engine::MakeMaterial(engine::Hex(0x202020), "Burnt");
  TrafficLaneManager* manager = nullptr;

  GameObject* car = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  AICarHandler* handler = nullptr;
  PassDriver* driver = nullptr;
  std::vector<engine::WheelCollider*> wheels;
  std::vector<GameObject*> drawn;
  GameObject* hazardsOff = nullptr;
  GameObject* hazardsOn = nullptr;
  engine::AudioSource* burning = nullptr;
  std::unique_ptr<VehicleTrafficData> record;
};

}  // namespace traffic::testing
