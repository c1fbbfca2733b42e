/*
 * Turns stored button inputs and the input axes into motor, brake and steer values for the bike's
 * wheels, then derives the readouts and the model's lean from the resulting state. The input calls
 * just store values, which stay in force until changed. FixedUpdate shows or hides the rider and
 * hands over to Simulate, which merges the inputs, updates the boost reserve and writes to the
 * wheels. Simulate also leaves the last two lean angles for LateUpdate, which blends them for the
 * drawn frame. Fixed readouts replace what is reported and have no influence on the simulation.
 */
#include "packages/bike_controller.h"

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
  c.Op("ClearReadouts", &B::ClearReadouts);
}

namespace {
using vehicle::Finite;
using vehicle::kDirectionChangeSpeed;
using vehicle::kMsToKmh;
constexpr float kLeanPerSecond = 90;           // degrees: how fast the model leans over
}  // namespace

void BikeController::AccelerateForward(float amount) {
  // Finite comes before the clamp because std::clamp does not filter out a NaN.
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
  // The heading is read before the angles are overwritten; pitch and roll are dropped.
  const float heading = t.EulerAngles().y;
  t.SetPosition(t.Position() + engine::Vec3(0, kResetLift, 0));
  t.SetEulerAngles({0, heading, 0});
  if (auto* body = Object().GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(engine::Vec3Zero());
    body->SetAngularVelocity(engine::Vec3Zero());
  }
  speed_ = 0;
  // A fixed speed is set to 0 but stays fixed, so Speed reads 0 after a reset in either case and
  // the simulation does not take the readout back.
  if (speedOverride_) speedOverride_ = 0.0f;
}

void BikeController::ToggleRider() { riderOn = !riderOn; }

void BikeController::SetSpeed(float kmh) { speedOverride_ = std::fabs(Finite(kmh)); }

void BikeController::SetGear(int gear) { gearOverride_ = gear; }

void BikeController::SetEngineRpm(float rpm) { rpmOverride_ = Finite(rpm); }

void BikeController::ClearReadouts() {
  speedOverride_.reset();
  gearOverride_.reset();
  rpmOverride_.reset();
}

void BikeController::FixedUpdate() {
  // This runs ahead of the physics check, so the rider appears and disappears even where nothing
  // is simulated.
  if (engine::GameObject* model = Object().FindChild("Model"))
    if (engine::GameObject* rider = model->FindChild("Rider")) rider->SetActive(riderOn);
  // Without a world the body does not move; the stored inputs and readouts stay as they are.
  if (!GetServices().physics) return;
  Simulate(GetTime().deltaTime);
}

void BikeController::Simulate(float dt) {
  auto* body = Object().GetComponent<engine::Rigidbody>();
  if (!body || dt <= 0) return;
  // Drag is passed on only when it changes. appliedDrag_ starts at -1, so the default of 0 still
  // reaches the body in the first step.
  if (bodyDrag != appliedDrag_) {
    body->SetDrag(bodyDrag);
    appliedDrag_ = bodyDrag;
  }
  // Opposite pedals cancel: both at 1 give 0, which counts as no pedal further down. Button and
  // axis amounts add up before the clamp, so a button at 1 and an axis at -0.4 give 0.6.
  float forward = accelerateForward - accelerateBackward;
  float turn = steer;
  bool boost = shiftPressed;
  bool brake = brakePressed;
  const engine::Input* input = GetServices().input;
  if (riderOn && input) {
    forward += input->GetAxis("Vertical") + input->GetAxis("Throttle") - input->GetAxis("Brake");
    turn += input->GetAxis("Horizontal");
    boost = boost || input->GetKey(engine::Key::LeftShift);
    brake = brake || input->GetKey(engine::Key::Space);
  }
  forward = std::clamp(Finite(forward), -1.0f, 1.0f);
  turn = std::clamp(Finite(turn), -1.0f, 1.0f);
  // Stored throttle, steering and boost are ignored for this step but not erased, so they act
  // again once the rider is back on.
  if (!riderOn) {
    forward = turn = 0;
    boost = false;
  }
  // Boost drains only while it drives the bike forward; holding the button at rest refills the
  // reserve. At the default rates a full reserve lasts 4 s and an empty one takes 10 s to fill.
  boost = boost && shiftPower_ > 0 && forward > 0;
  shiftPower_ = std::clamp(shiftPower_ + (boost ? -shiftDrain : shiftRefill) * dt, 0.0f, 100.0f);

  // The signed speed along the bike decides between driving and braking, while the speed readout
  // takes the whole velocity, sideways and vertical motion included.
  const float along = glm::dot(body->Velocity(), GetTransform().Forward());
  speed_ = glm::length(body->Velocity()) * kMsToKmh;
  const float kmh = std::fabs(along) * kMsToKmh;
  float motor = 0;
  float brakeAmount = brake || !riderOn ? 1.0f : 0.0f;
  // A pedal against the direction of travel brakes until the bike is slower than
  // kDirectionChangeSpeed, and only then drives the other way. Full reverse gives 260 * 0.4 = 104
  // N*m backwards. The larger brake amount wins, so a light pedal cannot weaken the brake button.
  if (forward > 0) {
    if (along < -kDirectionChangeSpeed) brakeAmount = std::max(brakeAmount, forward);
    else if (kmh < topSpeed) motor = motorTorque * forward * (boost ? boostFactor : 1);
  } else if (forward < 0) {
    if (along > kDirectionChangeSpeed) brakeAmount = std::max(brakeAmount, -forward);
    else motor = motorTorque * reverseFactor * forward;
  }
  const float wanted =
      turn * vehicle::SteerLock(kmh, maxSteerAngle, highSpeedSteerAngle, steerHalfSpeed);
  // At 100 degrees a second and a step of 0.02 s the wheel turns by at most 2 degrees. A negative
  // steerSpeed counts as 0 and freezes the wheel.
  steer_ = engine::MoveTowards(steer_, wanted, std::max(steerSpeed, 0.0f) * dt);

  wheels_.clear();
  Object().GetComponentsInChildren(wheels_);
  // A bike without a rider is left out, since it already has the full brake on.
  const bool coasting = riderOn && forward == 0;
  const int driven = vehicle::DrivenWheels(wheels_);
  for (engine::WheelCollider* wheel : wheels_) {
    const bool front = vehicle::IsFrontWheel(*wheel);
    wheel->steerAngle = front ? steer_ : 0.0f;
    wheel->motorTorque = front ? 0.0f : motor;
    const float engineBrake =
        coasting && !front
            ? vehicle::BrakeTorqueFor(engineBraking, body->Mass(), wheel->radius, driven)
            : 0.0f;
    wheel->brakeTorque = brakeTorque * brakeAmount + engineBrake;
  }

  // Readouts: gears by speed bands, the revs climbing through each band.
  gear_ = along < -kDirectionChangeSpeed || kmh < 1 ? 0
                                                    : std::min(kGears, 1 + int(kmh / kGearBand));
  // At 75 km/h the gear is 3 and the band (75 - 60) / 30 = 0.5, which gives 1000 + 8000 * 0.5 =
  // 5000 rpm. Past 150 km/h the gear stays at 5 and the band at 1.
  const float band = gear_ == 0 ? kmh / kGearBand
                                : std::clamp((kmh - (gear_ - 1) * kGearBand) / kGearBand, 0.0f, 1.0f);
  rpm_ = idleRpm + (maxRpm - idleRpm) * std::clamp(band, 0.0f, 1.0f) * (riderOn ? 1.0f : 0.0f);

  // The rider leans into the turn, more the faster the bike goes.
  const float targetLean = -turn * maxLean * std::clamp(kmh / 40, 0.0f, 1.0f);
  const float maxChange = kLeanPerSecond * dt;
  // Saved before lean_ changes, or LateUpdate would blend between two equal angles and the lean
  // would move in steps.
  previousLean_ = lean_;
  lean_ += std::clamp(targetLean - lean_, -maxChange, maxChange);
}

void BikeController::LateUpdate() {
  if (!GetServices().physics) return;
  const auto* body = Object().GetComponent<engine::Rigidbody>();
  // With 4 and 5 degrees from the last two steps, a blend of 0.5 draws 4.5. Without a body the
  // latest angle is shown as it is.
  const float blend = body ? body->PoseBlend() : 1.0f;
  const float lean = previousLean_ + (lean_ - previousLean_) * blend;
  if (engine::GameObject* model = Object().FindChild("Model"))
    model->GetTransform().SetLocalRotation(engine::AngleAxis(lean, engine::Vec3Forward()));
}

void BikeController::SetShiftPower(float power) {
  shiftPower_ = std::clamp(Finite(power), 0.0f, 100.0f);
}

bool BikeController::HornHeld() const {
  return riderOn && vehicle::HornKeyHeld(GetServices().input);
}

}  // namespace packages
