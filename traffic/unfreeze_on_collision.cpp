#include "traffic/unfreeze_on_collision.h"

#include "engine/core/log.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"

namespace traffic {

using engine::Freeze;
using engine::Interpolation;

ENGINE_REGISTER(UnfreezeOnCollision, c) {
  c.Op("ResetObj", &UnfreezeOnCollision::ResetObj);
  c.Op("Hide", &UnfreezeOnCollision::Hide);
  c.Op("Show", &UnfreezeOnCollision::Show);
}

void UnfreezeOnCollision::Awake() {
  engine::GameObject& o = Object();
  SelfBody = engine::Ref<engine::Rigidbody>(o.GetComponent<engine::Rigidbody>());
  SelfRenderer = engine::Ref<engine::MeshRenderer>(o.GetComponent<engine::MeshRenderer>());
  SelfCollider = engine::Ref<engine::Collider>(o.GetComponent<engine::Collider>());
  if (!SelfBody || !SelfRenderer || !SelfCollider)
    engine::log::Error("UnfreezeOnCollision: '" + o.Path() +
                       "' needs a Rigidbody, a MeshRenderer and a collider of its own");
  SpawnPosition = GetTransform().Position();
  SpawnRotation = GetTransform().Rotation();
  Hide();
  ResetObj(true);
}

void UnfreezeOnCollision::OnEnable() { ResetObj(false); }

void UnfreezeOnCollision::ResetObj(bool InitCall) {
  if (!HasTriggered && !InitCall) return;
  HasTriggered = false;
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  body->SetUseGravity(false);
  body->SetConstraints(Freeze::All);
  if (InitCall) {
    // A frozen prop asks the solver for as little as it can.
    body->SetSolverIterations(1);
  } else {
    GetTransform().SetPosition(SpawnPosition);
    GetTransform().SetRotation(SpawnRotation);
  }
  body->Sleep();
  // Asleep, a body still costs every physics step its share of the world's bookkeeping; out of
  // the world it costs none, and its collider stands as a static one in the same place: just as
  // solid, and it still reports the touch that sets the prop free.
  body->SetEnabled(false);
}

void UnfreezeOnCollision::OnCollisionEnter(const engine::Collision& collision) {
  if (HasTriggered || !collision.collider) return;
  if (!collision.collider->Object().CompareTag(kTriggerTag)) return;
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  body->SetEnabled(true);  // back in the world, taking its collider with it
  body->SetConstraints(Freeze::None);
  body->SetInterpolation(Interpolation::Interpolate);
  body->SetUseGravity(true);
  HasTriggered = true;
  GiveBackTheBlow(collision);
}

// The touch is reported after the step that found it, and in that step the frozen prop stood
// like a wall: a car would stop dead at a bench. What the wall took from the toucher is given
// back, so the car drives on and the prop, free now, takes its own share in the next step.
void UnfreezeOnCollision::GiveBackTheBlow(const engine::Collision& collision) {
  engine::Rigidbody* other = collision.rigidbody;
  if (!other || other->IsKinematic() || collision.contacts.empty()) return;
  engine::Vec3 at = engine::Vec3Zero();
  for (const engine::ContactPoint& point : collision.contacts) at += point.point;
  at /= float(collision.contacts.size());
  // The impulse this side got; the toucher got the opposite.
  other->AddForceAtPosition(collision.impulse, at, engine::ForceMode::Impulse);
}

void UnfreezeOnCollision::OnBecameVisible() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  if (HasTriggered) {
    body->SetInterpolation(Interpolation::Interpolate);
    return;
  }
  body->SetDetectCollisions(true);
  if (SelfCollider) SelfCollider->SetEnabled(true);
  body->SetKinematic(false);
}

void UnfreezeOnCollision::OnBecameInvisible() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  if (HasTriggered) {
    body->SetInterpolation(Interpolation::None);
    return;
  }
  body->SetDetectCollisions(false);
  if (SelfCollider) SelfCollider->SetEnabled(false);
  body->SetKinematic(true);
}

void UnfreezeOnCollision::Hide() {
  if (SelfRenderer) SelfRenderer->SetEnabled(false);
}

void UnfreezeOnCollision::Show() {
  if (SelfRenderer) SelfRenderer->SetEnabled(true);
}

}  // namespace traffic
