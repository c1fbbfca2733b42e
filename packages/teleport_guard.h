// Vehicles the game puts somewhere else (a respawn, a warp) arrive at rest: a body keeps its
// velocity when its transform is set, so a car respawned out of the water would otherwise go on
// sinking at its new place. Called once per physics step, before it.
#pragma once

#include <optional>

#include "engine/core/math.h"

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine

namespace packages {

class TeleportGuard {
 public:
  // Farther than this (metres) from where the body was heading counts as put there.
  static constexpr float kJump = 2;

  void Step(const engine::Transform& t, engine::Rigidbody& body, float dt);

 private:
  std::optional<engine::Vec3> expected_;
};

}  // namespace packages
