// Colliders: the shapes objects touch with. A collider moves with the nearest enabled Rigidbody
// on its object or a parent (it becomes part of that body's shape); without one it is static.
// The object's world scale applies to the shape. A trigger collider is touched by nothing: it
// reports bodies entering and leaving it (Component::OnTriggerEnter / OnTriggerExit).
//
// Changes of shape values or of the trigger flag take effect before the next physics step or
// query; a change of the object's layer (or of its transform) at the next step. A collider lives
// in the scene's PhysicsWorld (Services::physics) from OnEnable to OnDisable; in a scene without
// one it does nothing (and says so once).
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderState;
struct WorldCore;
}  // namespace physics_detail

enum class Axis { X, Y, Z };

class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh, Wheel };

  ~Collider() override;

  virtual Kind GetKind() const = 0;

  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  // The body this collider moves with; null for a static collider and while it is not in a
  // physics world.
  Rigidbody* AttachedRigidbody() const;

  // Joined to the world: the object is showing and the collider enabled.
  void OnEnable() override;
  // Leaves the world at once; its contacts end without reactions.
  void OnDisable() override;

 protected:
  // A value of the shape changed: rebuilt before the next step or query.
  void MarkChanged();

 private:
  friend struct physics_detail::WorldCore;

  PhysicsWorld* world_ = nullptr;
  physics_detail::ColliderState* state_ = nullptr;
  bool isTrigger_ = false;
  bool warnedNoWorld_ = false;
};

// A box of `size` (metres, before the object's scale) around `center` (object space).
class BoxCollider final : public Collider {
 public:
  Kind GetKind() const override { return Kind::Box; }
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);  // negative components count as their magnitude

 private:
  Vec3 center_ = Vec3Zero();
  Vec3 size_ = Vec3One();
};

// A sphere; the largest component of the object's scale scales the radius.
class SphereCollider final : public Collider {
 public:
  Kind GetKind() const override { return Kind::Sphere; }
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  Vec3 center_ = Vec3Zero();
  float radius_ = 0.5f;
};

// A capsule along `direction` (an object axis); `height` is the whole length, caps included,
// and never less than the diameter.
class CapsuleCollider final : public Collider {
 public:
  Kind GetKind() const override { return Kind::Capsule; }
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  Axis Direction() const { return direction_; }
  void SetDirection(Axis direction);

 private:
  Vec3 center_ = Vec3Zero();
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis direction_ = Axis::Y;
};

}  // namespace engine
