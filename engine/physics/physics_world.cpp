#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_core.h"
#include "engine/scene/scene.h"

namespace engine {
namespace physics_detail {

namespace {

// Who may touch whom, asked by the broadphase when two objects' bounds first overlap.
class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const WorldCore& core) : core_(core) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Actor* a = WorldCore::ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Actor* b = WorldCore::ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    return core_.MayTouch(*a, *b);
  }

 private:
  const WorldCore& core_;
};

// A body's colliders may sit on different layers: Bullet asks per child of a compound, and
// each of our shapes knows its collider.
bool ChildShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
  if (!a || !b || a->core != b->core) return true;
  return a->core->LayersCollide(a->layer, b->layer);
}

}  // namespace

WorldCore::WorldCore(PhysicsWorld& o) : owner(o) {
  matrix.fill(0xffffffffu);
  filter = std::make_unique<PairFilter>(*this);
  world.getPairCache()->setOverlapFilterCallback(filter.get());
  world.setGravity(gravity);
  // Static objects are moved only by SyncPoses, which updates their bounds itself.
  world.setForceUpdateAllAabbs(false);
  gCompoundChildShapePairCallback = &ChildShapesMayTouch;
  gCompoundCompoundChildShapePairCallback = &ChildShapesMayTouch;
}

WorldCore::~WorldCore() {
  // Let go of the components still here, so they do not call into a world that is gone.
  for (auto& body : bodies) {
    if (body->rb && body->rb->isInWorld()) world.removeRigidBody(body->rb.get());
    StateOf(*body->body) = nullptr;
    WorldOf(*body->body) = nullptr;
  }
  for (auto& cell : cells) world.removeCollisionObject(&cell->object);
  for (auto& state : colliders) {
    if (state->object) DropStandalone(*state);  // its transform is watched no more
    if (state->cell) UnwatchTransform(*state);
    if (state->collider) {
      StateOf(*state->collider) = nullptr;
      WorldOf(*state->collider) = nullptr;
    }
  }
  world.getPairCache()->setOverlapFilterCallback(nullptr);
}

std::uint32_t WorldCore::MaskFor(std::uint32_t layers) const {
  std::uint32_t mask = 0;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers >> i & 1u) mask |= matrix[i];
  return mask;
}

bool WorldCore::MayTouch(const Actor& a, const Actor& b) const {
  if (a.body && a.body == b.body) return false;  // a body never touches itself
  if (!a.body && !b.body) return false;          // nothing static meets anything static
  // Kinematic and static solids pass through each other without a word; triggers report any
  // body entering.
  if (!a.trigger && !b.trigger && !a.dynamic && !b.dynamic) return false;
  if (!a.collides || !b.collides) return false;
  return (a.layers & b.collidesWith) != 0;
}

void WorldCore::Step(float dt) {
  if (!(dt > 0)) return;
  lastDt = dt;
  ++stepCount;
  SyncStructure();
  MarkStepStarts();  // before teleports are taken in, which start the drawing again
  SyncPoses();
  SyncStructure();
  StepWheels(dt);

  int iterations = 10;
  for (auto& state : bodies) {
    btRigidBody* rb = state->rb.get();
    if (!rb || !rb->isInWorld()) continue;
    const Rigidbody& body = *state->body;
    state->wasActive = rb->isActive();
    if (body.IsKinematic()) continue;
    if (state->wasActive) {
      // velocity * 1 / (1 + drag * dt): the engine's drag, stable for any drag.
      rb->setLinearVelocity(rb->getLinearVelocity() / (1 + body.Drag() * dt));
      rb->setAngularVelocity(rb->getAngularVelocity() / (1 + body.AngularDrag() * dt));
      iterations = std::max(iterations, body.SolverIterations());
    }
    state->preVelocity = rb->getLinearVelocity();
    state->preAngular = rb->getAngularVelocity();
  }
  world.getSolverInfo().m_numIterations = iterations;
  // One step of exactly dt: the scene already steps at the fixed step of game time.
  world.stepSimulation(dt, 0, dt);
  WriteBack();

  std::vector<ContactEvent> events;
  ScanContacts(events);
  Deliver(events);
}

}  // namespace physics_detail

using physics_detail::WorldCore;

PhysicsWorld::PhysicsWorld() : core_(std::make_unique<WorldCore>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const { return core_->GravityVec(); }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  WorldCore& c = *core_;
  c.gravity = physics_detail::ToBt(gravity);
  c.world.setGravity(c.gravity);
  for (auto& body : c.bodies)
    if (body->rb) {
      const bool falls = body->body->UseGravity() && !body->body->IsKinematic();
      body->rb->setGravity(falls ? c.gravity : btVector3(0, 0, 0));
      body->rb->activate(true);
    }
}

void PhysicsWorld::Step(Scene& scene, float dt) {
  assert(scene.GetServices().physics == this && "stepping a world the scene does not use");
  (void)scene;
  core_->Step(dt);
}

void PhysicsWorld::ShowSimulatedPoses() { core_->ShowSimulatedPoses(); }

void PhysicsWorld::ShowDrawnPoses(float fraction) { core_->ShowDrawnPoses(fraction); }

void PhysicsWorld::SyncTransforms() {
  core_->SyncStructure();
  core_->SyncPoses();
  core_->SyncStructure();
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) {
    log::Error("physics: no layers " + std::to_string(layerA) + " and " +
               std::to_string(layerB) + " to set in the collision matrix");
    return;
  }
  auto& m = core_->matrix;
  if (ignore) {
    m[layerA] &= ~(1u << layerB);
    m[layerB] &= ~(1u << layerA);
  } else {
    m[layerA] |= 1u << layerB;
    m[layerB] |= 1u << layerA;
  }
  core_->matrixDirty = true;
  core_->structureDirty = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
  return !core_->LayersCollide(layerA, layerB);
}

LayerMask PhysicsWorld::CollisionMask(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return LayerMask::None();
  return LayerMask(core_->matrix[layer]);
}

int PhysicsWorld::BodyCount() const { return int(core_->bodies.size()); }

int PhysicsWorld::ColliderCount() const {
  return int(std::count_if(core_->colliders.begin(), core_->colliders.end(),
                           [](const auto& s) { return s->collider != nullptr; }));
}

int PhysicsWorld::CollisionObjectCount() const { return core_->world.getNumCollisionObjects(); }

std::int64_t PhysicsWorld::StepCount() const { return core_->stepCount; }

void AttachPhysics(Scene& scene, PhysicsWorld& world) {
  Services& services = scene.GetServices();
  if (!services.physics) services.physics = &world;
  assert(services.physics == &world && "the scene already uses another physics world");
  scene.SetPhysicsStep([&world, &scene](float dt) { world.Step(scene, dt); });
  scene.SetPhysicsPoseHooks([&world] { world.ShowSimulatedPoses(); },
                            [&world](float fraction) { world.ShowDrawnPoses(fraction); });
}

}  // namespace engine
