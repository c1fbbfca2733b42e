// EnemyBehaviour: an armed soldier of the on-foot missions. It idles until the player comes
// near (its Triggered child tells it), then fires at the player at the rate its firing clip's
// events set, absorbs two pistol hits and dies on the third, or at once when run over.
//
// The soldier's object carries, besides this: its Animation with the clips "Idle 2 (gun down)",
// "Firing1_Standing" (events calling "ShootBullet") and "Die backwards"; a BoxCollider (what
// shots and vehicles hit; on layer "EnemyLayer", tagged "Enemy"). `BulletSpawner`'s child 0 is
// the muzzle flash. The soldier lives under a mission object whose root has the MissionHandler.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class Animation;
class Collider;
}  // namespace engine

namespace missions {

class EnemyBehaviour : public engine::Component {
  ENGINE_COMPONENT(EnemyBehaviour)

  // The clips the soldier plays, by the names its animation events and tests know them by.
  static constexpr const char* kIdleClip = "Idle 2 (gun down)";
  static constexpr const char* kFiringClip = "Firing1_Standing";
  static constexpr const char* kDieClip = "Die backwards";
  static constexpr float kShotDamage = 0.01f;  // of the player's health bar, per shot that hits
  static constexpr float kShotRange = 100;     // metres
  static constexpr double kFlashSeconds = 0.1;

  // ------------------------------------------------------------------ fields, in order
  engine::Ref<engine::Animation> anim;
  int health = 2;  // hits the soldier still absorbs
  engine::ObjectRef BulletSpawner;
  engine::ObjectRef Flash;
  bool Dead = false;

  // ------------------------------------------------------------------ lifecycle
  // Every component of the mission copy is awake; the soldier's clips are on its Animation.
  void Start() override;

  // ------------------------------------------------------------------ operations
  void StartShooting();
  // One shot; the firing clip's events call it.
  void ShootBullet();
  void Raycasting();
  void FlashOff();
  // One hit from the player's pistol.
  void EnemyDamage();
  void EnemyIsDead();
  // For tools and tests (the automation channel reads them by name).
  int Health() const { return health; }
  bool IsDead() const { return Dead; }

 private:
  bool Play(const char* clip);
  engine::Collider* OwnCollider() const;
  bool clipsMissing_ = false;  // said once; the soldier then stands still
};

// On a child of the soldier with a box trigger: the player (on foot or in the vehicle) coming
// near starts the soldier firing, once.
class Triggered : public engine::Component {
  ENGINE_COMPONENT(Triggered)

  engine::Ref<EnemyBehaviour> Eb;

  // The soldier's own components are awake.
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace missions
