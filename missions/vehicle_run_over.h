// RunOverEnemies: the player's vehicle kills a soldier it runs into hard enough, whatever the
// soldier's health. It sits on the root of every player vehicle, beside the car or motorbike
// controller whose minimumCollisionForce (newtons) sets "hard enough".
//
// The collision reports how fast the two met, not a force. A soldier (kSoldierMass) brought to
// the vehicle's speed within one physics step feels mass x speed / step, so the force setting
// becomes the speed minimumCollisionForce x step / kSoldierMass: 5000 N gives 1.25 m/s
// (4.5 km/h). Slower than that the vehicle only nudges the soldier.
#pragma once

#include "engine/scene/component.h"

namespace missions {

class RunOverEnemies : public engine::Component {
  ENGINE_COMPONENT(RunOverEnemies)

  static constexpr float kSoldierMass = 80;  // kg

  // The relative speed (m/s) from which a collision with a soldier kills it.
  float KillSpeed() const;

  // The vehicle's controller is on the object; reported after the step that found the contact.
  void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace missions
