// The vehicle camera of the vehicle physics package: follows one vehicle in one of three camera
// modes, switched in turn. The game hands it the vehicle to follow, switches modes and turns the
// component off and on with Component::SetEnabled (disabled, the view stops following).
//
// The chase views keep out of walls: a sphere swept from a pivot above the vehicle to where the
// camera wants to be, and to where it is about to be put, stops at the first solid static
// collider (not the vehicle, not a trigger, not water, not the walking character, not a moving
// body), and the camera sits just in front of it. It eases back out at its usual follow rate
// once the way is clear. The hood view is inside the vehicle and needs no check.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {

enum class CameraMode { ChaseNear = 0, ChaseFar = 1, Hood = 2 };

class VehicleCamera : public engine::Component {
  ENGINE_COMPONENT(VehicleCamera)

  static constexpr int kModeCount = 3;

  engine::ObjectRef target;
  // How many times the mode was switched since it last wrapped; the mode is this count. A count
  // at or past the last mode wraps to the first on the next switch, so setting it high and then
  // switching always lands on the first mode (what getting into a vehicle does).
  int cameraSwitchCount = 0;
  // Keeping out of walls: the sweep starts this high above the followed vehicle's position, and
  // the sphere is larger than the reach of the camera's near plane (0.31 m to its corners at 60
  // degrees, 16:9 and 0.2 m), so nothing is clipped by it.
  float pivotHeight = 1.4f;
  float collisionRadius = 0.36f;

  void SetTarget(engine::GameObject* vehicle) { target = engine::ObjectRef(vehicle); }
  // After every Update: the camera takes its place behind (or, for the hood view, on) the target.
  void LateUpdate() override;
  void NextCameraMode();
  CameraMode Mode() const;

  // Where the camera would sit in the current mode with nothing in the way, and the point it
  // sweeps from; the target's position when there is none.
  engine::Vec3 WantedPosition() const;
  engine::Vec3 Pivot() const;
  // The farthest point from the pivot towards `to` that the camera can take without anything
  // solid between; `to` itself when the way is clear.
  engine::Vec3 KeptClear(engine::Vec3 to) const;
};

}  // namespace packages
