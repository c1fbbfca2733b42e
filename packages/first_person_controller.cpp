#include "packages/first_person_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/mesh_renderer.h"
#include "engine/input/input.h"
#include "packages/first_person_weapon.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/scene/services.h"
#include "engine/scene/time.h"

namespace packages {


ENGINE_REGISTER(FirstPersonController, c) {
  c.Op("ShotABulletAnim", &FirstPersonController::ShotABulletAnim);
  c.Op("IsGrounded", &FirstPersonController::IsGrounded);
}

ENGINE_REGISTER(CharacterCameraSwitch, c) {}

namespace {
constexpr float kStepHeight = 0.4f;   // ground this far above the feet is stepped onto
constexpr float kGroundProbe = 0.3f;  // below the feet: still standing while walking down
constexpr float kChestHeight = 1.1f;  // the lower of the heights swept against walls
// Kept between the body and a wall, so that the next sweep starts clear of it: a sweep does not
// hit a shape it starts in.
constexpr float kWallSkin = 0.02f;
constexpr int kMaxSlides = 3;  // a corner takes two
constexpr float kMaxFallSpeed = 50;
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

void FirstPersonController::ShotABulletAnim() {
  ++shotsFired;
  if (auto* weapon = Object().GetComponent<FirstPersonWeapon>()) weapon->ShotABulletAnim();
}

void FirstPersonController::Placed() {
  verticalSpeed_ = 0;
  grounded_ = false;
}

engine::GameObject* FirstPersonController::Camera() const {
  return Object().FindChild("FirstPersonCamera");
}

void FirstPersonController::OnEnable() {
  lookInput_ = engine::Vec2(0, 0);
  engine::GameObject* camera = Camera();
  if (!camera) return;
  // The camera only ever tilts about its right axis: its pitch is the angle of its forward
  // below the horizontal.
  const engine::Vec3 forward = camera->GetTransform().LocalRotation() * engine::Vec3Forward();
  pitch_ = std::clamp(glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f))), -maxPitch,
                      maxPitch);
}

void FirstPersonController::Start() {
  if (engine::GameObject* camera = Camera())
    eyeHeight_ = camera->GetTransform().LocalPosition().y;
  // The camera is inside the head: the body's faces right under the eye are nearer than the near
  // plane, and what is left of them beyond it is a sliver of shirt drawn as a band across the
  // view when looking down. Nothing else looks at the character while it walks.
  if (engine::GameObject* body = Object().FindChild("Model")) {
    std::vector<engine::MeshRenderer*> renderers;
    body->GetComponentsInChildren(renderers);
    for (engine::MeshRenderer* renderer : renderers) renderer->SetEnabled(false);
  }
}

void FirstPersonController::Update() {
  const engine::Input* input = GetServices().input;
  const float dt = GetTime().deltaTime;
  if (!input || dt <= 0) return;
  Look(*input);
  const engine::Vec3 before = GetTransform().Position();
  const engine::Vec3 step = Walk(*input, dt);
  GetTransform().SetPosition(before + step);
  if (grounded_ && input->GetKeyDown(engine::Key::Space)) {
    verticalSpeed_ = jumpSpeed;
    grounded_ = false;
  }
  Fall(dt);
  Stride(grounded_ ? glm::length(step) : 0.0f);
  Bob();
}

void FirstPersonController::Look(const engine::Input& input) {
  const engine::Vec2 raw(Finite(input.GetAxis("Mouse X")), Finite(input.GetAxis("Mouse Y")));
  if (lookSmoothTime > 0) {
    const float dt = GetTime().deltaTime;
    lookInput_ += (raw - lookInput_) * (1 - std::exp(-dt / lookSmoothTime));
  } else {
    lookInput_ = raw;
  }
  const LookSensitivity& sensitivity = GetScene().Shared<LookSensitivity>();
  const float yaw = lookInput_.x * sensitivity.horizontal;
  if (yaw != 0) {
    engine::Transform& t = GetTransform();
    t.SetRotation(engine::AngleAxis(yaw, engine::Vec3Up()) * t.Rotation());
  }
  engine::GameObject* camera = Camera();
  const float tilt = lookInput_.y * sensitivity.vertical;
  if (!camera || tilt == 0) return;
  // Mouse up looks up: a negative turn about the camera's right axis.
  pitch_ = std::clamp(pitch_ - tilt, -maxPitch, maxPitch);
  camera->GetTransform().SetLocalRotation(engine::AngleAxis(pitch_, engine::Vec3Right()));
}

engine::Vec3 FirstPersonController::Walk(const engine::Input& input, float dt) {
  const engine::Transform& t = GetTransform();
  engine::Vec3 forward = t.Forward();
  forward.y = 0;
  if (glm::length(forward) < 1e-4f) return engine::Vec3Zero();
  forward = glm::normalize(forward);
  const engine::Vec3 right(forward.z, 0, -forward.x);
  engine::Vec3 wish = forward * Finite(input.GetAxis("Vertical")) +
                      right * Finite(input.GetAxis("Horizontal"));
  const float amount = glm::length(wish);
  if (amount < 1e-3f) return engine::Vec3Zero();
  if (amount > 1) wish /= amount;
  const bool running = input.GetKey(engine::Key::LeftShift);
  const engine::Vec3 step = wish * (running ? runSpeed : walkSpeed) * dt;
  engine::PhysicsWorld* world = GetServices().physics;
  return world ? KeptOffWalls(*world, step) : step;
}

engine::Vec3 FirstPersonController::KeptOffWalls(engine::PhysicsWorld& world,
                                                 engine::Vec3 step) const {
  const engine::Vec3 from = GetTransform().Position();
  const float heights[] = {kChestHeight, eyeHeight_ > kChestHeight ? eyeHeight_ : kChestHeight};
  engine::Vec3 moved = engine::Vec3Zero();
  for (int slide = 0; slide < kMaxSlides; ++slide) {
    const float length = glm::length(step);
    if (!(length > 1e-5f)) break;
    const engine::Vec3 direction = step / length;
    float free = length;
    engine::Vec3 wall = engine::Vec3Zero();
    for (const float height : heights) {
      engine::RaycastHit hit;
      if (world.SphereCast(from + moved + engine::Vec3(0, height, 0), radius, direction,
                           length + kWallSkin, &hit) &&
          hit.object != &Object() && hit.distance - kWallSkin < free) {
        free = std::max(hit.distance - kWallSkin, 0.0f);
        wall = hit.normal;
      }
    }
    moved += direction * free;
    // What is left of the step goes along the wall; a wall met head on stops it.
    wall.y = 0;
    if (free >= length || !(glm::length(wall) > 1e-3f)) break;
    wall = glm::normalize(wall);
    step = direction * (length - free);
    step -= wall * glm::dot(step, wall);
  }
  return moved;
}

void FirstPersonController::Fall(float dt) {
  engine::Transform& t = GetTransform();
  engine::Vec3 at = t.Position();
  verticalSpeed_ = std::max(verticalSpeed_ - gravity * dt, -kMaxFallSpeed);
  engine::PhysicsWorld* world = GetServices().physics;
  if (!world) {
    // Nothing to stand on but the level it was put at.
    verticalSpeed_ = 0;
    grounded_ = true;
    return;
  }
  const float drop = -verticalSpeed_ * dt;  // > 0 when going down
  engine::RaycastHit hit;
  const bool ground =
      verticalSpeed_ <= 0 &&
      world->Raycast(at + engine::Vec3(0, kStepHeight, 0), -engine::Vec3Up(),
                     kStepHeight + std::max(drop, 0.0f) + (grounded_ ? kGroundProbe : 0.0f), &hit);
  if (ground) {
    at.y = hit.point.y;
    verticalSpeed_ = 0;
    grounded_ = true;
  } else {
    at.y -= drop;
    grounded_ = false;
  }
  t.SetPosition(at);
}

void FirstPersonController::Stride(float travelled) {
  constexpr float kTurn = 2 * 3.14159265f;
  // The head is lowest three quarters into the bob (sin at its minimum): the foot meets the
  // ground there.
  constexpr float kFootDown = 0.75f * kTurn;
  if (!(travelled > 0)) {
    stridePhase_ = 0;
    return;
  }
  const float before = stridePhase_;
  stridePhase_ += travelled / StrideLength() * kTurn;
  const auto downsBefore = std::floor((before - kFootDown) / kTurn);
  const auto downsAfter = std::floor((stridePhase_ - kFootDown) / kTurn);
  // One step a frame at most: a character put somewhere far away did not walk there.
  if (downsAfter > downsBefore) Footstep();
  stridePhase_ = std::fmod(stridePhase_, kTurn);
}

void FirstPersonController::Footstep() {
  if (footstepClips.empty()) return;
  const engine::ClipRef& clip = footstepClips[nextFoot_ % footstepClips.size()];
  nextFoot_ = (nextFoot_ + 1) % footstepClips.size();
  engine::AudioSystem* audio = GetServices().audio;
  if (!audio || !clip) return;
  engine::SoundParams sound;
  sound.gain = footstepVolume;
  sound.position = GetTransform().Position();
  audio->PlayOneShot(clip, sound, 1, GetTime().time);
}

void FirstPersonController::Bob() {
  engine::GameObject* camera = Camera();
  if (!camera || eyeHeight_ < 0) return;
  engine::Vec3 local = camera->GetTransform().LocalPosition();
  local.y = eyeHeight_ + bobAmplitude * std::sin(stridePhase_);
  camera->GetTransform().SetLocalPosition(local);
}

void CharacterCameraSwitch::OnEnable() {
  if (characterCamera) characterCamera->SetActive(true);
}

void CharacterCameraSwitch::OnDisable() {
  // While the character is being destroyed its camera goes with it; nothing to switch.
  if (characterCamera && !Object().Destroying()) characterCamera->SetActive(false);
}

void CharacterCameraSwitch::Start() {
  if (vehicleCamera) vehicleCamera->SetActive(false);
}

}  // namespace packages
