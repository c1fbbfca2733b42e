// UnfreezeOnCollision: a loose prop of the city (bench, bin, cone) that stands frozen until the
// player's vehicle touches it, then tumbles as a free body. Its object needs a Rigidbody, a
// MeshRenderer and a collider of its own.
//
// Frozen: no gravity, every axis locked, asleep, and the body kept out of the physics world (its
// collider stands as a static one), so hundreds of props cost the step next to nothing. While a
// camera sees it, it can be hit; while none does, it is kinematic with its collider and
// collision detection off. Free: the body back in the world, every axis unlocked, gravity on,
// interpolated while seen.
//
// It starts hidden (its renderer off) and costs nothing until something shows it (Show, or the
// UnfreezeManager's ShowAllPhysicalObjects): a hidden renderer is never seen, so the visibility
// reactions only begin then. Enabling the component again (re-activating its object) puts a
// touched prop back, frozen, where it stood when it woke.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Collider;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

namespace traffic {

class UnfreezeOnCollision final : public engine::Component {
  ENGINE_COMPONENT(UnfreezeOnCollision)

  // The tag of what knocks a prop loose.
  static constexpr const char* kTriggerTag = "Player";

  // Freezes the prop. A first call (InitCall) also makes its solver cheap; later calls do
  // something only for a touched prop, which goes back to its spawn pose.
  void ResetObj(bool InitCall);
  void Hide();
  void Show();

  // The body, renderer and collider on the object exist (and are in the physics world).
  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnBecameVisible() override;
  void OnBecameInvisible() override;

  // For tests and tools: whether the player has touched it since its last reset, and where it
  // goes back to.
  bool Triggered() const { return HasTriggered; }
  engine::Vec3 SpawnPoint() const { return SpawnPosition; }

 private:
  void GiveBackTheBlow(const engine::Collision& collision);

  engine::Ref<engine::Rigidbody> SelfBody;
  engine::Ref<engine::MeshRenderer> SelfRenderer;
  engine::Ref<engine::Collider> SelfCollider;
  engine::Vec3 SpawnPosition = engine::Vec3Zero();
  engine::Quat SpawnRotation = engine::QuatIdentity();
  bool HasTriggered = false;
};

}  // namespace traffic
