// bird: the flight, the leap, the deaths and the removal of birds and dolphins.
#include "missions/bird.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/graphics/animation.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"

namespace missions {

namespace {

// The leap: (-1.25, 4, 0) scaled by 200, pushed for one physics step.
const engine::Vec3 kLeapForce = engine::Vec3(-1.25f, 4, 0) * 200.0f;
constexpr float kSwimSpeed = 3;   // playback rate of the dolphin's clip
constexpr float kThrow = 15;      // m/s and rad/s at most, when shot
constexpr float kShotDolphinMass = 10;

}  // namespace

ENGINE_REGISTER(bird, c) {
  c.Op("Explode", &bird::Explode);
  c.Op("Bird_Death", &bird::Bird_Death);
  c.Op("Dolphin_Death", &bird::Dolphin_Death);
  c.Op("SelfDestroy", &bird::SelfDestroy);
  // The player's shot asks which death to call.
  c.Op("IsDolphin", &bird::IsDolphin);
}

// ------------------------------------------------------------------ lifecycle

void bird::Start() {
  anim = Object().GetComponent<engine::Animation>();
  RB = Object().GetComponent<engine::Rigidbody>();
  moving = true;
  if (Dolphin) {
    SetUpDolphin();
  } else {
    SetUpBird();
  }
}

void bird::SetUpDolphin() {
  engine::Random& random = GetServices().RandomOrFallback();
  const int x = random.Range(kDolphinMinX, kDolphinMaxX);
  const int z = random.Range(kDolphinMinZ, kDolphinMaxZ);
  GetTransform().SetPosition(engine::Vec3(float(x), kDolphinY, float(z)));
  if (RB) RB->AddForce(kLeapForce, engine::ForceMode::Force);
  if (anim) {
    anim->speed = kSwimSpeed;
    anim->Play("fastswim2");
  }
  Invoke("SelfDestroy", kDolphinLifetime);
}

void bird::SetUpBird() {
  Invoke("SelfDestroy", kBirdLifetime);
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (h && h->PositionForBird) {
    TargetPosition = h->PositionForBird->GetTransform().Position();
  } else {
    // Nothing to fly to: it hovers where it was released until it is removed.
    engine::log::Error("bird: no PositionForBird to fly to");
    TargetPosition = GetTransform().Position();
  }
  if (anim) anim->Play("flyNormal");
  engine::Random& random = GetServices().RandomOrFallback();
  const int a = random.Range(-30, 50);
  const int b = random.Range(-20, 50);
  const int c = random.Range(-20, 50);
  RandomPos = engine::Vec3(float(a), float(b), float(c));
}

void bird::Update() {
  if (Dolphin || !moving) return;
  engine::Transform& t = GetTransform();
  // A fixed step per frame, as the flight was tuned: faster frames fly faster.
  t.SetPosition(engine::MoveTowards(t.Position(), TargetPosition + RandomPos, kFlightStep));
  t.LookAt(TargetPosition);
}

// ------------------------------------------------------------------ operations

void bird::Explode() {
  engine::Rigidbody* body = RB.Get();
  if (!body) return;
  engine::Random& random = GetServices().RandomOrFallback();
  body->SetVelocity(random.InsideUnitSphere() * kThrow);
  body->SetAngularVelocity(random.InsideUnitSphere() * kThrow);
  body->WakeUp();
}

void bird::Bird_Death() {
  LeaveDeathEffect();
  Explode();
  if (RB) RB->SetKinematic(false);
  if (anim) anim->Play("deathGoToFallNormal");
  moving = false;
}

void bird::Dolphin_Death() {
  LeaveDeathEffect();
  if (engine::Rigidbody* body = RB.Get()) {
    body->SetVelocity(engine::Vec3(0.0f));
    body->SetMass(kShotDolphinMass);
  }
  if (anim) anim->Stop();
  Explode();
}

void bird::SelfDestroy() {
  moving = false;
  GetScene().Destroy(Object());
}

void bird::LeaveDeathEffect() {
  if (DeathEffect)
    GetScene().Instantiate(*DeathEffect, GetTransform().Position(), engine::QuatIdentity());
}

}  // namespace missions
