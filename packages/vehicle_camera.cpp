#include "packages/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/services.h"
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

// A sweep may pass through what does not block the view; each such thing is stepped past and
// the sweep goes on. A few are plenty: a car, a passer-by and a lamp are rarely lined up.
constexpr int kMaxSweeps = 4;
// How far past something that does not block a sweep starts again: the sweep then begins inside
// it, and a shape the sphere starts in is not hit.
constexpr float kStepPast = 0.01f;

// Follow the heading only (yaw): a car that rolls over does not spin the view with it.
engine::Quat Heading(const engine::Transform& t) {
  const engine::Vec3 forward = t.Forward();
  const float yaw = std::atan2(forward.x, forward.z);
  return engine::AngleAxis(yaw * 57.2957795f, {0, 1, 0});
}

bool IsWalker(const engine::GameObject& o) {
  for (const engine::GameObject* p = &o; p; p = p->Parent())
    if (p->CompareTag("PlayerCollider")) return true;
  return false;
}
}  // namespace

engine::Vec3 VehicleCamera::Pivot() const {
  const engine::GameObject* followed = target.Get();
  if (!followed) return GetTransform().Position();
  return followed->GetTransform().Position() + engine::Vec3(0, pivotHeight, 0);
}

engine::Vec3 VehicleCamera::WantedPosition() const {
  const engine::GameObject* followed = target.Get();
  if (!followed) return GetTransform().Position();
  const engine::Transform& t = followed->GetTransform();
  return t.Position() + Heading(t) * kPlacements[static_cast<int>(Mode())].offset;
}

engine::Vec3 VehicleCamera::KeptClear(engine::Vec3 to) const {
  engine::PhysicsWorld* world = GetServices().physics;
  const engine::GameObject* followed = target.Get();
  if (!world || !followed) return to;
  const engine::Vec3 pivot = Pivot();
  const engine::Vec3 path = to - pivot;
  const float length = glm::length(path);
  if (!(length > 1e-4f)) return to;
  const engine::Vec3 direction = path / length;
  const engine::LayerMask mask = engine::LayerMask::DefaultRaycastLayers() &
                                 ~engine::LayerMask::Of(engine::LayerNames::NameToLayer("Water")) &
                                 ~engine::LayerMask::Of(engine::LayerNames::NameToLayer("Player"));
  float travelled = 0;
  for (int sweep = 0; sweep < kMaxSweeps && travelled < length; ++sweep) {
    engine::RaycastHit hit;
    if (!world->SphereCast(pivot + direction * travelled, collisionRadius, direction,
                           length - travelled, &hit, mask))
      return to;
    const bool blocks = !hit.rigidbody && hit.object && !hit.object->IsDescendantOf(*followed) &&
                        hit.object != followed && !IsWalker(*hit.object);
    if (blocks) return pivot + direction * std::max(travelled + hit.distance, 0.0f);
    travelled += hit.distance + kStepPast;
  }
  return to;
}

void VehicleCamera::LateUpdate() {
  engine::GameObject* followed = target.Get();
  if (!followed) return;
  const CameraMode mode = Mode();
  const Placement& p = kPlacements[static_cast<int>(mode)];
  const engine::Transform& t = followed->GetTransform();
  const bool chase = mode != CameraMode::Hood;
  const engine::Vec3 wanted = chase ? KeptClear(WantedPosition()) : WantedPosition();
  engine::Transform& self = GetTransform();
  const float dt = GetTime().deltaTime;
  const float blend = dt > 0 ? 1 - std::exp(-p.follow * dt) : 0;
  engine::Vec3 placed = self.Position() + (wanted - self.Position()) * blend;
  // Easing from where it was may cut across a corner the wanted point is clear of.
  if (chase) placed = KeptClear(placed);
  self.SetPosition(placed);
  self.LookAt(t.Position() + Heading(t) * p.lookAt);
}

CameraMode VehicleCamera::Mode() const {
  if (cameraSwitchCount < 0 || cameraSwitchCount >= kModeCount) return CameraMode::ChaseNear;
  return static_cast<CameraMode>(cameraSwitchCount);
}

}  // namespace packages
