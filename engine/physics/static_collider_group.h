// StaticColliderGroup: the static colliders under its object share a few collision objects, one
// per square of CellSize() metres of the ground plan (by each collider's centre), instead of one
// each, so that a city of buildings, kerbs and posts costs the physics world's per-object walks
// of every step a few hundred objects rather than tens of thousands.
//
// Nothing a caller sees changes: ray casts, sweeps, overlaps and contact reactions name each
// collider and its object as before, each collider keeps its own layer, and one that moves, is
// resized, disabled or destroyed does so at the same moment as a collider of its own. A move
// rebuilds the shared object's bounds and wakes the bodies touching that collider, so a group
// suits colliders that rarely move.
//
// Joins: enabled solid box, sphere and capsule colliders on its object or under it with no
// enabled Rigidbody on the way (one enabled later takes its colliders out); triggers and mesh
// colliders stay objects of their own. Each change of a cell makes Bullet find the contacts of
// the bodies touching it afresh: colliders that come and go often (frozen props shown and
// hidden) are best in a group of their own, away from those that stay. The nearest group
// above a collider holds it. Enabling, disabling or resizing the group takes effect before the
// next step or query.
#pragma once

#include "engine/scene/component.h"

namespace engine {

class PhysicsWorld;

class StaticColliderGroup final : public Component {
 public:
  float CellSize() const { return cellSize_; }
  // > 0 metres; anything else is logged and ignored.
  void SetCellSize(float metres);

  // Its colliders join it (OnEnable) or stand alone again (OnDisable) before the next step.
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Regroup();

  float cellSize_ = 100;
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
