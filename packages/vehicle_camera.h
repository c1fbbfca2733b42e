// The vehicle camera of the vehicle physics package: follows one vehicle. The game hands it the
// vehicle to follow and switches it on and off; the chase behaviour comes with the physics.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {

class VehicleCamera : public engine::Component {
  ENGINE_COMPONENT(VehicleCamera)
  engine::ObjectRef target;
  int cameraSwitchCount = 0;

  void SetTarget(engine::GameObject* vehicle) { target = engine::ObjectRef(vehicle); }
};

}  // namespace packages
