// bird: a bird of the bird-shooting mission, or with `Dolphin` set a dolphin leaping out of the
// sea. A bird flies from where its template puts it towards the controller's PositionForBird
// plus an offset of its own, facing that point; a dolphin jumps out of a fixed stretch of sea.
// The player's shot calls Bird_Death or Dolphin_Death on the component at the root of the hit
// object (by name: "Bird_Death", "Dolphin_Death", asking "IsDolphin" first), and the animal
// tumbles as a physics body. Either is removed a set time after it appears, shot or not; the
// mission counts the hits, not this.
//
// The animal's object carries the Animation with its clips ("flyNormal" and
// "deathGoToFallNormal" for a bird, "fastswim2" for a dolphin), the Rigidbody (kinematic for a
// bird), colliders on the "Bird" layer and this component.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Animation;
class Rigidbody;
struct Template;
}  // namespace engine

namespace missions {

class bird : public engine::Component {
  ENGINE_COMPONENT(bird)

  // The sea stretch dolphins leap from: x and z are whole numbers in [min, max).
  static constexpr int kDolphinMinX = 1080, kDolphinMaxX = 1100;
  static constexpr int kDolphinMinZ = 1175, kDolphinMaxZ = 1195;
  static constexpr float kDolphinY = 279;  // the sea surface
  static constexpr float kFlightStep = 0.5f;  // units per frame, whatever the frame time
  static constexpr double kBirdLifetime = 10, kDolphinLifetime = 4;  // seconds

  // ------------------------------------------------------------------ fields, in order
  engine::Ref<engine::Animation> anim;
  bool Dolphin = false;  // set on the template
  bool moving = false;   // still flying under its own control
  engine::Vec3 TargetPosition{0.0f};  // flown towards and faced
  engine::Vec3 RandomPos{0.0f};       // this bird's offset from TargetPosition
  engine::Ref<engine::Rigidbody> RB;
  // Left where the animal is shot (feathers, a splash); none: nothing.
  const engine::Template* DeathEffect = nullptr;

  // ------------------------------------------------------------------ lifecycle
  // The animal's own Animation and Rigidbody exist; the scene controller, for a bird, too.
  void Start() override;
  // The flight step, after the frame's physics steps.
  void Update() override;

  // ------------------------------------------------------------------ operations
  void Explode();
  void Bird_Death();
  void Dolphin_Death();
  void SelfDestroy();  // scheduled by name
  bool IsDolphin() const { return Dolphin; }

 private:
  void SetUpDolphin();
  void SetUpBird();
  void LeaveDeathEffect();
};

}  // namespace missions
