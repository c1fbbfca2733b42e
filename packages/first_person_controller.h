// The first-person character of the character and touch-input package: walking ("Horizontal" /
// "Vertical"), running (LeftShift), jumping (Space), looking ("Mouse X" turns the body, "Mouse Y"
// tilts the child camera "FirstPersonCamera", scaled by the shared look sensitivities), a gentle
// head bob with a footstep at the bottom of every bob, and the shot hook the game's own weapon
// fills in.
//
// It moves kinematically: its transform is set each frame, a ray down finds the ground under it
// (simple gravity while there is none) and spheres of its radius swept at chest and eye height
// keep it that far from walls, sliding along them. The camera sits at its centre, so a radius
// beyond the reach of the camera's near plane keeps the view out of walls. Its CapsuleCollider
// is what vehicles bump into. Its body (the child "Model") is not drawn: the view is from inside
// the head.
//
// CharacterCameraSwitch is the small companion on the character's root: the character's own
// camera is in use while the character shows, the vehicle camera otherwise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class Input;
class PhysicsWorld;
}

namespace packages {

// Degrees of turn per unit of the "Mouse X" / "Mouse Y" look axes, for every character of a
// scene: scene.Shared<LookSensitivity>(), so a scene built after another starts from these.
struct LookSensitivity {
  float horizontal = 2;
  float vertical = 2;
};

class FirstPersonController : public engine::Component {
  ENGINE_COMPONENT(FirstPersonController)

  float walkSpeed = 5;  // metres per second
  float runSpeed = 10;  // metres per second
  float jumpSpeed = 5;  // metres per second upwards
  float gravity = 9.81f;
  float radius = 0.35f;  // how close it comes to a wall
  float bobAmplitude = 0.04f;  // metres, up and down
  float bobFrequency = 1.8f;   // steps a second at walking speed
  float maxPitch = 80;         // degrees up or down
  // Played in turn, one per step (left foot, right foot), while it walks on the ground; none in
  // the air or standing. Running covers a stride in half the time, so its steps come twice as
  // often.
  std::vector<engine::ClipRef> footstepClips;
  float footstepVolume = 0.5f;
  // Seconds the view takes to catch up with the look input; 0 turns at once.
  float lookSmoothTime = 0;
  // Shots asked for so far, fired or not; each goes to the FirstPersonWeapon on the object.
  int shotsFired = 0;

  void ShotABulletAnim();

  bool IsGrounded() const { return grounded_; }
  // It was put somewhere by hand: the jump or fall in progress ends, and the next frame looks
  // for the ground under the new place.
  void Placed();
  // Metres walked per step: one bob, one footstep.
  float StrideLength() const { return std::max(walkSpeed, 0.1f) / std::max(bobFrequency, 0.1f); }

  // Shown again (out of a vehicle): the look starts from where the view is now, so it does not
  // jump.
  void OnEnable() override;
  // Every component of the character is awake; its camera child exists.
  void Start() override;
  void Update() override;

 private:
  void Look(const engine::Input& input);
  engine::Vec3 Walk(const engine::Input& input, float dt);
  // The step, cut short where the body would come nearer a wall than `radius`, the rest of it
  // turned along the wall.
  engine::Vec3 KeptOffWalls(engine::PhysicsWorld& world, engine::Vec3 step) const;
  void Fall(float dt);
  // Advances the stride by the distance walked on the ground this frame (0: standing or in the
  // air), with a footstep each time a foot comes down.
  void Stride(float travelled);
  void Footstep();
  void Bob();

  engine::GameObject* Camera() const;

  bool grounded_ = false;
  float verticalSpeed_ = 0;
  float pitch_ = 0;
  engine::Vec2 lookInput_{0, 0};  // the smoothed look input
  float stridePhase_ = 0;  // radians through the current step; the bob's phase
  std::size_t nextFoot_ = 0;
  float eyeHeight_ = -1;  // the camera's resting height; < 0 until known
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
