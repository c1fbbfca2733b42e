// The vehicle camera of the vehicle physics package: follows one vehicle in one of three camera
// modes, switched in turn. The game hands it the vehicle to follow, switches modes and turns the
// component off and on with Component::SetEnabled (disabled, the view stops following). The
// chase motion itself (smoothing, keeping out of walls) comes with the physics and the renderer;
// the calls below stay as they are.
#pragma once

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

  void SetTarget(engine::GameObject* vehicle) { target = engine::ObjectRef(vehicle); }
  // After every Update: the camera takes its place behind (or, for the hood view, on) the target.
  void LateUpdate() override;
  void NextCameraMode();
  CameraMode Mode() const;
};

}  // namespace packages
