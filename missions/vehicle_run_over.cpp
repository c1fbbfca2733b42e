// RunOverEnemies: a soldier hit by the player's vehicle dies at once.
#include "missions/vehicle_run_over.h"

#include "engine/core/log.h"
#include "engine/physics/collision.h"
#include "engine/scene/game_object.h"
#include "engine/scene/time.h"
#include "missions/enemy_behaviour.h"
#include "missions/layers.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"

namespace missions {

ENGINE_REGISTER(RunOverEnemies, c) { c.Op("KillSpeed", &RunOverEnemies::KillSpeed); }

float RunOverEnemies::KillSpeed() const {
  // A default-built controller supplies the force when the object has neither a car nor a
  // motorbike controller, so the threshold is still defined.
  float force = packages::CarController{}.minimumCollisionForce;
  if (auto* car = Object().GetComponent<packages::CarController>())
    force = car->minimumCollisionForce;
  else if (auto* bike = Object().GetComponent<packages::BikeController>())
    force = bike->minimumCollisionForce;
  return force * engine::Time::kFixedStep / kSoldierMass;
}

void RunOverEnemies::OnCollisionEnter(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  if (collision.contacts.empty() || !other) return;
  // The length ignores direction, so the soldier's own motion counts as well as the vehicle's. A
  // speed exactly at the threshold kills.
  if (glm::length(collision.relativeVelocity) < KillSpeed()) return;
  if (!other->CompareTag(kEnemyTag)) return;
  engine::log::Info("..........EnemyGotHitByCar.....................");
  // The damage path is skipped: EnemyIsDead is called directly. A tagged object without an
  // EnemyBehaviour is logged and otherwise left alone.
  if (auto* enemy = other->GetComponent<EnemyBehaviour>()) enemy->EnemyIsDead();
}

}  // namespace missions
