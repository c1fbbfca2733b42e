// The animals the player can shoot: the birds the bird mission releases and the dolphins that
// leap out of the sea off the east end of the promenade, in the low-poly look of the vehicles,
// each a template driving missions::bird.
//
// A bird's root "Bird" carries the kinematic Rigidbody, a box collider round body and wings, the
// Animation ("flyNormal", "deathGoToFallNormal") and the bird; its children are "Body",
// "Wing L" and "Wing R" (the wings hinge at the shoulders). A dolphin's root "Dolphin" carries a
// dynamic Rigidbody, a capsule collider along its length, the Animation ("fastswim2") and the
// bird with Dolphin set; its children are "Body" and "Tail". Everything is on the "Bird" layer.
//
// Nothing in the game's flow creates dolphins: a DolphinSpawner on the world releases one every
// few seconds while the player is near that stretch of sea, and none elsewhere.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class GameObject;
struct Template;
}  // namespace engine

namespace game {
class canvas_handler;
}

namespace content {

// Where released birds appear, from the point they fly to: off to one side and above the
// tallest rooftops (84 m), so they are seen gliding in.
inline constexpr engine::Vec3 kBirdReleaseOffset{-60.0f, 55.0f, -60.0f};

// A bird that appears at `releasePoint` (its template's own position); `deathEffect`, if any,
// is left where it is shot.
engine::Template MakeBirdTemplate(engine::Vec3 releasePoint,
                                  const engine::Template* deathEffect = nullptr);
// A dolphin; it places itself in the sea stretch when it starts.
engine::Template MakeDolphinTemplate(const engine::Template* deathEffect = nullptr);

// Releases a dolphin every `Every` seconds while the controller's Player is within `Reach`
// metres of this object (put it over the dolphins' stretch of sea).
class DolphinSpawner final : public engine::Component {
  ENGINE_COMPONENT(DolphinSpawner)
 public:
  const engine::Template* DolphinTemplate = nullptr;
  double Every = 3;   // seconds; a dolphin lives 4, so one or two are up at a time
  float Reach = 300;  // metres

  // The world is built; the controller may not have a player yet.
  void Start() override;
  void ReleaseDolphin();  // scheduled by name
};

// Makes the bird, the dolphin and their feather and splash effects (kept by the TemplateShelf
// on `world`), sets the controller's BirdTemplate (released kBirdReleaseOffset from its
// PositionForBird, which must be placed first) and puts the DolphinSpawner "Dolphins" in the
// world over the sea stretch. Call while the scene loads.
void AddAnimalTemplates(game::canvas_handler& h, engine::GameObject& world);

}  // namespace content
