// Colliders joining and leaving the world, their shapes, and static and trigger objects.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine::physics_detail {

namespace {

// Floor for half extents and radii, applied after scaling: a box of size 0 on one axis still gets
// a half extent of 0.0001 there and is 0.0002 thick.
constexpr float kMinSize = 1e-4f;  // Bullet misbehaves on shapes of zero size
constexpr float kPi = std::numbers::pi_v<float>;

float MaxComponent(Vec3 v) { return std::max(v.x, std::max(v.y, v.z)); }

// scale comes in as magnitudes, so a mirrored object needs no care here. Size (2, 1, 0.1) at scale
// 1 gives half extents (1, 0.5, 0.05), a margin of min(0.04, 0.0125) = 0.0125 and a volume of 0.2.
std::unique_ptr<ShapeBundle> BoxShape(const BoxCollider& box, Vec3 scale) {
  auto bundle = std::make_unique<ShapeBundle>();
  const Vec3 half = glm::max(0.5f * box.Size() * scale, Vec3(kMinSize));
  auto shape = std::make_unique<btBoxShape>(ToBt(half));
  // Bullet keeps the margin inside a box's faces; a thin box needs a thinner one.
  shape->setMargin(std::min(0.04f, 0.25f * std::min(half.x, std::min(half.y, half.z))));
  bundle->shape = std::move(shape);
  bundle->volume = 8 * half.x * half.y * half.z;
  return bundle;
}

std::unique_ptr<ShapeBundle> SphereShape(const SphereCollider& sphere, Vec3 scale) {
  auto bundle = std::make_unique<ShapeBundle>();
  const float r = std::max(sphere.Radius() * MaxComponent(scale), kMinSize);
  bundle->shape = std::make_unique<btSphereShape>(r);
  bundle->volume = 4.0f / 3.0f * kPi * r * r * r;
  return bundle;
}

// The radius takes the larger scale of the two axes across the capsule, the height that of its own
// axis. Along Y with radius 0.5, height 2 and scale (1, 2, 3), the radius is 1.5, the height 4 and
// the distance between cap centres 1.
std::unique_ptr<ShapeBundle> CapsuleShape(const CapsuleCollider& capsule, Vec3 scale) {
  auto bundle = std::make_unique<ShapeBundle>();
  const int axis = int(capsule.Direction());
  float across = 0;
  for (int i = 0; i < 3; ++i)
    if (i != axis) across = std::max(across, scale[i]);
  const float r = std::max(capsule.Radius() * across, kMinSize);
  // Keeps the distance between the cap centres from going negative; a capsule shorter than its
  // diameter becomes a sphere.
  const float height = std::max(capsule.Height() * scale[axis], 2 * r);
  const float between = height - 2 * r;  // Bullet's height is between the cap centres
  switch (capsule.Direction()) {
    case Axis::X: bundle->shape = std::make_unique<btCapsuleShapeX>(r, between); break;
    case Axis::Y: bundle->shape = std::make_unique<btCapsuleShape>(r, between); break;
    case Axis::Z: bundle->shape = std::make_unique<btCapsuleShapeZ>(r, between); break;
  }
  // A cylinder between the cap centres plus the two half spheres, which make one whole sphere.
  bundle->volume = kPi * r * r * between + 4.0f / 3.0f * kPi * r * r * r;
  return bundle;
}

// Takes the signed scale, unlike the other shapes: the vertices are scaled one by one, so a
// negative component mirrors the mesh. A null result leaves the collider without a shape, and
// Attach then puts it nowhere in the world.
std::unique_ptr<ShapeBundle> MeshShape(const MeshCollider& mesh, Vec3 signedScale) {
  const auto& vertices = mesh.Vertices();
  const auto& indices = mesh.Indices();
  if (indices.empty()) return nullptr;  // not given yet
  bool good = indices.size() % 3 == 0;
  // Bullet follows the indices without checking them, so one past the end would read outside the
  // vertex array.
  for (std::uint32_t i : indices) good = good && i < vertices.size();
  if (!good) {
    log::Error("physics: mesh collider on '" + mesh.Object().Name() +
               "' has a bad triangle list (" + std::to_string(indices.size()) + " indices, " +
               std::to_string(vertices.size()) + " vertices)");
    return nullptr;
  }
  auto bundle = std::make_unique<ShapeBundle>();
  bundle->vertices.reserve(vertices.size() * 3);
  for (Vec3 v : vertices) {
    const Vec3 s = v * signedScale;
    bundle->vertices.insert(bundle->vertices.end(), {s.x, s.y, s.z});
  }
  bundle->indices.assign(indices.begin(), indices.end());
  // Bullet's array stores these pointers and copies nothing. The bundle therefore owns both
  // vectors along with the shape, and they must not be resized once their data() has been handed
  // over.
  bundle->mesh = std::make_unique<btTriangleIndexVertexArray>(
      int(indices.size() / 3), bundle->indices.data(), int(3 * sizeof(int)),
      int(vertices.size()), bundle->vertices.data(), int(3 * sizeof(btScalar)));
  // The constructor builds the bounding tree from the vertices at once, so they have to be
  // complete and scaled by now. The flag asks for a quantized tree, which takes less memory.
  bundle->shape = std::make_unique<btBvhTriangleMeshShape>(bundle->mesh.get(), true);
  return bundle;
}

}  // namespace

// Meshes and wheels have no centre offset of their own here; a mesh's vertices are already placed
// in object space.
Vec3 CenterOf(const Collider& collider) {
  switch (collider.GetKind()) {
    case Collider::Kind::Box: return static_cast<const BoxCollider&>(collider).Center();
    case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(collider).Center();
    case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(collider).Center();
    default: return Vec3Zero();
  }
}

// These accessors return references to the private pointers, so the same call serves to read a
// link and, in Register and Unregister, to set or clear it.
ColliderState*& WorldCore::StateOf(Collider& collider) { return collider.state_; }
BodyState*& WorldCore::StateOf(Rigidbody& body) { return body.state_; }
PhysicsWorld*& WorldCore::WorldOf(Collider& collider) { return collider.world_; }
PhysicsWorld*& WorldCore::WorldOf(Rigidbody& body) { return body.world_; }

// ------------------------------------------------------------------------------ joining

void WorldCore::Register(Collider& collider) {
  auto state = std::make_unique<ColliderState>();
  state->collider = &collider;
  state->core = this;
  state->layer = collider.Object().Layer();
  StateOf(collider) = state.get();
  // The raw pointer stays good after the move below, because the state is on the heap and the list
  // owns it through a unique_ptr. The shape and Bullet object wait for SyncStructure.
  dirtyColliders.push_back(state.get());
  colliders.push_back(std::move(state));
  structureDirty = true;
}

void WorldCore::Unregister(Collider& collider) {
  ColliderState* state = StateOf(collider);
  if (!state) return;
  ErasePairsOf(&collider);
  // Has to come before the collider pointer is cleared: dropping a standalone object stops
  // watching the transform through that pointer.
  Detach(*state);
  if (collider.GetKind() == Collider::Kind::Wheel) {
    auto& wheel = static_cast<WheelCollider&>(collider);
    wheel.grounded_ = false;
    wheel.ground_.Reset();
  }
  // The state itself lives on past the next sync: a compound may still point at its shape.
  state->collider = nullptr;
  StateOf(collider) = nullptr;
  ++deadColliders;
  structureDirty = true;
}

void WorldCore::ColliderChanged(Collider& collider) {
  ColliderState* state = StateOf(collider);
  if (!state) return;
  state->dirty = true;
  // Several changes before a sync queue the same state several times. The first entry clears the
  // dirty flag, and SyncStructure skips the rest.
  dirtyColliders.push_back(state);
  structureDirty = true;
}

void WorldCore::MarkSubtreeDirty(const GameObject& root) {
  std::vector<Collider*> found;
  root.GetComponentsInChildren<Collider>(found);
  for (Collider* c : found)
    if (StateOf(*c)) ColliderChanged(*c);
}

// The search starts at the object itself and goes up. A body that is being destroyed or has no
// state is passed over, so its colliders go to the next body above, or become static if there is
// none.
BodyState* WorldCore::NearestBody(const GameObject& object) const {
  for (const GameObject* o = &object; o; o = o->Parent())
    for (const auto& component : o->Components())
      if (auto* body = dynamic_cast<Rigidbody*>(component.get());
          body && !body->Destroying() && StateOf(*body))
        return StateOf(*body);
  return nullptr;
}

// ------------------------------------------------------------------------------ structure

void WorldCore::SyncStructure() {
  // Runs in a fixed order: create bodies, rebuild changed colliders, rebuild the compounds they
  // dirtied, apply a changed layer matrix, then free what nothing points at any more. The matrix
  // flag is looked at after this test, so setting it has no effect until structureDirty is set
  // too.
  if (!structureDirty) return;
  structureDirty = false;
  // Bodies first, so that colliders find them built.
  for (auto& body : bodies)
    if (!body->rb) CreateBody(*body);

  // Taken out of the member first, so that a collider queued during the loop lands in a fresh list
  // and cannot invalidate the iteration.
  std::vector<ColliderState*> work = std::move(dirtyColliders);
  dirtyColliders.clear();
  for (ColliderState* state : work) {
    if (!state->collider || !state->dirty) continue;
    state->dirty = false;
    BodyState* owner = NearestBody(state->collider->Object());
    // Detach works from the old owner and takes a standalone object out of the world while its old
    // shape still exists. Only then may BuildShape replace the shape and Attach use the new owner.
    Detach(*state);
    state->layer = state->collider->Object().Layer();
    BuildShape(*state);
    Attach(*state, owner);
  }

  // Done after the whole collider loop, so a body with ten changed colliders is rebuilt once.
  for (auto& body : bodies)
    if (body->dirty) RebuildBody(*body);

  // Bullet keeps a broadphase pair for as long as the two bounds overlap. Taking the objects out
  // and adding them again makes it decide the pairs anew under the new masks.
  if (matrixDirty) {
    matrixDirty = false;
    for (auto& state : colliders) {
      // A collider inside a compound or a cell has no object of its own; the loops over cells and
      // bodies below cover it.
      if (!state->object) continue;
      RefreshActorLayers(state->actor, state->actor.layers);
      Readd(*state->object);
    }
    for (auto& cell : cells) {
      RefreshActorLayers(cell->actor, cell->actor.layers);
      Readd(cell->object);
    }
    for (auto& body : bodies) {
      if (!body->rb) continue;
      RefreshActorLayers(body->actor, body->actor.layers);
      ReaddBody(*body);
    }
  }

  // A city holds tens of thousands of colliders while cars come and go by the dozen: the dead
  // are swept out once they are an eighth of the list, not at every sync that has one.
  if (deadColliders > 0 && deadColliders * 8 >= colliders.size()) {
    // With 80 states in the list, 9 dead ones stay (72 < 80) and the tenth starts the sweep.
    deadColliders = 0;
    std::erase_if(colliders, [](const auto& state) { return state->collider == nullptr; });
  }
  // Old shapes can go now that the compounds which pointed at them have been rebuilt.
  retiredShapes.clear();
}

void WorldCore::BuildShape(ColliderState& state) {
  // Retired, not destroyed: the owner's compound may hold the old shape until RebuildBody runs
  // later in the same sync.
  if (state.shape) retiredShapes.push_back(std::move(state.shape));
  const Collider& collider = *state.collider;
  const Vec3 signedScale = collider.GetTransform().LossyScale();
  const Vec3 scale = glm::abs(signedScale);
  std::unique_ptr<ShapeBundle> bundle;
  switch (collider.GetKind()) {
    case Collider::Kind::Box:
      bundle = BoxShape(static_cast<const BoxCollider&>(collider), scale);
      break;
    case Collider::Kind::Sphere:
      bundle = SphereShape(static_cast<const SphereCollider&>(collider), scale);
      break;
    case Collider::Kind::Capsule:
      bundle = CapsuleShape(static_cast<const CapsuleCollider&>(collider), scale);
      break;
    case Collider::Kind::Mesh:
      bundle = MeshShape(static_cast<const MeshCollider&>(collider), signedScale);
      break;
    case Collider::Kind::Wheel:
      return;  // a wheel is rays, not a shape
  }
  if (!bundle) return;
  bundle->scale = signedScale;
  bundle->shape->setUserPointer(&state);
  state.shape = std::move(bundle);
}

// Expects a detached state with its shape already built. Wheels are just listed with their body,
// triggers get an object of their own even under a body, solids go into the body's compound, and
// static solids join a group's cell or stand alone.
void WorldCore::Attach(ColliderState& state, BodyState* owner) {
  state.owner = owner;
  Collider& collider = *state.collider;
  if (collider.GetKind() == Collider::Kind::Wheel) {
    auto& wheel = static_cast<WheelCollider&>(collider);
    if (owner) {
      owner->wheels.push_back(&state);
    } else if (!wheel.warnedNoBody_) {
      wheel.warnedNoBody_ = true;
      log::Error("physics: wheel on '" + collider.Object().Name() + "' has no Rigidbody above it");
    }
    return;
  }
  if (!state.shape) return;
  if (collider.IsTrigger()) {
    // Listed with the body but kept out of its solids, so a trigger does not dirty the compound.
    if (owner) owner->triggers.push_back(&state);
    CreateStandalone(state);
  } else if (owner) {
    owner->solids.push_back(&state);
    owner->dirty = true;
  } else if (const StaticColliderGroup* group =
                 collider.GetKind() == Collider::Kind::Mesh ? nullptr
                                                            : NearestGroup(collider.Object())) {
    // Static meshes do not get here; they stay standalone even under a group.
    JoinCell(state, *group);
  } else {
    CreateStandalone(state);
  }
}

// Undoes whatever Attach did and is harmless on a state that was not attached yet, as on a new
// collider's first sync.
void WorldCore::Detach(ColliderState& state) {
  if (state.object) {
    // Bodies resting on it would sleep on in the air.
    if (!state.actor.trigger) WakeTouching(state.object.get());
    // Removing the object from the world also discards its contact manifolds, which WakeTouching
    // reads, so the waking has to come first.
    DropStandalone(state);
  } else if (state.cell) {
    LeaveCell(state);
  }
  if (BodyState* owner = state.owner) {
    // erase returns how many entries it removed, so losing a trigger or a wheel does not cause a
    // rebuild of the compound.
    if (std::erase(owner->solids, &state) > 0) owner->dirty = true;
    std::erase(owner->triggers, &state);
    std::erase(owner->wheels, &state);
  }
  state.owner = nullptr;
  state.childIndex = -1;
}

// layers is a set of bits, not a layer number: a standalone collider on layer 3 passes 1 << 3 = 8.
// The mask is a cached result and has to be refreshed when the matrix changes.
void WorldCore::RefreshActorLayers(Actor& actor, std::uint32_t layers) {
  actor.layers = layers;
  actor.collidesWith = MaskFor(layers);
}

// Needs state.shape, and state.owner must already be set, since the actor's fields are derived
// from it.
void WorldCore::CreateStandalone(ColliderState& state) {
  const Collider& collider = *state.collider;
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(state.shape->shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // Bullet still finds contacts for such an object but does not push anything apart; ScanContacts
  // turns those contacts into trigger events.
  if (collider.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  object->setFriction(kSurfaceFriction);
  object->setRestitution(0);

  state.actor = Actor{};
  state.actor.body = state.owner;
  state.actor.collider = &state;
  state.actor.trigger = collider.IsTrigger();
  state.actor.dynamic = state.owner && !state.owner->body->IsKinematic();
  state.actor.collides = !state.owner || state.owner->body->DetectCollisions();
  RefreshActorLayers(state.actor, 1u << state.layer);
  // Points into the state itself, so the state must stay at its address while the object is in the
  // world.
  object->setUserPointer(&state.actor);

  state.object = std::move(object);
  // Placed before it is added, so that the broadphase gets its bounds at the right position from
  // the start.
  PlaceStandalone(state);
  state.lastMatrix = collider.GetTransform().LocalToWorldMatrix();
  WatchTransform(state);
  // Static objects sleep so that Bullet skips them until something awake comes near; one that
  // follows a body stays awake to meet static things too.
  state.object->forceActivationState(state.owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world.addCollisionObject(state.object.get(), btBroadphaseProxy::DefaultFilter,
                           btBroadphaseProxy::AllFilter);
}

void WorldCore::PlaceStandalone(ColliderState& state) {
  // The centre goes through the full transform, scale included, while the object takes rotation
  // alone because the shape is already scaled. Centre (0, 1, 0) on an unrotated object at (5, 0,
  // 0) with scale 2 lands at (5, 2, 0).
  const Transform& t = state.collider->GetTransform();
  state.object->setWorldTransform(ToBt(t.TransformPoint(CenterOf(*state.collider)), t.Rotation()));
}

// watchedScenes holds one entry per scene with the number of standalone colliders watched in it.
// Each call must be matched by one UnwatchTransform.
void WorldCore::WatchTransform(ColliderState& state) {
  Collider& collider = *state.collider;
  collider.GetTransform().Watch();
  state.watching = true;
  Scene* scene = &collider.Object().GetScene();
  for (auto& [watched, count] : watchedScenes)
    if (watched == scene) {
      ++count;
      return;
    }
  watchedScenes.emplace_back(scene, 1);
}

void WorldCore::UnwatchTransform(ColliderState& state) {
  if (!state.watching) return;
  state.watching = false;
  Collider& collider = *state.collider;
  collider.GetTransform().Unwatch();
  Scene* scene = &collider.Object().GetScene();
  for (auto it = watchedScenes.begin(); it != watchedScenes.end(); ++it)
    if (it->first == scene) {
      // The last collider of a scene removes its entry; erasing invalidates the iterator, so the
      // loop must end here.
      if (--it->second == 0) watchedScenes.erase(it);
      return;
    }
}

void WorldCore::DropStandalone(ColliderState& state) {
  // The world holds a plain pointer to the object, so it is taken out before the object is
  // destroyed.
  world.removeCollisionObject(state.object.get());
  state.object.reset();
  UnwatchTransform(state);
}

void WorldCore::Readd(btCollisionObject& object) {
  world.removeCollisionObject(&object);
  world.addCollisionObject(&object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Wakes the dynamic bodies that share a contact manifold with the object. A negative child means
// the whole object, and then a manifold counts even without contact points; otherwise at least one
// point must name that child.
void WorldCore::WakeTouching(const btCollisionObject* object, int child) {
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const bool first = m->getBody0() == object;
    // Stays null when the manifold does not involve the object at all.
    const btCollisionObject* other = first                     ? m->getBody1()
                                     : m->getBody1() == object ? m->getBody0()
                                                               : nullptr;
    if (!other || other->isStaticOrKinematicObject()) continue;
    // A compound names its child in each point as (-1, index) on its side.
    bool touches = child < 0;
    for (int p = 0; p < m->getNumContacts() && !touches; ++p) {
      const btManifoldPoint& point = m->getContactPoint(p);
      touches = (first ? point.m_partId0 : point.m_partId1) < 0 &&
                (first ? point.m_index0 : point.m_index1) == child;
    }
    // Bullet hands out const objects here. Passing true wakes the body even where its flags would
    // otherwise keep activate from acting.
    if (touches) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

}  // namespace engine::physics_detail
