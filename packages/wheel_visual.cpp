/*
 * Each LateUpdate adds the frame's roll to an angle, then copies the collider's drawn position,
 * steer and that roll into this object's local pose; Start only copies, so the wheel is in place
 * before it has rolled.
 */
#include "packages/wheel_visual.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/time.h"

namespace packages {

ENGINE_REGISTER(WheelVisual, c) {}

namespace {
constexpr float kRpmToDegreesPerSecond = 360.0f / 60.0f;
}  // namespace

void WheelVisual::Follow() {
  const engine::WheelCollider* collider = wheel.Get();
  if (!collider) return;
  const engine::GameObject* vehicle = collider->Object().Parent();
  engine::Vec3 center;
  collider->GetWorldPose(&center, nullptr);
  engine::Quat mount = collider->GetTransform().Rotation();
  if (vehicle) {
    const engine::Transform& frame = vehicle->GetTransform();
    center = frame.InverseTransformPoint(center);
    mount = glm::inverse(frame.Rotation()) * mount;
  }
  const float steer = collider->DrawnSteerAngle();
  engine::Transform& t = GetTransform();
  t.SetLocalPosition(center);
  // Applied right to left: the roll about the axle comes first and the steer turns the result, so
  // the axle swings with the steer.
  t.SetLocalRotation(mount * engine::AngleAxis(steer, engine::Vec3Up()) *
                     engine::AngleAxis(spinDegrees_, engine::Vec3Right()));
  if (engine::GameObject* part = steeredPart.Get())
    part->GetTransform().SetLocalRotation(engine::AngleAxis(steer, engine::Vec3Up()));
}

void WheelVisual::Start() { Follow(); }

void WheelVisual::LateUpdate() {
  if (engine::WheelCollider* collider = wheel.Get())
    spinDegrees_ = std::fmod(
        spinDegrees_ + collider->Rpm() * kRpmToDegreesPerSecond * GetTime().deltaTime, 360.0f);
  // fmod keeps the sign, so rolling backwards can leave -30, stored as 330.
  if (spinDegrees_ < 0) spinDegrees_ += 360.0f;
  Follow();
}

}  // namespace packages
