// EnemyBehaviour and Triggered: the soldier's idle, fire, hits and death.
#include "missions/enemy_behaviour.h"

#include <string>

#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "game/vehicle_enter_exit.h"
#include "missions/mission_handler.h"

namespace missions {

ENGINE_REGISTER(EnemyBehaviour, c) {
  using E = EnemyBehaviour;
  c.Op("StartShooting", &E::StartShooting);
  c.Op("ShootBullet", &E::ShootBullet);
  c.Op("Raycasting", &E::Raycasting);
  c.Op("FlashOff", &E::FlashOff);
  c.Op("EnemyDamage", &E::EnemyDamage);
  c.Op("EnemyIsDead", &E::EnemyIsDead);
  c.Op("Health", &E::Health);
  c.Op("IsDead", &E::IsDead);
}

ENGINE_REGISTER(Triggered, c) {}

// ------------------------------------------------------------------ EnemyBehaviour

void EnemyBehaviour::Start() {
  anim = engine::Ref<engine::Animation>(Object().GetComponent<engine::Animation>());
  for (const char* clip : {kIdleClip, kFiringClip, kDieClip}) {
    if (anim && anim->HasClip(clip)) continue;
    // An authoring fault of the template: the soldier stands, can be shot and counts, but
    // neither moves nor fires. The ride goes on.
    engine::log::Error("EnemyBehaviour: " + Object().Root().Name() + " (" + Object().Path() +
                       ") has no clip \"" + clip + "\"");
    clipsMissing_ = true;
  }
  Play(kIdleClip);
  health = 2;
  Dead = false;
  Flash = BulletSpawner && BulletSpawner->ChildCount() > 0
              ? engine::ObjectRef(&BulletSpawner->Child(0))
              : engine::ObjectRef();
}

bool EnemyBehaviour::Play(const char* clip) {
  if (!anim || !anim->HasClip(clip)) return false;
  return anim->Play(clip);
}

engine::Collider* EnemyBehaviour::OwnCollider() const {
  return Object().GetComponent<engine::BoxCollider>();
}

void EnemyBehaviour::StartShooting() {
  if (!Dead) Play(kFiringClip);
}

void EnemyBehaviour::ShootBullet() {
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (h && h->Player) GetTransform().LookAt(h->Player->GetTransform().Position());
  if (Flash) Flash->SetActive(true);
  Invoke("FlashOff", kFlashSeconds);
  Raycasting();
}

void EnemyBehaviour::Raycasting() {
  engine::PhysicsWorld* world = GetServices().physics;
  if (!world) return;
  const engine::Transform& t = GetTransform();
  engine::RaycastHit hit;
  if (!world->Raycast(t.Position() + engine::Vec3Up(), t.Forward(), kShotRange, &hit,
                      engine::LayerMask::GetMask({"Player"})))
    return;
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (!h) return;
  // On foot the character's own collider is hit; in the vehicle, the vehicle's body.
  if (hit.collider && hit.collider->Object().CompareTag("PlayerCollider")) {
    h->HealthDamageFnc(kShotDamage, false);
    engine::log::Info("player raycasted........");
  }
  if (hit.object && hit.object->CompareTag("Player"))
    if (auto* vehicle = hit.object->GetComponent<game::VehicleEnterExit>();
        vehicle && vehicle->isPlayerIn)
      h->HealthDamageFnc(kShotDamage, false);
}

void EnemyBehaviour::FlashOff() {
  CancelInvoke("FlashOff");
  if (Flash) Flash->SetActive(false);
}

void EnemyBehaviour::EnemyDamage() {
  if (health <= 0) {
    EnemyIsDead();
  } else {
    health -= 1;
  }
}

void EnemyBehaviour::EnemyIsDead() {
  // A soldier dies once: a second call (two hits landing in one step, a hit by the vehicle
  // after the last shot) would count one kill twice.
  if (Dead) return;
  if (anim && anim->IsPlaying(kFiringClip)) anim->Stop();
  Dead = true;
  if (engine::Collider* box = OwnCollider()) box->SetEnabled(false);
  Play(kDieClip);
  engine::GameObject& root = Object().Root();
  if (auto* mission = root.GetComponent<MissionHandler>()) {
    mission->EnemyKilledFunc();
  } else {
    engine::log::Error("EnemyBehaviour: " + Object().Path() + " is in no mission; the kill counts nowhere");
  }
}

// ------------------------------------------------------------------ Triggered

void Triggered::Start() {
  engine::GameObject* parent = Object().Parent();
  Eb = engine::Ref<EnemyBehaviour>(parent ? parent->GetComponent<EnemyBehaviour>() : nullptr);
}

void Triggered::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& who = other.Object();
  if (!who.CompareTag("PlayerCollider") && !who.CompareTag("Player")) return;
  if (Eb) Eb->StartShooting();
  // Fires once: the soldier keeps firing without it.
  if (auto* box = Object().GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
}

}  // namespace missions
