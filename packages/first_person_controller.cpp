#include "packages/first_person_controller.h"

namespace packages {

float LookSensitivity::horizontal = 2;
float LookSensitivity::vertical = 2;

ENGINE_REGISTER(FirstPersonController, c) {
  c.Op("ShotABulletAnim", &FirstPersonController::ShotABulletAnim);
}

ENGINE_REGISTER(CharacterCameraSwitch, c) {}

void FirstPersonController::ShotABulletAnim() { ++shotsFired; }

void CharacterCameraSwitch::OnEnable() {
  if (characterCamera) characterCamera->SetActive(true);
}

void CharacterCameraSwitch::OnDisable() {
  // While the character is being destroyed its camera goes with it; nothing to switch.
  if (characterCamera && !Object().Destroying()) characterCamera->SetActive(false);
}

void CharacterCameraSwitch::Start() {
  if (vehicleCamera) vehicleCamera->SetActive(false);
}

}  // namespace packages
