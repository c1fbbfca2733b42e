// Transform: a local pose (position, rotation, scale) relative to an optional parent transform.
// World values are computed by walking the parents on every call, so a child always follows
// any change of a parent without notifications. The list of children belongs to the scene
// object that owns the transform; this class only holds the pointer up.
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

enum class Space { Self, World };

class Transform;

// Told when a transform somebody watches (Transform::Watch), or a transform above one, is
// changed: its world pose, or that of a watched transform under it, may differ. The scene object
// owning the transform is its observer.
class TransformObserver {
 public:
  virtual void TransformTouched(Transform& touched) = 0;

 protected:
  ~TransformObserver() = default;
};

class Transform {
 public:
  Transform() = default;

  // --- Hierarchy ------------------------------------------------------------------------------
  Transform* Parent() const { return parent_; }
  // Low-level: links to parent keeping the LOCAL values (the world pose moves with the parent).
  // The owner keeps its children list in step. parent must not be this or a descendant.
  void SetParentPointer(Transform* parent);
  // Sets the local values so the world pose is unchanged under newParent, then links to it.
  // Scale is kept as well as a local scale can express it (exactly unless the new parent has a
  // non-uniform scale with a rotation in between).
  void KeepWorldPoseUnder(Transform* newParent);
  void SetParent(Transform* parent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  // --- Local pose -----------------------------------------------------------------------------
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 position) {
    localPosition_ = position;
    Touch();
  }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat rotation);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 scale) {
    localScale_ = scale;
    Touch();
  }
  Vec3 LocalEulerAngles() const;  // degrees, each in [0, 360)
  void SetLocalEulerAngles(Vec3 degrees);

  // --- World pose -----------------------------------------------------------------------------
  Vec3 Position() const;
  void SetPosition(Vec3 position);
  Quat Rotation() const;
  void SetRotation(Quat rotation);
  Vec3 EulerAngles() const;  // degrees, each in [0, 360)
  void SetEulerAngles(Vec3 degrees);
  // The world scale as an axis-aligned vector in this transform's frame; approximate when a
  // parent has a non-uniform scale and a rotation under it (the world shape is then skewed).
  Vec3 LossyScale() const;

  Vec3 Forward() const { return Rotation() * Vec3Forward(); }
  Vec3 Right() const { return Rotation() * Vec3Right(); }
  Vec3 Up() const { return Rotation() * Vec3Up(); }
  // Turns so forward points along direction (world up kept as up where possible).
  void SetForward(Vec3 direction);
  // Turn by the shortest rotation that brings Up() (Right()) onto direction.
  void SetUp(Vec3 direction);
  void SetRight(Vec3 direction);
  // Faces worldPoint; standing on it (or a zero direction) leaves the rotation as it is.
  void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3Up());

  // --- Motion ---------------------------------------------------------------------------------
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  // Orbits point about a world axis, turning the rotation with it.
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  // Space::Self moves along this transform's own axes (rotation only, scale ignored).
  void Translate(Vec3 translation, Space space = Space::Self);

  // --- Conversions ----------------------------------------------------------------------------
  // Points use position, rotation and scale; directions rotation only; vectors rotation and
  // scale. The inverse of a zero scale component is taken as zero, so nothing turns NaN.
  Vec3 TransformPoint(Vec3 localPoint) const;
  Vec3 InverseTransformPoint(Vec3 worldPoint) const;
  Vec3 TransformDirection(Vec3 localDirection) const;
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;
  Vec3 TransformVector(Vec3 localVector) const;
  Vec3 InverseTransformVector(Vec3 worldVector) const;
  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;

  // --- Change tracking ------------------------------------------------------------------------
  // A number that changes whenever the world pose may have changed: this transform's or any
  // parent's local values, or the parent link. Equal stamps mean an unchanged world pose, so a
  // cache of world values (a collider's pose, a draw matrix) can skip the matrix work.
  std::uint64_t PoseStamp() const;

  // --- Change notice --------------------------------------------------------------------------
  // A cache of world poses that must follow a transform (the physics world's static colliders)
  // watches it instead of reading every stamp each step. While a transform at or under this
  // one is watched, every change of this one's local values or parent link tells the observer,
  // so a change of a parent reaches the watcher through the parent's owner, which knows its
  // children. Watches are counted: each Watch needs its Unwatch, which must come while the
  // parents are alive. A watched transform keeps its count up the new chain when reparented.
  void SetObserver(TransformObserver* observer) { watches_.observer = observer; }
  void Watch();
  void Unwatch();
  // Watches on this transform and every transform under it.
  std::uint32_t WatchedBelow() const { return watches_.below; }

 private:
  void Turn(Quat turn, Space space);
  void Touch();

  Vec3 localPosition_ = Vec3Zero();
  Quat localRotation_ = QuatIdentity();
  Vec3 localScale_ = Vec3One();
  Transform* parent_ = nullptr;
  std::uint64_t stamp_ = 0;  // when the local values or the parent link last changed
  // Who watches belongs to the transform itself: a copy takes the pose, not the watches.
  struct Watches {
    TransformObserver* observer = nullptr;
    std::uint32_t below = 0;  // watches on this transform and every one under it
    Watches() = default;
    Watches(const Watches&) {}
    Watches& operator=(const Watches&) { return *this; }
  } watches_;
};

}  // namespace engine
