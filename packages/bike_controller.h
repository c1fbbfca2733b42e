// The motorbike controller of the motorbike physics package, as the game drives it: throttle
// forward and backward, steering, the shift (boost) button, the brake button, a reset to upright,
// the rider getting on and off, and the readouts of speed, gear, engine rpm and shift power.
//
// For now the inputs are stored and the readouts are values that tests and tools set: no wheels,
// no forces, no leaning rider. The physics-based controller replaces the insides of these calls,
// not the calls.
#pragma once

#include "engine/scene/component.h"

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

  void AccelerateForward(float amount);
  void AccelerateBackward(float amount);
  void Steer(float amount);
  void ShiftButton(bool pressed);
  void BrakeButton(bool pressed);
  // Upright on its heading, lifted a little so the wheels come down clear of the ground.
  void ResetBike();
  // The rider gets on when off and off when on.
  void ToggleRider();

  // Speed in km/h, never negative.
  float Speed() const { return speed_; }
  // 0 is neutral; reversing reads as gear 0 with speed.
  int Gear() const { return gear_; }
  float EngineRpm() const { return rpm_; }
  // Boost left, 0..100.
  float ShiftPower() const { return shiftPower_; }

  // Readouts until the physics computes them.
  void SetSpeed(float kmh);
  void SetGear(int gear);
  void SetEngineRpm(float rpm);
  void SetShiftPower(float power);

 private:
  float speed_ = 0;
  int gear_ = 0;
  float rpm_ = 0;
  float shiftPower_ = 100;
};

}  // namespace packages
