/*
 * Turns a driver's steering, accelerator and brake inputs into steer angles and torques on the
 * wheel colliders. Move stores the clamped inputs and hands them to ApplyToWheels, which weighs
 * them with the current speed, the gear and the traction kept for each rear wheel. FixedUpdate
 * counts the steps since the last Move and clears the inputs when the driver falls silent. A
 * changed top speed reaches the wheels with the next of these calls.
 */
#include "packages/ai_car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "engine/scene/time.h"
#include "packages/vehicle_common.h"

namespace packages {

ENGINE_REGISTER(AiCarController, c) {
  using C = AiCarController;
  c.Op("Move", &C::Move);
  c.Op("CurrentSpeed", &C::CurrentSpeed);
  c.Op("MaxSpeed", &C::MaxSpeed);
  c.Op("CurrentGear", &C::CurrentGear);
  c.Op("SetTopSpeed", &C::SetTopSpeed);
}

namespace {
using vehicle::Finite;
using vehicle::kMsToKmh;

// At full traction control a spinning wheel loses its motor in about five steps and needs about
// ten to win it back.
constexpr float kTractionEaseOff = 0.2f;  // of the motor, per step while a wheel spins
constexpr float kTractionRegain = 0.1f;   // per step once it grips again
}  // namespace

void AiCarController::Start() { FindParts(); }

void AiCarController::FindParts() {
  body_ = Object().GetComponent<engine::Rigidbody>();
  std::vector<engine::WheelCollider*> found;
  Object().GetComponentsInChildren(found, true);
  wheels_.clear();
  const engine::Transform& car = GetTransform();
  for (engine::WheelCollider* wheel : found) {
    // The wheel's centre is taken to world space and then into the car's own space, so nesting
    // below the car does not matter. A wheel exactly at z = 0 counts as a rear, driven one.
    const engine::Vec3 mount = wheel->GetTransform().TransformPoint(wheel->center);
    wheels_.push_back({engine::Ref<engine::WheelCollider>(wheel),
                       car.InverseTransformPoint(mount).z > 0, 1.0f});
  }
}

void AiCarController::SetTopSpeed(float kmh) { topSpeed = std::max(0.0f, Finite(kmh)); }

float AiCarController::CurrentSpeed() const {
  const engine::Rigidbody* body = body_.Get();
  // Looked up on the spot so that the speed can be read before Start has run.
  if (!body) body = Object().GetComponent<engine::Rigidbody>();
  return body ? glm::length(body->Velocity()) * kMsToKmh : 0.0f;
}

void AiCarController::Move(float steering, float accel, float footbrake, float handbrake) {
  steering_ = std::clamp(Finite(steering), -1.0f, 1.0f);
  accel_ = std::clamp(Finite(accel), 0.0f, 1.0f);
  // The sign is flipped for storage: an input of -0.6 becomes 0.6 of the brake torque.
  footbrake_ = -std::clamp(Finite(footbrake), -1.0f, 0.0f);
  handbrake_ = std::clamp(Finite(handbrake), 0.0f, 1.0f);
  stepsSinceMove_ = 0;
  ApplyToWheels();
}

void AiCarController::FixedUpdate() {
  // A Move comes every step while someone drives; two steps without one: nobody does.
  if (++stepsSinceMove_ == 2) {
    // The test is for equality, so the release happens once per silence. The counter starts at 2,
    // so a car that was never driven does not trigger it.
    steering_ = accel_ = footbrake_ = handbrake_ = 0;
    ApplyToWheels();
  }
  if (engine::Rigidbody* body = body_.Get(); body && downforce > 0)
    body->AddForce(-GetTransform().Up() * downforce * glm::length(body->Velocity()));
}

void AiCarController::ApplyToWheels() {
  // The parts are searched again when the list is empty or its first collider is gone, which also
  // lets Move work before Start.
  if (wheels_.empty() || !wheels_.front().collider) FindParts();
  const float speed = CurrentSpeed();
  // Written as a negation so that NaN counts as stopped too, and the division below is never by
  // zero.
  const bool stopped = !(topSpeed > 0);
  const float fastness = stopped ? 0.0f : std::clamp(speed / topSpeed, 0.0f, 1.0f);

  const int gears = std::max(1, gearCount);
  // With 5 gears and 60 of 120 km/h, 0.5 x 5 gives gear 2, halfway up, and a torque factor of
  // 1.05. The cap keeps full speed in gear 4.
  gear_ = std::min(gears - 1, int(fastness * float(gears)));
  const float gearShare = gears > 1 ? float(gear_) / float(gears - 1) : 0.0f;
  const float torque =
      motorTorque * engine::Lerp(lowGearTorqueFactor, topGearTorqueFactor, gearShare);
  const float motor = stopped || speed >= topSpeed ? 0.0f : accel_ * torque;
  // At a top speed of 0 the brakes hold the car whatever the driver asks.
  const float brake = stopped ? brakeTorque : footbrake_ * brakeTorque;
  const float steer =
      steering_ * engine::Lerp(maxSteerAngle, highSpeedSteerAngle, fastness);

  for (Wheel& w : wheels_) {
    engine::WheelCollider* wheel = w.collider.Get();
    if (!wheel) continue;
    if (w.front) {
      wheel->steerAngle = steer;
      wheel->motorTorque = 0;
      wheel->brakeTorque = brake;
      continue;
    }
    engine::WheelHit hit;
    // A wheel off the ground has no hit and regains traction.
    if (wheel->GetGroundHit(&hit) && std::abs(hit.forwardSlip) >= slipLimit)
      w.traction = std::max(0.0f, w.traction - kTractionEaseOff * tractionControl);
    else
      w.traction = std::min(1.0f, w.traction + kTractionRegain);
    wheel->steerAngle = 0;
    // The slightest handbrake cuts the motor, so the two do not work against each other.
    wheel->motorTorque = handbrake_ > 0 ? 0.0f : motor * w.traction;
    wheel->brakeTorque = brake + handbrake_ * handbrakeTorque;
  }
}

}  // namespace packages
