// MissileShoot: a missile of the player's vehicle. It flies straight along its forward at
// 200 m/s, explodes on the first thing it touches (damaging the target's health bar when that
// is tagged "Enemy") and is gone after 3 s otherwise.
//
// The missile's object carries a Rigidbody (no gravity) and a collider. It is put on a layer
// that does not collide with the player's own vehicle, since it leaves from the vehicle's nose.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace missions {

class MissileShoot : public engine::Component {
  ENGINE_COMPONENT(MissileShoot)

  static constexpr float kSpeed = 200;           // metres per second
  static constexpr double kLifetime = 3;         // seconds without a hit
  static constexpr float kTargetDamage = 0.05f;  // of the target's health bar
  static constexpr float kExplosionRise = 2;     // metres above the missile
  static constexpr std::size_t kDamageEffectChild = 4;  // of the target, shown once hit

  // ------------------------------------------------------------------ fields
  const engine::Template* Explosion = nullptr;
  engine::ObjectRef expobj;  // the last explosion made

  // ------------------------------------------------------------------ lifecycle
  // The missile stands where it was fired, facing its way, with its body.
  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // ------------------------------------------------------------------ operations
  void DestoryIt();

 private:
  bool exploded_ = false;
};

}  // namespace missions
