// canvas_handler: the touch controls of the motorbike, look sensitivity, the pistol and the
// missiles, and the health bar that missions use for the player or for a target.
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "packages/bike_controller.h"
#include "packages/first_person_controller.h"

namespace game {

namespace {

constexpr float kRunSpeedPerUnit = 10;
constexpr float kLookPerUnit = 2.5f;
constexpr float kPistolVolume = 0.7f;
// Health steps such as 0.1 do not add up exactly in floats: ten of them leave a few parts in
// ten million. A bar that close to empty is empty.
constexpr float kEmptyHealth = 1e-5f;

// Stars for a target destroyed with `countDown` whole seconds left.
int StarsFor(int countDown) {
  if (countDown > 20) return 3;
  if (countDown >= 16) return 2;
  return 1;
}

// The mission's countdown, read through the query its handler registers by name: the handler
// belongs to a layer above this one. A mission without one is an authoring error.
int MissionCountDown(const engine::ObjectRef& mission) {
  if (mission) {
    for (const auto& component : mission->Components()) {
      if (component->Destroying() || !component->Class().FindOp("CountDown")) continue;
      engine::Value result;
      if (component->CallOp("CountDown", {}, &result))
        if (const double* seconds = std::get_if<double>(&result))
          return std::isfinite(*seconds) ? static_cast<int>(*seconds) : 0;
    }
  }
  engine::log::Error("canvas_handler: the current mission has no countdown");
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ motorbike inputs

// Only called while the player vehicle is a motorbike; anything else has no bike controller
// and the input is dropped.
void canvas_handler::Accelration(float amount) {
  if (auto* bike = PlayerBikeController()) bike->AccelerateForward(amount);
}

void canvas_handler::Brake(float amount) {
  if (auto* bike = PlayerBikeController()) bike->AccelerateBackward(amount);
}

void canvas_handler::Nitro(bool nos) {
  if (auto* bike = PlayerBikeController()) bike->ShiftButton(nos);
}

void canvas_handler::Steering(float amount) {
  if (auto* bike = PlayerBikeController()) bike->Steer(amount);
}

void canvas_handler::HandBrake(bool active) {
  if (auto* bike = PlayerBikeController()) bike->BrakeButton(active);
}

void canvas_handler::reset_all_inputs_Of_Bike() {
  // No input may stay held once the touch buttons that would release it are gone.
  Accelration(0);
  Brake(0);
  HandBrake(false);
  Nitro(false);
  Steering(0);
}

// ------------------------------------------------------------------ on foot

void canvas_handler::SensitivityStatus() {
  const float value = SensitivitySlider ? SensitivitySlider->Value() : 0;
  if (Player)
    if (auto* character = Player->GetComponent<packages::FirstPersonController>())
      character->runSpeed = value * kRunSpeedPerUnit;
  auto& look = GetScene().Shared<packages::LookSensitivity>();
  look.horizontal = value * kLookPerUnit;
  look.vertical = value * kLookPerUnit;
}

void canvas_handler::ShootBullet() {
  if (Player)
    if (auto* character = Player->GetComponent<packages::FirstPersonController>())
      character->ShotABulletAnim();
  PlayClip(PistolShot, kPistolVolume);
}

// ------------------------------------------------------------------ missiles

void canvas_handler::ShotMissile() {
  // One pair in flight at a time: the left missile of the last pair must be gone.
  if (Missile) return;
  const VehicleEnterExit* enterExit = PlayerEnterExit();
  if (!MissileTemplate || !enterExit || !enterExit->LeftSpot || !enterExit->RightSpot) return;
  engine::Scene& scene = GetScene();
  const engine::Quat heading = PlayerCar->GetTransform().Rotation();
  Missile = ObjectRef(
      &scene.Instantiate(*MissileTemplate, enterExit->LeftSpot->GetTransform().Position(), heading));
  scene.Instantiate(*MissileTemplate, enterExit->RightSpot->GetTransform().Position(), heading);
}

// ------------------------------------------------------------------ health bar

void canvas_handler::HealthDamageFnc(float damage, bool missionCompleteStatus) {
  if (!mission_continue || !HealthFillImg) return;  // hits after a mission's end change nothing
  if (HealthFillImg->Fill() > 0) {
    HealthFillImg->SetFill(HealthFillImg->Fill() - damage);
    if (HealthFillImg->Fill() < kEmptyHealth) HealthFillImg->SetFill(0);
    return;
  }
  // Decided by the first hit on an already empty bar, not by the one that emptied it.
  if (missionCompleteStatus) {
    // The bar stood for a target: empty wins.
    Mission_Complete_Sound();
    Mission_Completed_Fn(StarsFor(MissionCountDown(CurrentMission)));
  } else {
    // The bar stood for the player or for a vehicle to protect: empty loses.
    Mission_Failed_Sound();
    Mission_Failed_Fn();
  }
}

void canvas_handler::ResetHealthBar(bool active) {
  if (HealthFillImg) HealthFillImg->SetFill(1);
  Show(HealthBar, active);
}

}  // namespace game
