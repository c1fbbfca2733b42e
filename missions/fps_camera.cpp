// FPSCamera: the smoothed, bounded aim view.
#include "missions/fps_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace missions {

ENGINE_REGISTER(FPSCamera, c) {
  c.Op("FncResetRotation", &FPSCamera::FncResetRotation);
  c.Op("ClampAngle", &FPSCamera::ClampAngleQuery);
}

namespace {
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

float FPSCamera::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, std::min(min, max), std::max(min, max));
}

void FPSCamera::Start() { originalRotation = GetTransform().LocalRotation(); }

void FPSCamera::Update() {
  const engine::Input* input = GetServices().input;
  if (!input) return;
  mouseDirection = engine::Vec2(Finite(input->GetAxis("Mouse X")), Finite(input->GetAxis("Mouse Y")));
  rotationXtemp += mouseDirection.x * Sensitivity.x * SensitivityMult.x;
  rotationYtemp += mouseDirection.y * Sensitivity.y * SensitivityMult.y;
  // A divisor of 0 or less would never settle (or overshoot): the view follows at once then.
  const float delay = DelayMouse > 0 ? DelayMouse : 1;
  const float timeScale = GetScene().TimeScale();  // 0 while paused: the view holds
  rotationX += (rotationXtemp - rotationX) / delay * timeScale;
  rotationY += (rotationYtemp - rotationY) / delay * timeScale;
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;

  // The bounds move by the root's world rotation read as a quaternion (components in -1..1,
  // so a shift of under a degree), not by its angles.
  engine::GameObject* root = &Object().Root();
  const engine::Quat rootRotation = root->GetTransform().Rotation();
  const float a = rootRotation.y, b = rootRotation.x;
  rotationX = ClampAngle(rotationX, MinimumX + a, MaximumX + a);
  rotationY = ClampAngle(rotationY, MinimumY + b, MaximumY + b);
  rotationYtemp = ClampAngle(rotationYtemp, MinimumY + b, MaximumY + b);

  GetTransform().SetLocalRotation(originalRotation *
                                  engine::AngleAxis(rotationX, engine::Vec3Up()) *
                                  engine::AngleAxis(rotationY, engine::Vec3Left()));
  // At the ends of its own yaw range the view turns the whole body on.
  if (root != &Object() && (rotationX <= MinimumX + 5 || rotationX >= MaximumX - 5)) {
    engine::Transform& body = root->GetTransform();
    body.SetRotation(body.Rotation() * engine::AngleAxis(mouseDirection.x, engine::Vec3Up()));
  }
}

void FPSCamera::FncResetRotation() {
  GetTransform().SetLocalRotation(originalRotation);
  rotationX = rotationY = rotationXtemp = rotationYtemp = 0;
}

}  // namespace missions
