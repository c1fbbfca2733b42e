// MissileShoot: flight, hit and expiry of a vehicle's missile.
#include "missions/missile_shoot.h"

#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"

namespace missions {

ENGINE_REGISTER(MissileShoot, c) { c.Op("DestoryIt", &MissileShoot::DestoryIt); }

void MissileShoot::Start() {
  if (auto* body = Object().GetComponent<engine::Rigidbody>())
    body->SetVelocity(GetTransform().Forward() * kSpeed);
  Invoke("DestoryIt", kLifetime);
}

void MissileShoot::OnCollisionEnter(const engine::Collision& collision) {
  // One missile, one explosion: the colliders of one target (a shell and its wheels) can all
  // report contacts in the same step.
  if (exploded_) return;
  exploded_ = true;
  engine::GameObject* other = collision.gameObject;
  if (other && other->CompareTag(kEnemyTag)) {
    if (game::canvas_handler* h = GetScene().Get<game::canvas_handler>())
      h->HealthDamageFnc(kTargetDamage, true);
    if (other->ChildCount() > kDamageEffectChild) {
      engine::GameObject& damage = other->Child(kDamageEffectChild);
      if (!damage.ActiveInHierarchy()) damage.SetActive(true);
    }
  }
  if (Explosion)
    expobj = engine::ObjectRef(&GetScene().Instantiate(
        *Explosion, GetTransform().Position() + engine::Vec3Up() * kExplosionRise,
        engine::QuatIdentity()));
  CancelInvoke("DestoryIt");
  GetScene().Destroy(Object());
}

void MissileShoot::DestoryIt() { GetScene().Destroy(Object()); }

}  // namespace missions
