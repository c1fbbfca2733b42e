// The first-person character of the character and touch-input package, as the game drives it:
// the run speed, the look sensitivities shared by every character, and the shot hook the game's
// own weapon fills in. Walking, running, jumping, head bob and footsteps come with the physics;
// the calls below stay as they are.
//
// CharacterCameraSwitch is the small companion on the character's root: the character's own
// camera is in use while the character shows, the vehicle camera otherwise.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {

// Degrees of turn per unit of the "Mouse X" / "Mouse Y" look axes, for every character.
struct LookSensitivity {
  static float horizontal;
  static float vertical;
};

class FirstPersonController : public engine::Component {
  ENGINE_COMPONENT(FirstPersonController)

  float walkSpeed = 5;  // metres per second
  float runSpeed = 10;  // metres per second
  // Shots asked for so far; the weapon's animation, muzzle flash and hit test arrive with it.
  int shotsFired = 0;

  void ShotABulletAnim();
};

class CharacterCameraSwitch : public engine::Component {
  ENGINE_COMPONENT(CharacterCameraSwitch)

  // The character's own camera, a child of the character.
  engine::ObjectRef characterCamera;
  // The vehicle camera object, hidden at first start so the character's view is the one in use.
  engine::ObjectRef vehicleCamera;

  // The character was shown: its camera comes with it.
  void OnEnable() override;
  // The character was hidden (it got into a vehicle) or is going away.
  void OnDisable() override;
  // Every component of the new character is awake; the vehicle camera exists.
  void Start() override;
};

}  // namespace packages
