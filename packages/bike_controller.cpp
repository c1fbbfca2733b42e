#include "packages/bike_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"

namespace packages {

ENGINE_REGISTER(BikeController, c) {
  using B = BikeController;
  c.Op("AccelerateForward", &B::AccelerateForward);
  c.Op("AccelerateBackward", &B::AccelerateBackward);
  c.Op("Steer", &B::Steer);
  c.Op("ShiftButton", &B::ShiftButton);
  c.Op("BrakeButton", &B::BrakeButton);
  c.Op("ResetBike", &B::ResetBike);
  c.Op("ToggleRider", &B::ToggleRider);
  c.Op("Speed", &B::Speed);
  c.Op("Gear", &B::Gear);
  c.Op("EngineRpm", &B::EngineRpm);
  c.Op("ShiftPower", &B::ShiftPower);
  c.Op("SetSpeed", &B::SetSpeed);
  c.Op("SetGear", &B::SetGear);
  c.Op("SetEngineRpm", &B::SetEngineRpm);
  c.Op("SetShiftPower", &B::SetShiftPower);
}

namespace {
// Inputs come from buttons and the automation channel: a NaN must not stick in the controls.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

void BikeController::AccelerateForward(float amount) {
  accelerateForward = std::clamp(Finite(amount), 0.0f, 1.0f);
}

void BikeController::AccelerateBackward(float amount) {
  accelerateBackward = std::clamp(Finite(amount), 0.0f, 1.0f);
}

void BikeController::Steer(float amount) { steer = std::clamp(Finite(amount), -1.0f, 1.0f); }

void BikeController::ShiftButton(bool pressed) { shiftPressed = pressed; }

void BikeController::BrakeButton(bool pressed) { brakePressed = pressed; }

void BikeController::ResetBike() {
  engine::Transform& t = GetTransform();
  const float heading = t.EulerAngles().y;
  t.SetPosition(t.Position() + engine::Vec3(0, kResetLift, 0));
  t.SetEulerAngles({0, heading, 0});
  speed_ = 0;
}

void BikeController::ToggleRider() { riderOn = !riderOn; }

void BikeController::SetSpeed(float kmh) { speed_ = std::fabs(Finite(kmh)); }

void BikeController::SetGear(int gear) { gear_ = gear; }

void BikeController::SetEngineRpm(float rpm) { rpm_ = Finite(rpm); }

void BikeController::SetShiftPower(float power) {
  shiftPower_ = std::clamp(Finite(power), 0.0f, 100.0f);
}

}  // namespace packages
