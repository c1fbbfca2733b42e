/*
 * Passes a body's settings, motion and forces on to its Bullet body, or keeps them in plain fields
 * while there is none. OnEnable fetches the physics world and registers with its core, and
 * OnDisable or the destructor unregisters. The code treats a null state_ as a body outside any
 * world, while a state_ without rb is one that is registered but not built yet. Existing looks at
 * the Bullet body as it stands; Built first lets the core catch up, which forces need because they
 * have nowhere else to be kept.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine {

using physics_detail::BodyState;
using physics_detail::ToBt;
using physics_detail::ToVec3;
using physics_detail::WorldCore;

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Bad numbers come from data or a bad frame: logged, and the old value kept.
bool Good(float v, const char* what, bool positive) {
  // Zero is fine for drag but not for mass, which is what the positive flag selects. Infinity and
  // NaN fail either way.
  if (std::isfinite(v) && (positive ? v > 0 : v >= 0)) return true;
  log::Error(std::string("physics: bad rigidbody ") + what + " " + std::to_string(v));
  return false;
}

bool Good(Vec3 v, const char* what) {
  if (Finite(v)) return true;
  log::Error(std::string("physics: bad rigidbody ") + what);
  return false;
}

// The Bullet body, built first if the body is in a world but not built yet.
btRigidBody* Built(BodyState* state, WorldCore* core) {
  if (!state || !core) return nullptr;
  // A dirty body is synced even when it already has a Bullet body, because a pending change may
  // alter its mass centre or shape. The result can still be null afterwards, so callers check it.
  if (!state->rb || state->dirty) core->SyncStructure();
  return state->rb ? state->rb.get() : nullptr;
}

// Without building: for reads, and for settings that a build reads anyway.
btRigidBody* Existing(const BodyState* state) {
  return state && state->rb ? state->rb.get() : nullptr;
}

}  // namespace

Rigidbody::~Rigidbody() {
  // Covers a body that is destroyed while still registered, so the core keeps no pointer to it.
  if (state_ && world_) world_->Core().Unregister(*this);
}

void Rigidbody::OnEnable() {
  // Looked up on every enable. Without a world the body stays usable as a store of values, and the
  // error is logged once per body, not at each enable.
  world_ = GetServices().physics;
  if (!world_) {
    if (!warnedNoWorld_)
      log::Error("physics: rigidbody on '" + Object().Name() + "' has no physics world");
    warnedNoWorld_ = true;
    return;
  }
  world_->Core().Register(*this);
}

void Rigidbody::OnDisable() {
  if (world_ && state_) world_->Core().Unregister(*this);
}

void Rigidbody::SetMass(float mass) {
  if (!Good(mass, "mass", true)) return;
  mass_ = mass;
  // A kinematic body only stores the new mass.
  if (Existing(state_) && !isKinematic_) world_->Core().ApplyMass(*state_);
}

void Rigidbody::SetDrag(float drag) {
  // Nothing is pushed to Bullet here; the value is only stored. The same goes for angular drag,
  // solver iterations and maximum angular velocity.
  if (Good(drag, "drag", false)) drag_ = drag;
}

void Rigidbody::SetAngularDrag(float drag) {
  if (Good(drag, "angular drag", false)) angularDrag_ = drag;
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  if (btRigidBody* rb = Existing(state_)) {
    // Kinematic bodies get zero gravity whatever the flag says. The body is then woken, since a
    // sleeping one would not react to the change.
    rb->setGravity(use && !isKinematic_ ? world_->Core().gravity : btVector3(0, 0, 0));
    rb->activate(true);
  }
}

void Rigidbody::SetKinematic(bool kinematic) {
  // Leaving early on an unchanged value spares the core needless work. Otherwise it is told even
  // if the Bullet body is not built yet.
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  if (state_) world_->Core().BodyRulesChanged(*state_);
}

void Rigidbody::SetConstraints(Freeze constraints) {
  constraints_ = constraints;
  if (Existing(state_)) world_->Core().ApplyBodySettings(*state_);
}

void Rigidbody::SetDetectCollisions(bool detect) {
  if (detectCollisions_ == detect) return;
  detectCollisions_ = detect;
  if (state_) world_->Core().BodyRulesChanged(*state_);
}

void Rigidbody::SetSolverIterations(int iterations) {
  // Out-of-range requests are clamped, not refused: 0 becomes 1 and 300 becomes 255.
  solverIterations_ = std::clamp(iterations, 1, 255);
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  if (Good(radiansPerSecond, "max angular velocity", false))
    maxAngularVelocity_ = radiansPerSecond;
}

float Rigidbody::PoseBlend() const {
  // 1 means the transform shows the end of the last step, which holds for every body not currently
  // showing an interpolated pose.
  if (interpolation_ != Interpolation::Interpolate || !state_ || !state_->showsDrawn) return 1;
  return world_->Core().drawFraction;
}

// The Bullet body is the authority once it exists; velocity_ answers only before that. Angular
// velocity follows the same rule.
Vec3 Rigidbody::Velocity() const {
  const btRigidBody* rb = Existing(state_);
  return rb ? ToVec3(rb->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  if (!Good(velocity, "velocity")) return;
  // The value goes to one place only: with a Bullet body present, velocity_ is not updated. Waking
  // the body is needed for a sleeping one to start moving.
  if (btRigidBody* rb = Existing(state_)) {
    rb->setLinearVelocity(ToBt(velocity));
    rb->activate(true);
  } else {
    velocity_ = velocity;
  }
}

Vec3 Rigidbody::AngularVelocity() const {
  const btRigidBody* rb = Existing(state_);
  return rb ? ToVec3(rb->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 radiansPerSecond) {
  if (!Good(radiansPerSecond, "angular velocity")) return;
  if (btRigidBody* rb = Existing(state_)) {
    rb->setAngularVelocity(ToBt(radiansPerSecond));
    rb->activate(true);
  } else {
    angularVelocity_ = radiansPerSecond;
  }
}

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
  // Bullet wants the point relative to the centre of mass, in world axes.
  if (const btRigidBody* rb = Existing(state_))
    return ToVec3(rb->getVelocityInLocalPoint(ToBt(worldPoint) - rb->getCenterOfMassPosition()));
  // Adds the part due to spin to the centre's velocity. At rest with a spin of (0, 2, 0), a point
  // offset by (3, 0, 0) from the centre moves at (0, 0, -6).
  return velocity_ + glm::cross(angularVelocity_, worldPoint - WorldCenterOfMass());
}

Vec3 Rigidbody::CenterOfMass() const {
  // A custom centre is returned at once, without building anything.
  if (customCenterOfMass_) return centerOfMass_;
  // The automatic centre comes from the colliders: build them first.
  Built(state_, world_ ? &world_->Core() : nullptr);
  // Outside a world there are no built colliders to derive a centre from, so the object's origin
  // serves.
  return state_ ? state_->com : Vec3Zero();
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
  if (!Good(local, "centre of mass")) return;
  customCenterOfMass_ = true;
  centerOfMass_ = local;
  if (state_) {
    // Both flags are needed: one marks this body, the other tells the core that there is something
    // to sync. The rebuild waits for the next sync, so several changes share one.
    state_->dirty = true;
    world_->Core().structureDirty = true;
  }
}

void Rigidbody::ResetCenterOfMass() {
  customCenterOfMass_ = false;
  if (state_) {
    state_->dirty = true;
    world_->Core().structureDirty = true;
  }
}

Vec3 Rigidbody::WorldCenterOfMass() const {
  const Transform& t = GetTransform();
  // Scale is left out on purpose, as the centre is given in metres in the object's rotated frame.
  return t.Position() + t.Rotation() * CenterOfMass();
}

void Rigidbody::Sleep() {
  btRigidBody* rb = Built(state_, world_ ? &world_->Core() : nullptr);
  if (!rb || isKinematic_) return;
  // Velocities are cleared first so that the body does not resume its old motion when woken.
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (btRigidBody* rb = Built(state_, world_ ? &world_->Core() : nullptr)) rb->activate(true);
}

bool Rigidbody::IsSleeping() const {
  const btRigidBody* rb = Existing(state_);
  // A body that is not built counts as awake.
  return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!Good(force, "force")) return;
  btRigidBody* rb = Built(state_, world_ ? &world_->Core() : nullptr);
  // A zero force returns before the wake-up, so calling this each frame with no force lets the
  // body sleep.
  if (!rb || isKinematic_ || force == Vec3Zero()) return;
  rb->activate(true);
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(f); break;
    // Bullet divides by mass later, so multiplying here cancels it. With mass 4, an acceleration
    // of 3 becomes a force of 12, and 12 / 4 is 3 again. VelocityChange does the same with an
    // impulse.
    case ForceMode::Acceleration: rb->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb->applyCentralImpulse(f * mass_); break;
  }
}

void Rigidbody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
  AddForce(GetTransform().Rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
  if (!Good(force, "force") || !Good(worldPosition, "force position")) return;
  btRigidBody* rb = Built(state_, world_ ? &world_->Core() : nullptr);
  if (!rb || isKinematic_ || force == Vec3Zero()) return;
  rb->activate(true);
  const btVector3 f = ToBt(force);
  // The lever arm runs from the centre of mass in world axes; a force through the centre gives no
  // spin.
  const btVector3 at = ToBt(worldPosition) - rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: rb->applyForce(f, at); break;
    // Scaling by mass makes only the linear part independent of mass; the resulting spin still
    // depends on the inertia.
    case ForceMode::Acceleration: rb->applyForce(f * mass_, at); break;
    case ForceMode::Impulse: rb->applyImpulse(f, at); break;
    case ForceMode::VelocityChange: rb->applyImpulse(f * mass_, at); break;
  }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!Good(torque, "torque")) return;
  btRigidBody* rb = Built(state_, world_ ? &world_->Core() : nullptr);
  if (!rb || isKinematic_ || torque == Vec3Zero()) return;
  rb->activate(true);
  const btVector3 t = ToBt(torque);
  // The two modes that ignore inertia change the spin directly, on the free axes only.
  const float dt = world_->Core().lastDt;
  switch (mode) {
    case ForceMode::Force: rb->applyTorque(t); break;
    case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
      // Applied at once, using the duration of the last step as the time span: 10 rad/s² with a
      // lastDt of 0.02 adds 0.2 rad/s. The angular factor is zero on frozen axes and cancels their
      // share.
      rb->setAngularVelocity(rb->getAngularVelocity() + t * dt * rb->getAngularFactor());
      break;
    case ForceMode::VelocityChange:
      rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
      break;
  }
}

void Rigidbody::AddRelativeTorque(Vec3 localTorque, ForceMode mode) {
  AddTorque(GetTransform().Rotation() * localTorque, mode);
}

void Rigidbody::MovePosition(Vec3 position) {
  if (!Good(position, "position")) return;
  if (!state_) {
    GetTransform().SetPosition(position);  // no world: nothing to travel through
    return;
  }
  // Only records the target for the coming step, so a second call before then replaces the first.
  // Position and rotation have separate flags and can be requested independently.
  state_->hasMove = true;
  state_->movePosition = position;
}

void Rigidbody::MoveRotation(Quat rotation) {
  // The vector check covers three components, so w is tested on its own.
  if (!std::isfinite(rotation.w) || !Good(Vec3(rotation.x, rotation.y, rotation.z), "rotation"))
    return;
  if (!state_) {
    GetTransform().SetRotation(rotation);
    return;
  }
  state_->hasTurn = true;
  state_->moveRotation = rotation;
}

}  // namespace engine
