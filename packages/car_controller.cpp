/*
 * Drives a car's wheels from touch pedals, axes and keys, and holds the car on its brakes while
 * nobody drives it. The touch setters store amounts that ReadDrive adds to the live input in each
 * physics step. FixedUpdate passes the result to ApplyToWheels, or an all-zero Drive when the
 * engine is off or control is withheld. ApplyToWheels picks motor or brake from the pedal and the
 * direction of travel, and carries the steering angle over from step to step.
 */
#include "packages/car_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "engine/scene/services.h"
#include "engine/scene/time.h"
#include "packages/vehicle_common.h"

namespace packages {

ENGINE_REGISTER(CarController, c) {
  using C = CarController;
  c.Op("StartEngine", &C::StartEngine);
  c.Op("KillEngine", &C::KillEngine);
  c.Op("ResetCar", &C::ResetCar);
  c.Op("Speed", &C::Speed);
  c.Op("SetSpeed", &C::SetSpeed);
  c.Op("ClearSpeed", &C::ClearSpeed);
  c.Op("SetThrottle", &C::SetThrottle);
  c.Op("SetBrake", &C::SetBrake);
  c.Op("SetSteer", &C::SetSteer);
  c.Op("SetHandbrake", &C::SetHandbrake);
}

namespace {
using vehicle::Finite;
using vehicle::kDirectionChangeSpeed;
using vehicle::kMsToKmh;
}  // namespace

void CarController::StartEngine() { engineRunning = true; }

void CarController::KillEngine() { engineRunning = false; }

void CarController::ResetCar() {
  engine::Transform& t = GetTransform();
  const float heading = t.EulerAngles().y;
  t.SetPosition(t.Position() + engine::Vec3(0, kResetLift, 0));
  t.SetEulerAngles({0, heading, 0});
  if (auto* body = Object().GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(engine::Vec3Zero());
    body->SetAngularVelocity(engine::Vec3Zero());
  }
  // A fixed readout stays fixed, now at 0; without one, Speed already reads 0 from the stopped
  // body.
  if (speedOverride_) speedOverride_ = 0.0f;
}

void CarController::SetThrottle(float amount) { touchThrottle_ = std::clamp(Finite(amount), 0.0f, 1.0f); }
void CarController::SetBrake(float amount) { touchBrake_ = std::clamp(Finite(amount), 0.0f, 1.0f); }
void CarController::SetSteer(float amount) { touchSteer_ = std::clamp(Finite(amount), -1.0f, 1.0f); }
void CarController::SetHandbrake(bool held) { touchHandbrake_ = held; }

bool CarController::HornHeld() const {
  return canControl && vehicle::HornKeyHeld(GetServices().input);
}

// The speed is read from the body at the time of the call, not stored by the physics step; a car
// without a body reads 0.
float CarController::Speed() const {
  if (speedOverride_) return *speedOverride_;
  const auto* body = Object().GetComponent<engine::Rigidbody>();
  return body ? glm::length(body->Velocity()) * kMsToKmh : 0.0f;
}

void CarController::SetSpeed(float kmh) { speedOverride_ = std::fabs(Finite(kmh)); }

CarController::Drive CarController::ReadDrive() const {
  Drive d;
  // The sum is clamped only after all sources are in, so a full touch throttle and a full brake
  // axis cancel to 0, and two full throttles still give 1.
  d.forward = touchThrottle_ - touchBrake_;
  d.steer = touchSteer_;
  d.handbrake = touchHandbrake_;
  if (const engine::Input* input = GetServices().input) {
    d.forward += input->GetAxis("Vertical") + input->GetAxis("Throttle") - input->GetAxis("Brake");
    d.steer += input->GetAxis("Horizontal");
    d.handbrake = d.handbrake || input->GetKey(engine::Key::Space);
    d.boost = input->GetKey(engine::Key::LeftShift);
  }
  d.forward = std::clamp(Finite(d.forward), -1.0f, 1.0f);
  d.steer = std::clamp(Finite(d.steer), -1.0f, 1.0f);
  return d;
}

void CarController::FixedUpdate() {
  auto* body = Object().GetComponent<engine::Rigidbody>();
  if (!body) return;
  // Done before the check for a driver, so a change of drag also reaches a parked car.
  if (bodyDrag != appliedDrag_) {
    body->SetDrag(bodyDrag);
    appliedDrag_ = bodyDrag;
  }
  // Nobody driving, or the engine off: no motor, and the car stays where it was left.
  Drive drive;
  // The default Drive also centres the steering and releases the handbrake. Touch amounts stay
  // stored meanwhile and act again when control returns.
  if (canControl && engineRunning) drive = ReadDrive();
  ApplyToWheels(drive, *body);
}

void CarController::ApplyToWheels(const Drive& drive, engine::Rigidbody& body) {
  wheels_.clear();
  Object().GetComponentsInChildren(wheels_);
  const bool driving = canControl && engineRunning;
  const float along = glm::dot(body.Velocity(), GetTransform().Forward());
  const float kmh = std::fabs(along) * kMsToKmh;

  float motor = 0;
  // Without a driver the pedal is 0, so neither branch below replaces this full brake.
  float brake = driving ? 0.0f : brakeTorque;
  if (drive.forward > 0) {
    if (along < -kDirectionChangeSpeed) brake = brakeTorque * drive.forward;
    else if (kmh < topSpeed) motor = motorTorque * drive.forward * (drive.boost ? boostFactor : 1);
  } else if (drive.forward < 0) {
    // With the pedal fully back, a car rolling forward gets 2500 N*m of brake on each wheel. Once
    // it is no faster than kDirectionChangeSpeed, the same pedal gives 900 * 0.5 = 450 N*m
    // backwards on each driven wheel.
    if (along > kDirectionChangeSpeed) brake = brakeTorque * -drive.forward;
    else motor = motorTorque * reverseFactor * drive.forward;
  }
  const float wanted =
      drive.steer * vehicle::SteerLock(kmh, maxSteerAngle, highSpeedSteerAngle, steerHalfSpeed);
  // The angle closes in on the wanted one by at most 2 degrees in a step of 0.02 s, so a sudden
  // full lock builds up over several steps.
  steer_ = engine::MoveTowards(steer_, wanted, std::max(steerSpeed, 0.0f) * GetTime().deltaTime);

  // Zero is compared exactly: the slightest pedal ends the engine braking.
  const bool coasting = driving && drive.forward == 0;
  const int driven = vehicle::DrivenWheels(wheels_);

  for (engine::WheelCollider* wheel : wheels_) {
    const bool front = vehicle::IsFrontWheel(*wheel);
    const float engineBrake =
        coasting && !front
            ? vehicle::BrakeTorqueFor(engineBraking, body.Mass(), wheel->radius, driven)
            : 0.0f;
    wheel->steerAngle = front ? steer_ : 0.0f;
    wheel->motorTorque = front ? 0.0f : motor;
    // Brakes add up: full footbrake with the handbrake puts 2500 + 4000 = 6500 N*m on a driven
    // wheel and 2500 on a steered one.
    wheel->brakeTorque = brake + engineBrake +
                         (!front && drive.handbrake ? handbrakeTorque : 0.0f);
    // This must follow the motor assignment above, which would otherwise put the torque back and
    // let the engine pull against the handbrake.
    if (!front && drive.handbrake) wheel->motorTorque = 0;
  }
}

}  // namespace packages
