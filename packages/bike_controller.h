// The motorbike controller of the motorbike physics package, as the game drives it: throttle
// forward and backward, steering, the shift (boost) button, the brake button, a reset to upright,
// the rider getting on and off, and the readouts of speed, gear, engine rpm and shift power.
//
// The bike is a Rigidbody on two WheelColliders (children; the one in front steers, the one
// behind drives), kept upright by its body's constraints; the child "Model" leans into turns,
// and its child "Rider", if there is one, shows while the rider is on. The lean is worked out
// each physics step and drawn each frame, blended between the last two steps as the body's
// drawn pose is (Rigidbody::PoseBlend), so bike and rider lean smoothly together.
// The inputs are the calls below (the touch buttons) and the Input axes "Vertical",
// "Throttle", "Brake", "Horizontal", with LeftShift for the shift (boost) and Space for the
// brake. With no pedal the engine brakes the rear wheel; the front wheel turns at a limited
// rate, to a lock that narrows with speed. The readouts come from the body's motion; the Set... calls fix one for tests and tools
// (ClearReadouts gives them back). Without a physics world nothing is simulated.
#pragma once

#include <optional>
#include <vector>

#include "engine/scene/component.h"

namespace engine {
class WheelCollider;
}

namespace packages {

class BikeController : public engine::Component {
  ENGINE_COMPONENT(BikeController)

  static constexpr float kResetLift = 0.5f;  // metres above the current position

  // Inputs, as the last calls left them. Amounts are -1..1 (steering) or 0..1 (throttle).
  float accelerateForward = 0;
  float accelerateBackward = 0;
  float steer = 0;
  bool shiftPressed = false;
  bool brakePressed = false;
  bool riderOn = false;
  // Drag of the bike's body; the game raises it to stop a bike that fell into water or ran dry.
  float bodyDrag = 0;

  // Collisions weaker than this (newtons) cause no reaction of the game, as for the car.
  float minimumCollisionForce = 5000;
  float motorTorque = 260;       // N*m on the rear wheel at full throttle
  float boostFactor = 1.7f;      // motor torque while shifting
  float reverseFactor = 0.4f;
  float brakeTorque = 700;       // N*m on each wheel
  float maxSteerAngle = 25;      // degrees at a standstill
  // The lock narrows toward this (degrees) with speed, halfway there at steerHalfSpeed (km/h):
  // sooner than a car's, as the short wheelbase turns a bike twice as tightly on the same lock.
  float highSpeedSteerAngle = 1;
  float steerHalfSpeed = 5;
  float steerSpeed = 100;        // degrees a second the front wheel turns at most
  // Slowing (m/s^2) with the rider on and no pedal: the engine's braking on the rear wheel,
  // beside the tyres' rolling resistance. More than a car's: a bike's body has no drag.
  float engineBraking = 2.4f;
  float topSpeed = 160;          // km/h
  float maxLean = 30;            // degrees the model leans into a turn
  float shiftDrain = 25;         // shift power a second while boosting
  float shiftRefill = 10;        // shift power a second otherwise
  float idleRpm = 1000;
  float maxRpm = 9000;
  static constexpr int kGears = 5;
  static constexpr float kGearBand = 30;  // km/h per gear

  void AccelerateForward(float amount);
  void AccelerateBackward(float amount);
  void Steer(float amount);
  void ShiftButton(bool pressed);
  void BrakeButton(bool pressed);
  // Upright on its heading, lifted a little so the wheels come down clear of the ground.
  void ResetBike();
  // The rider gets on when off and off when on.
  void ToggleRider();

  // The rider holds the horn key (only while on the bike).
  bool HornHeld() const;

  // Speed in km/h, never negative.
  float Speed() const { return speedOverride_ ? *speedOverride_ : speed_; }
  // 0 is neutral; reversing reads as gear 0 with speed.
  int Gear() const { return gearOverride_ ? *gearOverride_ : gear_; }
  float EngineRpm() const { return rpmOverride_ ? *rpmOverride_ : rpm_; }
  // Boost left, 0..100.
  float ShiftPower() const { return shiftPower_; }

  // Test seams: each fixes its readout until ClearReadouts. The shift power is a reserve, not
  // a readout: setting it sets the reserve.
  void SetSpeed(float kmh);
  void SetGear(int gear);
  void SetEngineRpm(float rpm);
  void SetShiftPower(float power);
  void ClearReadouts();

  void FixedUpdate() override;
  // After the frame's physics steps: the model shows the lean.
  void LateUpdate() override;

 private:
  void Simulate(float dt);

  float speed_ = 0;
  int gear_ = 0;
  float rpm_ = 0;
  float shiftPower_ = 100;
  std::optional<float> speedOverride_;
  std::optional<int> gearOverride_;
  std::optional<float> rpmOverride_;
  float lean_ = 0;          // degrees, after the last step
  float previousLean_ = 0;  // after the step before
  float appliedDrag_ = -1;
  float steer_ = 0;  // degrees the front wheel is turned
  std::vector<engine::WheelCollider*> wheels_;
};

}  // namespace packages
