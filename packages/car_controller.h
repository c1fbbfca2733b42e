// The player car controller of the vehicle physics package, as the game drives it: engine start
// and stop, whether the driver may steer, a reset to upright, the speed readout and the package's
// global settings.
//
// For now it keeps flags and stored values only: no wheels, no forces. `speed` is what the body
// would measure; until the physics drives the car, tests and tools set it (SetSpeed). The
// physics-based controller replaces the insides of these calls, not the calls.
#pragma once

#include "engine/scene/component.h"

namespace packages {

// Settings shared by every car of the package.
struct CarPackageSettings {
  // Leaving a car does not stop its engine.
  bool keepEnginesAlive = false;
};
CarPackageSettings& CarSettings();

class CarController : public engine::Component {
  ENGINE_COMPONENT(CarController)

  static constexpr float kResetLift = 0.5f;  // metres above the current position

  bool engineRunning = false;
  // The driver's inputs reach the car; off while nobody sits in it.
  bool canControl = false;
  // Collisions weaker than this (newtons) cause no reaction of the game.
  float minimumCollisionForce = 5000;
  // Drag of the car's body; the game raises it to stop a car that fell into water.
  float bodyDrag = 0.05f;

  // Also the "StartEngine" message the game sends a car it gets into.
  void StartEngine();
  void KillEngine();
  // Upright on its heading, lifted a little so the wheels come down clear of the ground.
  void ResetCar();

  // Speed in km/h, never negative.
  float Speed() const { return speed_; }
  void SetSpeed(float kmh);

 private:
  float speed_ = 0;
};

}  // namespace packages
