// PlayerWeapon: the on-foot pistol's shot, its hit test and effects, and the water fall.
#include "missions/player_weapon.h"

#include <string>

#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/enemy_behaviour.h"
#include "missions/layers.h"
#include "missions/mission_handler.h"
#include "packages/first_person_controller.h"
#include "traffic/ai_car_handler.h"

namespace missions {

// "FlashOff" and "backToCar" are also passed to Invoke as strings below, so these names and those
// strings have to change together.
ENGINE_REGISTER(PlayerWeapon, c) {
  using W = PlayerWeapon;
  c.Op("ShotABulletAnim", &W::ShotABulletAnim);
  c.Op("Raycasting", &W::Raycasting);
  c.Op("FlashOff", &W::FlashOff);
  c.Op("newbullet", &W::newbullet);
  c.Op("backToCar", &W::backToCar);
  c.Op("SmoothTimeSetting", &W::SmoothTimeSetting);
}

namespace {

// The bird's component belongs to a sibling module; it is reached by its class name and its
// registered operations.
engine::Component* BirdOn(const engine::GameObject& root) {
  // A component already being destroyed is passed over, so a shot at a bird on its way out lands
  // as a plain impact and adds no kill.
  for (const auto& component : root.Components())
    if (!component->Destroying() && component->Class().Name() == "bird") return component.get();
  return nullptr;
}

}  // namespace

void PlayerWeapon::Start() {
  // A missing clip is logged but does not disable the weapon: ShotABulletAnim then fires on every
  // call.
  anim = engine::Ref<engine::Animation>(Object().GetComponent<engine::Animation>());
  if (!anim || !anim->HasClip(kFireClip))
    engine::log::Error("PlayerWeapon: " + Object().Name() + " has no clip \"" + kFireClip +
                       "\"; shots are not paced");
  NormalCamera = Object().ChildCount() > 0 ? engine::ObjectRef(&Object().Child(0))
                                           : engine::ObjectRef();
  // Without the camera CastOn returns false for every layer, so shots still play and flash but hit
  // nothing.
  if (!NormalCamera) engine::log::Error("PlayerWeapon: " + Object().Name() + " has no camera");
}

void PlayerWeapon::Update() {
  // The key is read as held, so keeping F down fires again as soon as the clip has ended.
  const engine::Input* input = GetServices().input;
  // At time scale 0 (paused) the clip that paces the shots stands still: no shots either.
  if (input && input->GetKey(engine::Key::F) && GetScene().TimeScale() > 0) ShotABulletAnim();
}

void PlayerWeapon::OnTriggerEnter(engine::Collider& other) {
  if (!other.Object().CompareTag("Water")) return;
  // The drag takes hold at once, while the return to the vehicle waits kBackToCarSeconds.
  if (auto* body = Object().GetComponent<engine::Rigidbody>()) body->SetDrag(kWaterDrag);
  if (game::canvas_handler* h = GetScene().Get<game::canvas_handler>()) h->DroppedIntoWater();
  Invoke("backToCar", kBackToCarSeconds);
}

void PlayerWeapon::ShotABulletAnim() {
  if (anim && anim->IsPlaying(kFireClip)) return;  // the clip's length paces the shots
  if (anim && anim->HasClip(kFireClip)) anim->Play(kFireClip);
  // The hit is decided at the moment the clip starts, not when it ends.
  Raycasting();
  if (Flash) Flash->SetActive(true);
  Invoke("FlashOff", kFlashSeconds);
}

// The mask holds a single layer, so anything on other layers is invisible to this ray. Beyond
// kShotRange nothing is hit.
bool PlayerWeapon::CastOn(int layer, engine::RaycastHit& hit) const {
  engine::PhysicsWorld* world = GetServices().physics;
  if (!world || !NormalCamera) return false;
  // The screen's centre at depth 0 is the camera's own position, whatever the picture's size.
  const engine::Transform& view = NormalCamera->GetTransform();
  return world->Raycast(view.Position(), view.Forward(), kShotRange, &hit,
                        engine::LayerMask::Of(layer));
}

void PlayerWeapon::Raycasting() {
  engine::RaycastHit hit;
  // One layer per ray: an enemy behind a wall is hit, the wall is not in its ray.
  if (CastOn(kEnemyLayer, hit)) {
    // EnemyBehaviour is looked for on the collider's own object, whereas birds and traffic cars
    // are looked up from the root of what was hit.
    if (auto* enemy = hit.collider->Object().GetComponent<EnemyBehaviour>()) enemy->EnemyDamage();
    ImpactWithoutSparks(hit);
    return;
  }
  if (CastOn(kBirdLayer, hit)) {
    HitBird(hit);
    return;
  }
  if (CastOn(engine::LayerNames::NameToLayer("AIcar"), hit)) {
    if (auto* car = hit.object->Root().GetComponent<traffic::AICarHandler>())
      car->OnWeaponAttack(kTrafficDamage);
    Impact(hit);
    return;
  }
  // Plain surfaces come last and only receive the effect; "Default" is tried before "Road", and a
  // shot that meets neither leaves no mark.
  for (const char* surface : {"Default", "Road"}) {
    if (CastOn(engine::LayerNames::NameToLayer(surface), hit)) {
      Impact(hit);
      return;
    }
  }
}

void PlayerWeapon::HitBird(const engine::RaycastHit& hit) {
  engine::Component* bird = BirdOn(hit.object->Root());
  if (!bird) {
    Impact(hit);
    return;
  }
  engine::Value dolphin;
  // The answer counts only if the call succeeds and yields a bool; anything else is treated as a
  // bird. It is asked before the death operation is called.
  const bool isDolphin = bird->CallOp("IsDolphin", {}, &dolphin) &&
                         std::holds_alternative<bool>(dolphin) && std::get<bool>(dolphin);
  bird->CallOp(isDolphin ? "Dolphin_Death" : "Bird_Death");
  ImpactWithoutSparks(hit);
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (!h || !h->CurrentMission) return;  // no mission: the kill counts nowhere
  if (auto* mission = h->CurrentMission->GetComponent<MissionHandler>()) mission->BirdKilledFunc();
}

// The rotation turns the effect's up axis onto the surface normal, so it stands out from a wall as
// well as from the ground. Parenting it to the hit object lets it travel with a moving car.
engine::GameObject* PlayerWeapon::Impact(const engine::RaycastHit& hit) {
  if (!BulletHitEffect || !hit.object) return nullptr;
  engine::GameObject& effect =
      GetScene().Instantiate(*BulletHitEffect, hit.point,
                             engine::FromToRotation(engine::Vec3Up(), hit.normal));
  effect.SetParent(hit.object);
  return &effect;
}

void PlayerWeapon::ImpactWithoutSparks(const engine::RaycastHit& hit) {
  engine::GameObject* effect = Impact(hit);
  // What gets hidden is the effect's child 0, so a template has to keep its sparks there; one
  // without children is left as it is.
  if (effect && effect->ChildCount() > 0) effect->Child(0).SetActive(false);
}

void PlayerWeapon::FlashOff() {
  // When shots are not paced by a clip, several calls may be pending; the first to run hides the
  // flash and drops the rest.
  CancelInvoke("FlashOff");
  if (Flash) Flash->SetActive(false);
}

// Purely visual: it calls no damage operation, as hits are settled by the ray in Raycasting. At
// kBulletSpeed the bullet needs about 0.83 s to cover the 100 m that the ray tests at once.
void PlayerWeapon::newbullet() {
  if (!BulletTemplate || !NormalCamera) return;
  const engine::Transform& view = NormalCamera->GetTransform();
  engine::GameObject& bullet =
      GetScene().Instantiate(*BulletTemplate, view.Position(), view.Rotation());
  bullet.GetTransform().SetRotation(engine::LookRotation(view.Forward(), view.Up()));
  if (auto* body = bullet.GetComponent<engine::Rigidbody>())
    body->SetVelocity(view.Forward() * kBulletSpeed);
}

void PlayerWeapon::backToCar() {
  if (game::canvas_handler* h = GetScene().Get<game::canvas_handler>()) h->EnterExitPlayer();
}

// Does nothing when the object has no FirstPersonController.
void PlayerWeapon::SmoothTimeSetting(float seconds) {
  if (auto* controller = Object().GetComponent<packages::FirstPersonController>())
    controller->lookSmoothTime = seconds;
}

}  // namespace missions
