#include "packages/car_controller.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"

namespace packages {

ENGINE_REGISTER(CarController, c) {
  using C = CarController;
  c.Op("StartEngine", &C::StartEngine);
  c.Op("KillEngine", &C::KillEngine);
  c.Op("ResetCar", &C::ResetCar);
  c.Op("Speed", &C::Speed);
  c.Op("SetSpeed", &C::SetSpeed);
}

CarPackageSettings& CarSettings() {
  static CarPackageSettings settings;
  return settings;
}

void CarController::StartEngine() { engineRunning = true; }

void CarController::KillEngine() { engineRunning = false; }

void CarController::ResetCar() {
  engine::Transform& t = GetTransform();
  const float heading = t.EulerAngles().y;
  t.SetPosition(t.Position() + engine::Vec3(0, kResetLift, 0));
  t.SetEulerAngles({0, heading, 0});
  speed_ = 0;
}

void CarController::SetSpeed(float kmh) {
  speed_ = std::isfinite(kmh) ? std::fabs(kmh) : 0.0f;
}

}  // namespace packages
