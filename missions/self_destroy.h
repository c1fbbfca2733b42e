// SelfDestroy: a short-lived effect (an explosion, a bullet hit, a shot bullet) removes its own
// object a set time after it first starts.
#pragma once

#include "engine/scene/component.h"

namespace missions {

class SelfDestroy : public engine::Component {
  ENGINE_COMPONENT(SelfDestroy)

  float TimeToDestroy = 2;  // seconds of game time

  // The effect's object is in the scene with all its components.
  void Start() override;
};

}  // namespace missions
