// The traffic's vehicles and effects: low-poly sedans, a hatchback, a taxi, a van, a box truck
// and a bus in the look of the player's cars, each a template the lane manager copies at spawn,
// and the effect templates and burnt material the traffic cars use when they are hit.
//
// A traffic vehicle's root stands on the ground (tyres touch y = 0, nose towards +z) on the
// traffic layer, and carries its Rigidbody (kinematic, as the lane manager moves it), the horn
// AudioSource, AICarHandler and VehicleRefData. Its children, all on the traffic layer:
//   0 "Collider"            the body's box collider (VehicleRefData's ColliderObj)
//     "Body"                the body mesh, the handler's VehicleBodyRenderer
//     "WheelCollider FL" .. "WheelCollider RR"   the wheel colliders, front ones first
//     "Wheel FL" .. "Wheel RR"                   the drawn wheels, in the same order
//     "HazardLightsOff", "HazardLightsOn"        the unlit and lit hazard lights (the lit one
//                                                starts parked far below the vehicle)
//     "BurningAudio"        the burning loop, the handler's BurningAudioSource
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class GameObject;
struct Material;
class Mesh;
struct Template;
}  // namespace engine

namespace traffic {
class TrafficLaneManager;
}

namespace content {

// Layer 9, named as the on-foot weapon looks for traffic cars.
constexpr int kTrafficLayer = 9;
constexpr std::string_view kTrafficLayerName = "AIcar";
// Names the traffic layer (idempotent).
void NameTrafficLayer();

// Owns the traffic's templates and burnt material for as long as its object.
class TrafficTemplates final : public engine::Component {
  ENGINE_COMPONENT(TrafficTemplates)
 public:
  TrafficTemplates();
  ~TrafficTemplates() override;

  std::vector<std::unique_ptr<engine::Template>> vehicles;  // in the order of CarTemplates
  std::unique_ptr<engine::Template> sparks;
  std::unique_ptr<engine::Template> smoke;
  std::unique_ptr<engine::Template> fire;
  std::unique_ptr<engine::Template> explosion;
  std::shared_ptr<const engine::Material> burnt;
};

// How one kind of traffic vehicle looks, for a vehicle that looks like traffic but drives
// otherwise (a mission's AI car). The meshes are made once per kind and shared. Sizes in metres;
// the body's box stands on the ground, nose towards +z, its wheels at (+-track, wheelRadius,
// axleFront or axleRear).
struct TrafficLook {
  const char* name;
  std::shared_ptr<const engine::Mesh> body, wheel, hazards;
  std::shared_ptr<const engine::Material> paint;
  float length, width, height;
  float clearance;  // from the ground to the underside of the body
  float wheelRadius, wheelWidth;
  float axleFront, axleRear, track;

  // The wheels' centres at rest, in the order of kTrafficWheelNames.
  std::array<engine::Vec3, 4> WheelCentres() const {
    return {{{-track, wheelRadius, axleFront},
             {track, wheelRadius, axleFront},
             {-track, wheelRadius, axleRear},
             {track, wheelRadius, axleRear}}};
  }
};
inline constexpr const char* kTrafficWheelNames[4] = {"FL", "FR", "RL", "RR"};
// Kind `index` in the order of CarTemplates (sedans first); an index out of range is logged and
// answers kind 0.
const TrafficLook& TrafficCarLook(int index);
int TrafficKindCount();

// Makes the templates (kept by a TrafficTemplates on `owner`) and gives them to the manager:
// one CarTemplates record per vehicle, HitParticle, the smoke, fire and explosion templates
// and BurntMaterial. Names the traffic layer. Call while the scene loads.
TrafficTemplates& AddTrafficVehicles(traffic::TrafficLaneManager& manager,
                                     engine::GameObject& owner);

}  // namespace content
