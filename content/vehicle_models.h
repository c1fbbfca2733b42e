// Low-poly looks of the player's vehicles and the on-foot character, built from boxes and
// cylinders: a body and a cabin for the cars, a frame, a tank, a fork and a rider for the
// motorbikes, and wheels of their own that follow the wheel colliders. The colours match the
// garage pictures.
//
// A vehicle's looks hang under its child "Model" (the motorbike controller leans it into turns):
// the body mesh on "Model" itself, then "Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR" on cars,
// "Wheel Front" and "Wheel Rear" on motorbikes (each a WheelVisual), and on motorbikes "Fork"
// (turned with the front wheel's steer) and "Rider" (shown while somebody rides).
#pragma once

#include <span>

#include "engine/core/math.h"

namespace engine {
class GameObject;
class WheelCollider;
}  // namespace engine

namespace content {

struct WheelPlace {
  const char* name;     // "FL": the drawn wheel is "Wheel FL", its collider "WheelCollider FL"
  engine::Vec3 center;  // root space, at rest: the tyre touches the ground at y = 0
};

struct WheelLayout {
  float radius;
  float width;
  std::span<const WheelPlace> wheels;  // front ones first
};

// Where a vehicle's wheels are: its wheel colliders are mounted over these places.
const WheelLayout& VehicleWheelLayout(bool motorbike);

// `wheels` are the vehicle's colliders in the order of VehicleWheelLayout; each drawn wheel
// follows the one at its place. Without them the wheels stay where they rest.
void AddVehicleModel(engine::GameObject& root, int vehicle, bool motorbike,
                     std::span<engine::WheelCollider* const> wheels = {});
void AddCharacterModel(engine::GameObject& root);

}  // namespace content
