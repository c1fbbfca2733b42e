/*
 * Compares the position with the one predicted a step earlier and zeroes the body's motion when
 * they differ too much.
 */
#include "packages/teleport_guard.h"

#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"

namespace packages {

void TeleportGuard::Step(const engine::Transform& t, engine::Rigidbody& body, float dt) {
  const engine::Vec3 at = t.Position();
  // The first call has no prediction to compare with, so it only records one.
  if (expected_ && glm::length(at - *expected_) > kJump) {
    body.SetVelocity(engine::Vec3Zero());
    body.SetAngularVelocity(engine::Vec3Zero());
  }
  expected_ = at + body.Velocity() * dt;
}

}  // namespace packages
