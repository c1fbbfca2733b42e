// Bodies joining and leaving the world, their compound shapes and settings, and the poses
// passed between transforms and Bullet around each step.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::physics_detail {

namespace {

// Bullet's body origin is the centre of mass; the object's origin sits `com` away from it.
btTransform BodyPose(Vec3 position, Quat rotation, Vec3 com) {
  return ToBt(position + rotation * com, rotation);
}

// A rotating object reads its scale back with rounding noise: only a real change rebuilds.
bool ScaleChanged(Vec3 now, Vec3 built) {
  const Vec3 d = glm::abs(now - built);
  const Vec3 limit = 1e-4f * glm::max(glm::abs(built), Vec3(1e-3f));
  return d.x > limit.x || d.y > limit.y || d.z > limit.z;
}

// Equal but for the rounding of a read and set back: a world position passes through the
// parent's frame (so the error grows with the local position too), and a rotation is
// normalised again when set.
bool SamePose(const Transform& t, Vec3 position, Quat rotation) {
  const Vec3 p = t.Position(), local = t.LocalPosition();
  const Vec3 size = glm::max(glm::abs(position), glm::abs(local));
  const float limit =
      16 * std::numeric_limits<float>::epsilon() * (1 + std::max({size.x, size.y, size.z}));
  const Vec3 d = glm::abs(p - position);
  if (d.x > limit || d.y > limit || d.z > limit) return false;
  const Quat r = t.Rotation();
  const float sign = glm::dot(r, rotation) < 0 ? -1.0f : 1.0f;  // q and -q: the same rotation
  const glm::vec4 e = glm::abs(glm::vec4(r.x, r.y, r.z, r.w) -
                               sign * glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
  return std::max({e.x, e.y, e.z, e.w}) <= 1e-6f;
}

btVector3 FreeAxes(Freeze set, Freeze x, Freeze y, Freeze z) {
  return btVector3(HasFreeze(set, x) ? 0 : 1, HasFreeze(set, y) ? 0 : 1, HasFreeze(set, z) ? 0 : 1);
}

}  // namespace

// ------------------------------------------------------------------------------ joining

void WorldCore::Register(Rigidbody& body) {
  auto state = std::make_unique<BodyState>();
  state->body = &body;
  StateOf(body) = state.get();
  bodies.push_back(std::move(state));
  // Colliders below now move with this body, unless a nearer one holds them.
  MarkSubtreeDirty(body.Object());
  structureDirty = true;
}

void WorldCore::Unregister(Rigidbody& body) {
  BodyState* state = StateOf(body);
  if (!state) return;
  auto release = [&](std::vector<ColliderState*>& list) {
    for (ColliderState* c : list) {
      if (c->object) DropStandalone(*c);
      c->owner = nullptr;
      c->childIndex = -1;
      if (c->collider) ColliderChanged(*c->collider);
    }
    list.clear();
  };
  release(state->solids);
  release(state->triggers);
  release(state->wheels);
  // Leaving the world, the object stays where the simulation had it, not a step behind.
  if (state->rb && state->showsDrawn) ShowSimulatedPose(*state);
  if (state->rb && state->rb->isInWorld()) world.removeRigidBody(state->rb.get());
  body.velocity_ = Vec3Zero();
  body.angularVelocity_ = Vec3Zero();
  StateOf(body) = nullptr;
  std::erase_if(bodies, [&](const auto& b) { return b.get() == state; });
  structureDirty = true;
}

void WorldCore::CreateBody(BodyState& state) {
  Rigidbody& body = *state.body;
  state.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(body.Mass(), nullptr, state.empty.get());
  state.rb = std::make_unique<btRigidBody>(info);
  state.rb->setUserPointer(&state.actor);
  state.rb->setFlags(state.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is per body
  state.rb->setLinearVelocity(ToBt(body.velocity_));
  state.rb->setAngularVelocity(ToBt(body.angularVelocity_));
  state.dirty = true;
  state.posed = state.showsDrawn = false;
}

void WorldCore::RebuildBody(BodyState& state) {
  Rigidbody& body = *state.body;
  btRigidBody& rb = *state.rb;
  if (rb.isInWorld()) world.removeRigidBody(&rb);

  const Transform& bodyTransform = body.GetTransform();
  const Vec3 position = bodyTransform.Position();
  const Quat rotation = bodyTransform.Rotation();
  const Quat toBody = glm::inverse(rotation);

  struct Part {
    ColliderState* state;
    Vec3 position;
    Quat rotation;
  };
  std::vector<Part> parts;
  const Vec3 previousCom = state.com;  // the one Bullet's pose was placed with
  Vec3 weighted = Vec3Zero();
  float volume = 0;
  std::uint32_t layers = 0;
  for (ColliderState* c : state.solids) {
    c->childIndex = -1;
    if (!c->collider || !c->shape) continue;
    layers |= 1u << c->layer;
    if (c->collider->GetKind() == Collider::Kind::Mesh && !body.IsKinematic()) {
      if (!c->warnedMesh)
        log::Error("physics: mesh collider on '" + c->collider->Object().Name() +
                   "' cannot move with a dynamic body; left out");
      c->warnedMesh = true;
      continue;
    }
    const Transform& t = c->collider->GetTransform();
    const Vec3 at = toBody * (t.TransformPoint(CenterOf(*c->collider)) - position);
    parts.push_back({c, at, toBody * t.Rotation()});
    weighted += at * c->shape->volume;
    volume += c->shape->volume;
  }
  state.com = body.customCenterOfMass_ ? body.centerOfMass_
              : volume > 0            ? weighted / volume
                                      : Vec3Zero();

  auto compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
  state.children.clear();
  for (const Part& part : parts) {
    part.state->childIndex = int(state.children.size());
    compound->addChildShape(ToBt(part.position - state.com, part.rotation),
                            part.state->shape->shape.get());
    state.children.push_back(part.state);
  }
  rb.setCollisionShape(parts.empty() ? static_cast<btCollisionShape*>(state.empty.get())
                                     : compound.get());
  state.compound = std::move(compound);

  state.actor = Actor{};
  state.actor.body = &state;
  state.actor.dynamic = !body.IsKinematic();
  state.actor.collides = body.DetectCollisions();
  RefreshActorLayers(state.actor, layers);

  ApplyBodySettings(state);
  // A transform showing a drawn pose stands a little behind the simulation: the body stays
  // where it was simulated. Anything else is where the body is to be.
  Vec3 placedAt = position;
  Quat placedAs = rotation;
  const bool drawn = state.posed && state.showsDrawn && !TransformMoved(state);
  if (drawn) {
    const btTransform& was = rb.getWorldTransform();
    placedAs = glm::normalize(ToQuat(was.getRotation()));
    placedAt = ToVec3(was.getOrigin()) - placedAs * previousCom;
  }
  const btTransform pose = BodyPose(placedAt, placedAs, state.com);
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  if (!drawn) {
    state.stepStartPosition = position;
    state.stepStartRotation = rotation;
    state.posed = true;
    state.showsDrawn = false;
  }
  state.lastPosition = position;
  state.lastRotation = rotation;
  world.addRigidBody(&rb);
  if (!body.IsKinematic()) rb.activate(true);
  state.dirty = false;
}

void WorldCore::ApplyMass(BodyState& state) {
  Rigidbody& body = *state.body;
  btRigidBody& rb = *state.rb;
  if (body.IsKinematic()) {
    rb.setMassProps(0, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (state.children.empty()) {
      // Nothing to take a shape from: spin like a ball of half a metre.
      const float i = 0.1f * body.Mass();
      inertia = btVector3(i, i, i);
    } else {
      state.compound->calculateLocalInertia(body.Mass(), inertia);
    }
    rb.setMassProps(body.Mass(), inertia);
  }
  rb.updateInertiaTensor();
}

void WorldCore::ApplyBodySettings(BodyState& state) {
  Rigidbody& body = *state.body;
  btRigidBody& rb = *state.rb;
  ApplyMass(state);  // first: a zero mass sets Bullet's static flag, cleared below
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (body.IsKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  if (body.IsKinematic()) {
    rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
    rb.forceActivationState(ACTIVE_TAG);
  }
  rb.setGravity(body.UseGravity() && !body.IsKinematic() ? gravity : btVector3(0, 0, 0));
  rb.setDamping(0, 0);  // drag is applied by the step, in the engine's own terms
  const Freeze c = body.Constraints();
  rb.setLinearFactor(FreeAxes(c, Freeze::PositionX, Freeze::PositionY, Freeze::PositionZ));
  rb.setAngularFactor(FreeAxes(c, Freeze::RotationX, Freeze::RotationY, Freeze::RotationZ));
  rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
  rb.setFriction(kSurfaceFriction);
  rb.setRestitution(0);
  // Continuous collision for bodies that can cross half their thickness in one step.
  btVector3 lo, hi;
  rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 half = (hi - lo) * 0.5f;
  const float thin = std::min(half.x(), std::min(half.y(), half.z()));
  if (!state.children.empty() && thin > 0) {
    rb.setCcdMotionThreshold(0.5f * thin);
    rb.setCcdSweptSphereRadius(0.4f * thin);
  } else {
    rb.setCcdMotionThreshold(0);
  }
}

void WorldCore::BodyRulesChanged(BodyState& state) {
  if (!state.rb) return;  // built later from the component's values
  if (state.rb->isInWorld()) world.removeRigidBody(state.rb.get());
  ApplyBodySettings(state);
  state.actor.dynamic = !state.body->IsKinematic();
  state.actor.collides = state.body->DetectCollisions();
  // Settle where it is: no velocity from the last pose it was moved from.
  state.rb->setInterpolationWorldTransform(state.rb->getWorldTransform());
  world.addRigidBody(state.rb.get());
  if (!state.body->IsKinematic()) state.rb->activate(true);
  // Triggers riding on it read the same flags.
  for (ColliderState* c : state.triggers)
    if (c->collider) ColliderChanged(*c->collider);
}

void WorldCore::ReaddBody(BodyState& state) {
  world.removeRigidBody(state.rb.get());
  world.addRigidBody(state.rb.get());
}

// ------------------------------------------------------------------------------ poses

void WorldCore::SyncPoses() {
  for (auto& body : bodies)
    if (body->rb && body->rb->isInWorld()) SyncBodyPose(*body);

  // Only what changed since the last step: a city of still colliders costs nothing here.
  bool rescaled = false;
  for (std::size_t i = 0; i < watchedScenes.size(); ++i) {
    watchedScenes[i].first->TakeChangedObjects(changed);
    for (const GameObject* object : changed)
      if (object) FollowChanged(*object, &rescaled);
  }
  changed.clear();
  if (rescaled) SyncStructure();
}

void WorldCore::FollowChanged(const GameObject& object, bool* rescaled) {
  if (object.GetTransform().WatchedBelow() == 0) return;
  for (const auto& component : object.Components())
    if (auto* collider = dynamic_cast<Collider*>(component.get()))
      if (ColliderState* state = StateOf(*collider); state && state->watching)
        FollowStandalone(*state, rescaled);
  for (const auto& child : object.Children()) FollowChanged(*child, rescaled);
}

void WorldCore::FollowStandalone(ColliderState& state, bool* rescaled) {
  const GameObject& object = state.collider->Object();
  if (object.Layer() != state.layer) {
    if (state.cell) {
      RelayerInCell(state, object.Layer());
    } else {
      state.layer = object.Layer();
      RefreshActorLayers(state.actor, 1u << state.layer);
      Readd(*state.object);
    }
  }
  const Transform& t = object.GetTransform();
  const Mat4 matrix = t.LocalToWorldMatrix();
  if (matrix == state.lastMatrix) return;
  state.lastMatrix = matrix;
  if (ScaleChanged(t.LossyScale(), state.shape->scale)) {
    ColliderChanged(*state.collider);
    *rescaled = true;
    return;
  }
  if (state.cell) {
    MoveInCell(state);
    return;
  }
  PlaceStandalone(state);
  world.updateSingleAabb(state.object.get());
  if (!state.owner) WakeTouching(state.object.get());
}

void WorldCore::SyncBodyPose(BodyState& state) {
  Rigidbody& body = *state.body;
  btRigidBody& rb = *state.rb;

  std::uint32_t layers = 0;
  bool relayered = false;
  for (ColliderState* c : state.solids) {
    if (!c->collider) continue;
    const int layer = c->collider->Object().Layer();
    relayered = relayered || layer != c->layer;
    c->layer = layer;
    layers |= 1u << layer;
  }
  if (relayered) {
    RefreshActorLayers(state.actor, layers);
    ReaddBody(state);
  }

  const Transform& t = body.GetTransform();
  const bool moved = TransformMoved(state);
  Vec3 position = moved ? t.Position() : state.lastPosition;
  Quat rotation = moved ? t.Rotation() : state.lastRotation;
  if (!moved && state.showsDrawn) SimulatedPose(state, &position, &rotation);
  if (state.hasMove) position = state.movePosition;
  if (state.hasTurn) rotation = glm::normalize(state.moveRotation);
  const bool called = state.hasMove || state.hasTurn;
  state.hasMove = state.hasTurn = false;
  if (!moved && !called) return;
  state.movedByCall = state.movedByCall || called;
  if (moved) {
    // Set by game code: the body is there now, and a drawn pose starts from there instead of
    // gliding over from where it was.
    state.stepStartPosition = position;
    state.stepStartRotation = rotation;
    state.posed = true;
    state.showsDrawn = false;
  }
  // A transform that shows a drawn pose keeps it until it is shown the simulated one.
  if (!state.showsDrawn) {
    state.lastPosition = position;
    state.lastRotation = rotation;
  }
  const btTransform pose = BodyPose(position, rotation, state.com);
  rb.setWorldTransform(pose);
  if (!body.IsKinematic()) {
    // A teleport: it arrives with the velocity it had.
    rb.setInterpolationWorldTransform(pose);
    rb.activate(true);
  }
  // A kinematic body keeps its last pose as the start of the step, so Bullet moves it
  // over the step with the velocity that takes, and it pushes what it meets.
}

bool WorldCore::TransformMoved(const BodyState& state) const {
  return !SamePose(state.body->GetTransform(), state.lastPosition, state.lastRotation);
}

void WorldCore::WriteBack() {
  for (auto& state : bodies) {
    btRigidBody* rb = state->rb.get();
    if (!rb || !rb->isInWorld()) continue;
    Rigidbody& body = *state->body;
    bool write = false;
    if (body.IsKinematic()) {
      write = state->movedByCall;
    } else {
      write = state->wasActive || rb->isActive();
      const float limit = body.MaxAngularVelocity();
      const btVector3 spin = rb->getAngularVelocity();
      if (spin.length2() > limit * limit) rb->setAngularVelocity(spin * (limit / spin.length()));
    }
    state->movedByCall = false;
    if (!write) continue;
    const btTransform& pose = rb->getWorldTransform();
    const Quat rotation = glm::normalize(ToQuat(pose.getRotation()));
    Transform& t = body.GetTransform();
    t.SetPosition(ToVec3(pose.getOrigin()) - rotation * state->com);
    t.SetRotation(rotation);
    // What the transform reads back, so that only a change by someone else counts as a move.
    state->lastPosition = t.Position();
    state->lastRotation = t.Rotation();
  }
}

}  // namespace engine::physics_detail
