// AICarHandler: the controller on every traffic vehicle. For now only the component itself, so
// that the vehicle records and VehicleRefData can refer to it; its vehicle simulation and
// driver come with the lane manager's operations.
#pragma once

#include "engine/scene/component.h"

namespace traffic {

class AICarHandler : public engine::Component {
  ENGINE_COMPONENT(AICarHandler)
};

}  // namespace traffic
