// PlayerWeapon: the on-foot player's pistol, on the first-person character's object beside the
// package's controller (which hands it every shot asked for). A shot plays "FireGun" (the clip's
// length is the rate of fire), shows the muzzle flash and tests one ray per layer: enemies,
// then birds and dolphins, then traffic, then plain surfaces; the first layer hit takes it.
// It also takes the player back to the vehicle after a fall into water, and reads the key F.
//
// The character's child 0 is its camera, `NormalCamera`, which the shot leaves from.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "packages/first_person_weapon.h"

namespace engine {
class Animation;
class Collider;
struct RaycastHit;
}  // namespace engine

namespace missions {

class PlayerWeapon : public packages::FirstPersonWeapon {
  ENGINE_COMPONENT(PlayerWeapon)

  static constexpr const char* kFireClip = "FireGun";
  static constexpr float kShotRange = 100;         // metres
  static constexpr float kTrafficDamage = 0.1f;    // per hit on a traffic car
  static constexpr double kFlashSeconds = 0.1;
  static constexpr double kBackToCarSeconds = 1.5;  // after a fall into water
  static constexpr float kWaterDrag = 10;
  static constexpr float kBulletSpeed = 120;  // metres per second, the visible bullet only

  // ------------------------------------------------------------------ fields
  engine::ObjectRef Flash;                         // muzzle flash, hidden between shots
  const engine::Template* BulletTemplate = nullptr;   // the visible bullet
  const engine::Template* BulletHitEffect = nullptr;  // left where a shot lands
  engine::Ref<engine::Animation> anim;
  engine::ObjectRef NormalCamera;

  // ------------------------------------------------------------------ lifecycle
  // The character's components and children exist; the controller has published its instance.
  void Start() override;
  // The key F fires too.
  void Update() override;
  // The character walked into a trigger; one tagged "Water" is a fall into water.
  void OnTriggerEnter(engine::Collider& other) override;

  // ------------------------------------------------------------------ operations
  void ShotABulletAnim() override;
  void Raycasting();
  void FlashOff();
  // The visible bullet, from the camera along its view.
  void newbullet();
  void backToCar();
  // Seconds the view takes to follow the look input.
  void SmoothTimeSetting(float seconds);

 private:
  // Tries one layer; true when the ray hit something on it.
  bool CastOn(int layer, engine::RaycastHit& hit) const;
  // The impact effect at the hit, riding on what was hit; null without a template.
  engine::GameObject* Impact(const engine::RaycastHit& hit);
  void ImpactWithoutSparks(const engine::RaycastHit& hit);
  void HitBird(const engine::RaycastHit& hit);
};

}  // namespace missions
