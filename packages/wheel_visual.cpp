#include "packages/wheel_visual.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/time.h"

namespace packages {

ENGINE_REGISTER(WheelVisual, c) {}

namespace {
constexpr float kRpmToDegreesPerSecond = 360.0f / 60.0f;
}  // namespace

bool WheelVisual::Read(Sample* sample) const {
  const engine::WheelCollider* collider = wheel.Get();
  if (!collider) return false;
  const engine::GameObject* vehicle = collider->Object().Parent();
  engine::Vec3 center;
  collider->GetWorldPose(&center, nullptr);
  const engine::Transform& mount = collider->GetTransform();
  if (vehicle) {
    const engine::Transform& frame = vehicle->GetTransform();
    sample->position = frame.InverseTransformPoint(center);
    sample->mount = glm::inverse(frame.Rotation()) * mount.Rotation();
  } else {
    sample->position = center;
    sample->mount = mount.Rotation();
  }
  sample->steer = collider->steerAngle;
  return true;
}

void WheelVisual::Start() {
  Sample now;
  if (!Read(&now)) return;
  previous_ = current_ = now;
  sampledAt_ = GetTime().fixedTime;
  Apply(now, now, 0);
}

void WheelVisual::LateUpdate() {
  const engine::Time& time = GetTime();
  if (engine::WheelCollider* collider = wheel.Get())
    spinDegrees_ = std::fmod(
        spinDegrees_ + collider->Rpm() * kRpmToDegreesPerSecond * time.deltaTime, 360.0f);
  if (spinDegrees_ < 0) spinDegrees_ += 360.0f;

  Sample now;
  if (!Read(&now)) return;
  if (time.fixedTime != sampledAt_) {
    // Blending is only sound between consecutive steps; after a gap (several steps in one
    // frame, or the first sample) the wheel starts again from where it is now.
    const bool consecutive =
        sampledAt_ >= 0 && std::abs(time.fixedTime - sampledAt_ - time.fixedDeltaTime) < 1e-4;
    previous_ = consecutive ? current_ : now;
    current_ = now;
    sampledAt_ = time.fixedTime;
  }
  const float blend = time.fixedDeltaTime > 0
                          ? float((time.time - time.fixedTime) / time.fixedDeltaTime)
                          : 1.0f;
  Apply(previous_, current_, std::clamp(blend, 0.0f, 1.0f));
}

void WheelVisual::Apply(const Sample& from, const Sample& to, float blend) {
  const float steer = from.steer + (to.steer - from.steer) * blend;
  const engine::Quat mount = engine::Slerp(from.mount, to.mount, blend);
  engine::Transform& t = GetTransform();
  t.SetLocalPosition(from.position + (to.position - from.position) * blend);
  t.SetLocalRotation(mount * engine::AngleAxis(steer, engine::Vec3Up()) *
                     engine::AngleAxis(spinDegrees_, engine::Vec3Right()));
  if (engine::GameObject* part = steeredPart.Get())
    part->GetTransform().SetLocalRotation(engine::AngleAxis(steer, engine::Vec3Up()));
}

}  // namespace packages
