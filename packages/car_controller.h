// The player car controller of the vehicle physics package: engine start and stop, whether the
// driver may steer, a reset to upright, the speed readout and the package's global settings.
//
// The car is a Rigidbody on WheelColliders (children of the car); each physics step the
// controller turns the driver's inputs into motor, brake and steer values of the wheels. Wheels
// in front of the car's centre steer, the ones behind it drive. The inputs are the Input axes
// ("Vertical", "Throttle", "Brake", "Horizontal"), the keys Space (handbrake) and LeftShift
// (boost), and the touch pedals (SetThrottle and friends), added together. With no pedal the
// running engine brakes the driven wheels; the front wheels turn at a limited rate, to a lock
// that narrows with speed.
#pragma once

#include <optional>
#include <vector>

#include "engine/scene/component.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace packages {

// Settings shared by every car of a scene: scene.Shared<CarPackageSettings>().
struct CarPackageSettings {
  // Leaving a car does not stop its engine.
  bool keepEnginesAlive = false;
};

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

  float motorTorque = 900;       // N*m on each driven wheel at full throttle
  float boostFactor = 1.6f;      // motor torque while boosting
  float reverseFactor = 0.5f;    // motor torque backwards
  float brakeTorque = 2500;      // N*m on each wheel at full brake
  float handbrakeTorque = 4000;  // N*m on the driven wheels
  float maxSteerAngle = 30;      // degrees, at a standstill
  float highSpeedSteerAngle = 5;  // degrees: the lock narrows toward it with speed
  float steerHalfSpeed = 25;     // km/h: there the lock is halfway between the two
  float steerSpeed = 100;        // degrees a second the front wheels turn at most
  // Slowing (m/s^2) with the engine running and no pedal: the engine's braking on the driven
  // wheels, beside the tyres' rolling resistance.
  float engineBraking = 1.6f;
  float topSpeed = 180;          // km/h; no more motor beyond it

  // Also the "StartEngine" message the game sends a car it gets into.
  void StartEngine();
  void KillEngine();
  // Upright on its heading, lifted a little so the wheels come down clear of the ground, and
  // at rest.
  void ResetCar();

  // Touch pedals: amounts 0..1 (steer -1..1), held until set again.
  void SetThrottle(float amount);
  void SetBrake(float amount);
  void SetSteer(float amount);
  void SetHandbrake(bool held);

  // The driver holds the horn key (only while someone drives it).
  bool HornHeld() const;

  // Speed in km/h, never negative: the body's, or the value of SetSpeed while one is set.
  float Speed() const;
  // Test seam: tests and tools fix the readout without driving; ClearSpeed gives it back to
  // the body.
  void SetSpeed(float kmh);
  void ClearSpeed() { speedOverride_.reset(); }

  void FixedUpdate() override;

 private:
  struct Drive {
    float forward = 0;  // -1..1
    float steer = 0;    // -1..1
    bool handbrake = false;
    bool boost = false;
  };
  Drive ReadDrive() const;
  void ApplyToWheels(const Drive& drive, engine::Rigidbody& body);

  std::optional<float> speedOverride_;
  float touchThrottle_ = 0;
  float touchBrake_ = 0;
  float touchSteer_ = 0;
  bool touchHandbrake_ = false;
  float appliedDrag_ = -1;
  float steer_ = 0;  // degrees the front wheels are turned
  std::vector<engine::WheelCollider*> wheels_;  // refreshed every step: children may change
};

}  // namespace packages
