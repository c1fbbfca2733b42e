// The inside of PhysicsWorld: the Bullet world and what each Bullet object stands for.
// Private to engine/physics (it includes Bullet).
//
// How components map onto Bullet:
//   - a Rigidbody is one btRigidBody whose shape is a compound of its solid colliders, placed
//     relative to the centre of mass (Bullet's body origin);
//   - a static collider, and every trigger, is a btCollisionObject of its own; a trigger on a
//     body follows the body's transform each step; each watches its transform
//     (Transform::Watch), so a step looks only at those whose transform, a parent's or the
//     layer changed;
//   - a static solid collider under a StaticColliderGroup is a child of the compound of its
//     group's cell (GroupCell), one btCollisionObject for the colliders of a square;
//   - a WheelCollider has no Bullet object: it casts rays and pushes its body.
// Building is lazy: enabling, disabling and changing components only mark work, done by
// SyncStructure before a step or a query, so a template that adds a body and ten colliders
// builds the body once.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collision.h"
#include "engine/physics/layers.h"
#include "engine/scene/ref.h"

namespace engine {
class Collider;
class Component;
class GameObject;
class PhysicsWorld;
class Rigidbody;
class Scene;
class StaticColliderGroup;
class Transform;
class WheelCollider;
struct RaycastHit;
}  // namespace engine

namespace engine::physics_detail {

struct BodyState;
struct ColliderState;
struct GroupCell;
struct WorldCore;

// Unity-like friction of 0.6 between two surfaces: Bullet multiplies the two frictions.
constexpr float kSurfaceFriction = 0.7746f;
// Below these speeds (m/s, rad/s) for two seconds a body falls asleep.
constexpr float kSleepLinear = 0.15f;
constexpr float kSleepAngular = 0.15f;
// Contacts closer than this (m) count as touching for a new collision pair.
constexpr float kTouchDistance = 0.005f;
// Queries are cut at this length: Bullet's float rays lose precision far beyond the city.
constexpr float kMaxQueryDistance = 1e5f;

// What a Bullet collision object stands for (its user pointer). The rules of who touches whom
// read these flags in the broadphase, so changing one means putting the object back in the
// world (which also drops its stale contacts).
struct Actor {
  BodyState* body = nullptr;          // the body it moves with; null when static
  ColliderState* collider = nullptr;  // its single collider; null for a body's compound
  GroupCell* cell = nullptr;          // the group cell whose compound it is
  bool trigger = false;
  bool dynamic = false;   // moves with a non-kinematic body
  bool collides = true;   // the body detects collisions
  std::uint32_t layers = 0;        // layers of its colliders
  std::uint32_t collidesWith = 0;  // layers those layers collide with
};

// A shape with whatever it points into.
struct ShapeBundle {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  Vec3 scale = Vec3One();  // the object's world scale it was built for
  float volume = 0;
};

struct ColliderState {
  Collider* collider = nullptr;  // null once it left the world (freed at the next sync)
  WorldCore* core = nullptr;
  BodyState* owner = nullptr;  // the body it moves with
  GroupCell* cell = nullptr;   // the group cell holding its shape, when static and grouped
  int childIndex = -1;         // in the owner's or the cell's compound
  int layer = 0;
  bool dirty = true;  // owner and shape to be worked out again
  bool warnedMesh = false;
  std::unique_ptr<ShapeBundle> shape;
  std::unique_ptr<btCollisionObject> object;  // static collider or trigger
  Actor actor;
  Mat4 lastMatrix = Mat4(0.0f);  // object's transform when last synced (standalone)
  bool watching = false;         // its transform is watched while it has an object
};

// The static colliders of one StaticColliderGroup in one square of its cells: one static object
// at the world's origin whose compound child i is the shape of children[i], placed at its
// collider's world pose.
struct GroupCell {
  const StaticColliderGroup* group;
  int x, z;  // the square, in cells from the origin
  btCompoundShape compound;
  btCollisionObject object;
  Actor actor;
  std::vector<ColliderState*> children;
  std::array<int, kLayerCount> perLayer{};  // children on each layer
};

struct BodyState {
  Rigidbody* body = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  Actor actor;
  std::vector<ColliderState*> solids;    // solid colliders moving with it
  std::vector<ColliderState*> children;  // compound child i -> collider (solids minus meshes)
  std::vector<ColliderState*> triggers;
  std::vector<ColliderState*> wheels;
  Vec3 com = Vec3Zero();
  Vec3 lastPosition = Vec3Zero();  // object pose when last read or written
  Quat lastRotation = QuatIdentity();
  bool dirty = true;
  bool hasMove = false, hasTurn = false, movedByCall = false;
  Vec3 movePosition = Vec3Zero();
  Quat moveRotation = QuatIdentity();
  bool wasActive = false;           // awake when the step began
  btVector3 preVelocity{0, 0, 0};  // before the step, for contact reports
  btVector3 preAngular{0, 0, 0};
  // Drawing between steps (body_interpolation.cpp): the object's pose when the last step began
  // (a teleport starts it again), and whether the transform shows a drawn pose rather than the
  // simulated one. While it does, lastPosition and lastRotation hold the drawn pose.
  Vec3 stepStartPosition = Vec3Zero();
  Quat stepStartRotation = QuatIdentity();
  bool posed = false;  // stepStart holds a pose
  bool showsDrawn = false;
};

// The collider's centre in its object's space (zero for shapes without one).
Vec3 CenterOf(const Collider& collider);

struct PairKey {
  const Collider* a;
  const Collider* b;
  bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
  std::size_t operator()(const PairKey& k) const {
    const auto a = reinterpret_cast<std::uintptr_t>(k.a);
    const auto b = reinterpret_cast<std::uintptr_t>(k.b);
    return std::hash<std::uintptr_t>()(a * 31 + (b ^ (b >> 7)));
  }
};
struct Pair {
  bool trigger = false;
  std::int64_t seen = 0;  // the last step its contact was there
};

struct ContactEvent {
  enum class Type { Collision, TriggerEnter, TriggerExit };
  Type type;
  Ref<Collider> a, b;
  Ref<Rigidbody> bodyA, bodyB;
  Collision forA, forB;  // collisions only
  Collider* Other(bool sideA) const { return (sideA ? b : a).Get(); }
};

// One collider a ray enters, at its nearest point.
struct RayHitRecord {
  float fraction;  // along the segment, (0, 1]
  const Actor* actor;
  ColliderState* collider;
  btVector3 normal;
};
using RayAdmit = std::function<bool(const Actor&)>;
using RayVisit = std::function<void(const RayHitRecord&)>;

struct WorldCore {
  explicit WorldCore(PhysicsWorld& owner);
  ~WorldCore();

  // --- Components joining and leaving (collider_sync.cpp). ---
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  void ColliderChanged(Collider& collider);
  // A body setting that decides who it touches changed: put it back in the world.
  void BodyRulesChanged(BodyState& body);
  void ApplyBodySettings(BodyState& body);
  void ApplyMass(BodyState& body);

  // --- Keeping Bullet in step with the scene (collider_sync.cpp, body_sync.cpp). ---
  void SyncStructure();
  void SyncPoses();
  BodyState* NearestBody(const GameObject& object) const;
  void MarkSubtreeDirty(const GameObject& root);
  void Detach(ColliderState& state);
  void Attach(ColliderState& state, BodyState* owner);
  void BuildShape(ColliderState& state);
  void CreateStandalone(ColliderState& state);
  void PlaceStandalone(ColliderState& state);
  void CreateBody(BodyState& body);
  void RebuildBody(BodyState& body);
  void SyncBodyPose(BodyState& body);
  void WriteBack();
  // Whether the body's transform was set by someone else since the world last read or wrote it.
  bool TransformMoved(const BodyState& body) const;

  // --- Drawn poses between steps (body_interpolation.cpp). ---
  // The object's pose as simulated (Bullet's body pose less the centre of mass).
  void SimulatedPose(const BodyState& body, Vec3* position, Quat* rotation) const;
  void MarkStepStarts();
  void ShowSimulatedPoses();
  void ShowDrawnPoses(float fraction);
  void ShowSimulatedPose(BodyState& body);
  // Watching the transform of a standalone or grouped collider, from when it has its place in
  // the world to when it leaves it.
  void WatchTransform(ColliderState& state);
  void UnwatchTransform(ColliderState& state);
  void DropStandalone(ColliderState& state);
  void Readd(btCollisionObject& object);
  // A standalone object follows its transform and layer where they changed: those on `object`
  // and under it.
  void FollowChanged(const GameObject& object, bool* rescaled);
  void FollowStandalone(ColliderState& state, bool* rescaled);
  void ReaddBody(BodyState& body);
  void RefreshActorLayers(Actor& actor, std::uint32_t layers);
  // Wakes the bodies in contact with the object; with a child, only those touching that child
  // of its compound.
  void WakeTouching(const btCollisionObject* object, int child = -1);

  // --- Static collider groups (static_groups.cpp). ---
  const StaticColliderGroup* NearestGroup(const GameObject& object) const;
  void JoinCell(ColliderState& state, const StaticColliderGroup& group);
  void LeaveCell(ColliderState& state);
  void MoveInCell(ColliderState& state);
  void RelayerInCell(ColliderState& state, int layer);
  void RefreshCellLayers(GroupCell& cell);

  // --- The step (physics_world.cpp) and wheels (wheels.cpp). ---
  void Step(float dt);
  void StepWheels(float dt);
  void StepWheelsOf(BodyState& body, float dt);

  // --- Rays (ray_cast.cpp): every collider of the admitted objects the segment enters, in no
  // particular order; a segment that starts inside a shape does not enter it. ---
  void CastRay(const btVector3& from, const btVector3& to, const RayAdmit& admit,
               const RayVisit& visit);

  // --- Contacts (contacts.cpp). ---
  void ScanContacts(std::vector<ContactEvent>& events);
  void Deliver(std::vector<ContactEvent>& events);
  void ErasePairsOf(const Collider* collider);
  // Which collider of the actor a contact or hit with these shape identifiers is on.
  ColliderState* Resolve(const Actor& actor, int part, int index) const;
  Vec3 VelocityAt(const Actor& actor, const btVector3& point) const;

  // --- Rules. ---
  bool LayersCollide(int a, int b) const { return (matrix[a] >> b & 1u) != 0; }
  std::uint32_t MaskFor(std::uint32_t layers) const;
  bool MayTouch(const Actor& a, const Actor& b) const;
  Vec3 GravityVec() const { return ToVec3(gravity); }

  static Actor* ActorOf(const btCollisionObject* object) {
    return object ? static_cast<Actor*>(object->getUserPointer()) : nullptr;
  }
  // Private state of the components, reached here once.
  static ColliderState*& StateOf(Collider& collider);
  static BodyState*& StateOf(Rigidbody& body);
  static PhysicsWorld*& WorldOf(Collider& collider);
  static PhysicsWorld*& WorldOf(Rigidbody& body);

  PhysicsWorld& owner;
  btVector3 gravity{0, -9.81f, 0};
  std::int64_t stepCount = 0;
  float lastDt = 0.02f;
  float drawFraction = 1;  // of a step, that drawn poses are past the last one

  // Bullet, in construction order.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::array<std::uint32_t, kLayerCount> matrix;  // bit b of row a: a collides with b
  bool matrixDirty = false;

  std::vector<std::unique_ptr<BodyState>> bodies;
  std::vector<std::unique_ptr<ColliderState>> colliders;
  std::vector<ColliderState*> dirtyColliders;
  // The scenes whose transforms standalone objects watch, with how many watch there: each step
  // takes their lists of changed objects (Scene::TakeChangedObjects) into `changed`.
  std::vector<std::pair<Scene*, int>> watchedScenes;
  std::vector<GameObject*> changed;
  std::vector<std::unique_ptr<GroupCell>> cells;  // in the order they were made
  std::map<std::tuple<const StaticColliderGroup*, int, int>, GroupCell*> cellAt;
  std::vector<std::unique_ptr<ShapeBundle>> retiredShapes;  // freed once compounds are rebuilt
  bool structureDirty = false;
  std::size_t deadColliders = 0;  // states of colliders gone, still in `colliders`

  std::unordered_map<PairKey, Pair, PairKeyHash> pairs;
};

}  // namespace engine::physics_detail
