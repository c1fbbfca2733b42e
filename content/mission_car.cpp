// The mission AI car: a traffic car's looks on the car-AI kit, tuned to follow city routes.
#include "content/mission_car.h"

#include <memory>
#include <string>

#include "content/particle_looks.h"
#include "content/traffic_vehicles.h"
#include "engine/core/log.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "missions/car_ai_control.h"
#include "missions/layers.h"
#include "missions/waypoint_progress_tracker.h"
#include "packages/ai_car_controller.h"
#include "packages/waypoint_circuit.h"
#include "packages/wheel_visual.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vec3;

constexpr float kMass = 1200;  // kg, as the player's cars
constexpr float kTravel = 0.3f;  // suspension, metres

GameObject& Child(GameObject& parent, const std::string& name, Vec3 localPosition = Vec3(0)) {
  GameObject& child = parent.GetScene().CreateObject(name, &parent);
  child.SetLayer(engine::kDefaultLayer);
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

void Draw(GameObject& object, std::shared_ptr<const engine::Mesh> mesh,
          std::shared_ptr<const engine::Material> material = nullptr) {
  auto& renderer = object.AddComponent<engine::MeshRenderer>();
  renderer.mesh = std::move(mesh);
  renderer.material = std::move(material);
}

// Round city corners at a steady pace: slow where the road ahead turns away, quick on the
// straights, staying in its lane (little wander).
void TuneDriver(missions::CarAIControl& ai) {
  ai.m_BrakeCondition = missions::CarAIControl::BrakeCondition::TargetDirectionDifference;
  ai.m_CautiousSpeedFactor = 0.3f;
  ai.m_CautiousMaxAngle = 60;
  ai.m_LateralWanderDistance = 0.5f;
}

void TuneTracker(missions::WaypointProgressTracker& tracker) {
  tracker.lookAheadForTargetOffset = 6;
  tracker.lookAheadForTargetFactor = 0.2f;
  // Far enough ahead to brake for a corner from full speed.
  tracker.lookAheadForSpeedOffset = 15;
  tracker.lookAheadForSpeedFactor = 1.8f;
}

}  // namespace

GameObject& BuildMissionCar(GameObject& missionRoot, const MissionCarOptions& options) {
  if (missionRoot.ChildCount() > 0)
    engine::log::Error("content: mission '" + missionRoot.Name() +
                       "' already has children; its AI car is not child 0");
  const TrafficLook& look = TrafficCarLook(options.look);

  GameObject& car = Child(missionRoot, "AICar");
  if (options.enemy) car.SetTag(std::string(missions::kEnemyTag));
  auto& body = car.AddComponent<engine::Rigidbody>();
  body.SetMass(kMass);
  body.SetInterpolation(engine::Interpolation::Interpolate);
  body.SetCenterOfMass(Vec3(0, look.wheelRadius, 0));  // low: it does not roll over in a corner
  auto& shell = car.AddComponent<engine::BoxCollider>();
  shell.SetSize({look.width, look.height - look.clearance, look.length});
  shell.SetCenter({0, (look.height + look.clearance) * 0.5f, 0});

  GameObject& bodyObj = Child(car, "Body");  // 0
  Draw(bodyObj, look.body, look.paint);

  const auto places = look.WheelCentres();
  const auto& names = kTrafficWheelNames;
  const engine::JointSpring rest;
  GameObject& colliders = Child(car, "WheelColliders");  // 1
  GameObject& drawn = Child(car, "Wheels");               // 2
  for (int i = 0; i < 4; ++i) {
    // The mount sits half the travel above the drawn wheel, so at rest the tyre meets the road.
    GameObject& mount = Child(colliders, std::string("WheelCollider ") + names[i],
                              places[i] + Vec3(0, kTravel * rest.targetPosition, 0));
    auto& wheel = mount.AddComponent<engine::WheelCollider>();
    wheel.radius = look.wheelRadius;
    wheel.suspensionDistance = kTravel;
    GameObject& shown = Child(drawn, std::string("Wheel ") + names[i], places[i]);
    Draw(shown, look.wheel);
    shown.AddComponent<packages::WheelVisual>().wheel = &wheel;
  }

  Draw(Child(car, "HazardLights"), look.hazards);  // 3

  GameObject& damage = Child(car, "DamageEffect", Vec3(0, look.height * 0.7f, look.length * 0.3f));
  damage.AddComponent<engine::ParticleSystem>(particles::Smoke());
  Child(damage, "Fire").AddComponent<engine::ParticleSystem>(particles::Fire());
  damage.SetActive(false);  // 4

  GameObject& target = Child(car, "AICar Waypoint Target", Vec3(0, 0, 8));  // 5

  car.AddComponent<packages::AiCarController>();
  auto& ai = car.AddComponent<missions::CarAIControl>();
  TuneDriver(ai);
  ai.m_Driving = true;
  ai.m_Target = &target;
  auto& tracker = car.AddComponent<missions::WaypointProgressTracker>();
  TuneTracker(tracker);
  tracker.target = &target;
  if (options.route)
    tracker.circuit = options.route->GetComponent<packages::WaypointCircuit>();
  return car;
}

}  // namespace content
