#include "packages/vehicle_camera.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/scene/time.h"

namespace packages {

ENGINE_REGISTER(VehicleCamera, c) {
  c.Op("NextCameraMode", &VehicleCamera::NextCameraMode);
}

void VehicleCamera::NextCameraMode() {
  ++cameraSwitchCount;
  if (cameraSwitchCount >= kModeCount || cameraSwitchCount < 0) cameraSwitchCount = 0;
}

namespace {
// Where the camera sits in the target's frame, and the point it looks at, per mode.
struct Placement {
  engine::Vec3 offset;
  engine::Vec3 lookAt;
  float follow;  // how quickly it catches up, per second
};
constexpr Placement kPlacements[VehicleCamera::kModeCount] = {
    {{0, 2.6f, -6.5f}, {0, 1.2f, 2}, 6},     // chase near
    {{0, 4.2f, -11.0f}, {0, 1.2f, 3}, 4},    // chase far
    {{0, 1.35f, 0.4f}, {0, 1.3f, 10}, 30},   // hood
};
}  // namespace

void VehicleCamera::LateUpdate() {
  engine::GameObject* followed = target.Get();
  if (!followed) return;
  const Placement& p = kPlacements[static_cast<int>(Mode())];
  const engine::Transform& t = followed->GetTransform();
  // Follow the heading only (yaw): a car that rolls over does not spin the view with it.
  const engine::Vec3 forward = t.Forward();
  const float yaw = std::atan2(forward.x, forward.z);
  const engine::Quat heading = engine::AngleAxis(yaw * 57.2957795f, {0, 1, 0});
  const engine::Vec3 wanted = t.Position() + heading * p.offset;
  engine::Transform& self = GetTransform();
  const float dt = GetTime().deltaTime;
  const float blend = dt > 0 ? 1 - std::exp(-p.follow * dt) : 0;
  self.SetPosition(self.Position() + (wanted - self.Position()) * blend);
  self.LookAt(t.Position() + heading * p.lookAt);
}

CameraMode VehicleCamera::Mode() const {
  if (cameraSwitchCount < 0 || cameraSwitchCount >= kModeCount) return CameraMode::ChaseNear;
  return static_cast<CameraMode>(cameraSwitchCount);
}

}  // namespace packages
