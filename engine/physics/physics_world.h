// PhysicsWorld: the simulation the scene's bodies and colliders live in (Services::physics).
// Create it before the scene, hand it in the scene's Services and call AttachPhysics, which
// makes the scene step it after every FixedUpdate:
//
//   PhysicsWorld world;
//   Scene scene(Services{.physics = &world});
//   AttachPhysics(scene, world);
//
// A step, at the fixed step of game time (time scale 0 runs none):
//   1. bodies and colliders enabled, disabled or changed since the last one are built;
//      transforms moved since then move their bodies and static colliders (a drawn pose the
//      world wrote, or a transform set back to what it read, is no move);
//   2. wheels push their bodies, drag slows them;
//   3. one simulation step of exactly dt;
//   4. moving bodies write their poses to their transforms;
//   5. reactions, to every component of the objects on both sides: OnCollisionEnter for each
//      pair of colliders that started touching, OnTriggerExit then OnTriggerEnter for pairs
//      with a trigger that stopped or started overlapping. A pair touches only when at least
//      one side moves with a non-kinematic body (a trigger: any body). Reactions go to the
//      collider's object and, when different, its body's object. A collider leaving the
//      world ends its pairs without reactions, so a destroyed object never gets one.
//
// Bodies drawn between steps (Rigidbody::SetInterpolation) are shown around the steps: before a
// frame's first step their transforms go back to the simulated pose (FixedUpdate, the step and
// the reactions see that one), and after the frame's steps they show the drawn pose until the
// next frame's steps (Update, LateUpdate and drawing see that one). AttachPhysics wires both.
//
// Queries see bodies and colliders as of the last step, plus any built since (transforms
// moved since the last step are seen after SyncTransforms or the next step). They skip triggers
// unless asked, and look at every layer but "Ignore Raycast" unless given a mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/layers.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Scene;
namespace physics_detail {
struct WorldCore;
}

struct RaycastHit {
  Vec3 point = Vec3Zero();
  Vec3 normal = Vec3Up();  // of the surface hit, facing the query
  float distance = 0;      // from the origin (for a sphere cast, travelled by its centre)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body; null when static
  GameObject* object = nullptr;    // the body's object, else the collider's
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  // Bodies and colliders still in it are let go; destroy the scenes using it first.
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);  // m/s^2, default (0, -9.81, 0)

  void Step(Scene& scene, float dt);
  // Before a frame's first step: drawn bodies show their simulated pose again.
  void ShowSimulatedPoses();
  // After the frame's steps: drawn bodies show their pose `fraction` of a step (0..1) past the
  // last step, blended from the step before or carried on by their velocity.
  void ShowDrawnPoses(float fraction);
  // Takes transforms moved since the last step into the world now, for queries.
  void SyncTransforms();

  // The collision matrix: by default every layer collides with every layer.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that objects on `layer` collide with.
  LayerMask CollisionMask(int layer) const;

  // The nearest hit along the ray within maxDistance; a zero direction hits nothing. A ray that
  // starts inside a shape does not hit that shape.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit = nullptr,
               LayerMask mask = LayerMask::DefaultRaycastLayers(), bool hitTriggers = false);
  // Every collider the ray passes into, nearest first.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                     LayerMask mask = LayerMask::DefaultRaycastLayers(),
                                     bool hitTriggers = false);
  // A sphere of `radius` swept from origin; shapes it overlaps at the start are not hit.
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                  RaycastHit* hit = nullptr, LayerMask mask = LayerMask::DefaultRaycastLayers(),
                  bool hitTriggers = false);
  // Every collider touching or inside the sphere, each once.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius,
                                       LayerMask mask = LayerMask::DefaultRaycastLayers(),
                                       bool hitTriggers = false);

  // Counts for tests and the statistics overlay.
  int BodyCount() const;
  int ColliderCount() const;
  // Bullet's objects: a body, a standalone collider or trigger, a group cell each.
  int CollisionObjectCount() const;
  std::int64_t StepCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class StaticColliderGroup;
  physics_detail::WorldCore& Core() { return *core_; }

  std::unique_ptr<physics_detail::WorldCore> core_;
};

// Makes the scene step the world after every FixedUpdate and show drawn poses around the
// frame's steps. The scene's Services::physics must
// be this world (it is set when still empty).
void AttachPhysics(Scene& scene, PhysicsWorld& world);

}  // namespace engine
