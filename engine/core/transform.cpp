/*
 * Reads and writes a transform's world pose without storing it: getters and conversions recurse up
 * the parent chain, and world setters convert their argument back into local values. Local values
 * change here through setters that end in Touch, which stamps the transform and may notify its
 * observer. PoseStamp takes the largest stamp on the chain, so a relink must also stamp the child
 * or a cache could miss it. Watch counts are kept along the same chain, and relinking moves them
 * from the old ancestors to the new ones.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

namespace engine {
namespace {

// Zero scale components invert to zero: a flattened object maps everything onto its plane
// instead of producing infinities that would spread NaN through the scene.
Vec3 SafeReciprocal(Vec3 s) {
  return Vec3(s.x != 0.0f ? 1.0f / s.x : 0.0f, s.y != 0.0f ? 1.0f / s.y : 0.0f,
              s.z != 0.0f ? 1.0f / s.z : 0.0f);
}

// The negated comparison catches a NaN length as well as zero. Rotating by a quaternion that is
// not unit length would distort vectors, so rotation setters taking a raw quaternion pass it
// through here.
Quat NormalizedOrIdentity(Quat q) {
  const float length = glm::length(q);
  if (!(length > 0.0f) || !std::isfinite(length)) return QuatIdentity();
  return q / length;
}

}  // namespace

// --- Hierarchy --------------------------------------------------------------------------------

void Transform::SetParentPointer(Transform* parent) {
  // A cycle would make every walk up the parents endless. IsChildOf counts the transform itself,
  // so self-parenting is covered too.
  assert((!parent || !parent->IsChildOf(*this)) &&
         "a transform cannot be parented to itself or to one of its descendants");
  if (const std::uint32_t n = watches_.below; n != 0) {
    // The watches under this transform leave the old chain of parents for the new one.
    for (Transform* t = parent_; t; t = t->parent_) t->watches_.below -= n;
    // An ancestor common to both chains loses n and regains it, so its count ends unchanged.
    for (Transform* t = parent; t; t = t->parent_) t->watches_.below += n;
  }
  parent_ = parent;
  Touch();
}

// The world values must be read before the relink, because afterwards the same calls would go
// through the new parent.
void Transform::KeepWorldPoseUnder(Transform* newParent) {
  const Vec3 worldPosition = Position();
  const Quat worldRotation = Rotation();
  const Vec3 worldAxes[3] = {TransformVector(Vec3Right()), TransformVector(Vec3Up()),
                             TransformVector(Vec3Forward())};
  SetParentPointer(newParent);
  SetPosition(worldPosition);
  SetRotation(worldRotation);
  // The local linear part that reproduces the world one is parent^-1 * world; its scale is what
  // remains along each local axis once the local rotation is taken out.
  const Vec3 unitAxes[3] = {Vec3Right(), Vec3Up(), Vec3Forward()};
  for (int i = 0; i < 3; ++i) {
    const Vec3 wanted = newParent ? newParent->InverseTransformVector(worldAxes[i]) : worldAxes[i];
    // Needs the local rotation set just above. The dot product keeps the sign, so a mirrored axis
    // stays mirrored. With an unrotated new parent of scale 2 and a world scale of 1, wanted has
    // length 0.5 and so the local scale becomes 0.5.
    localScale_[i] = glm::dot(localRotation_ * unitAxes[i], wanted);
  }
  // The scale was written directly, after the setters had already stamped, so it needs a stamp and
  // notice of its own.
  Touch();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (worldPositionStays) {
    KeepWorldPoseUnder(parent);
  } else {
    SetParentPointer(parent);
  }
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// --- Local pose -------------------------------------------------------------------------------

void Transform::SetLocalRotation(Quat rotation) {
  localRotation_ = NormalizedOrIdentity(rotation);
  Touch();
}

Vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }

void Transform::SetLocalEulerAngles(Vec3 degrees) {
  localRotation_ = QuatFromEuler(degrees);
  Touch();
}

// --- World pose -------------------------------------------------------------------------------

Vec3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 position) {
  // Under a parent with a zero scale component, the offset along that axis becomes 0, so the
  // result lies on the parent's flattened plane.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
  Touch();
}

Quat Transform::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat rotation) {
  const Quat world = NormalizedOrIdentity(rotation);
  // World is parent * local, so local is parent^-1 * world; normalising again stops rounding from
  // building up.
  localRotation_ =
      parent_ ? NormalizedOrIdentity(glm::inverse(parent_->Rotation()) * world) : world;
  Touch();
}

Vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }

void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }

// Takes the world rotation out of each transformed axis and reads the diagonal of what is left.
// Unrotated scales of 3 under 2 give 6.
Vec3 Transform::LossyScale() const {
  const Quat inverseRotation = glm::inverse(Rotation());
  const Vec3 unitAxes[3] = {Vec3Right(), Vec3Up(), Vec3Forward()};
  Vec3 scale;
  for (int i = 0; i < 3; ++i)
    scale[i] = glm::dot(unitAxes[i], inverseRotation * TransformVector(unitAxes[i]));
  return scale;
}

void Transform::SetForward(Vec3 direction) {
  // LookRotation answers identity for a zero direction, which would reset the rotation instead of
  // keeping it.
  if (SafeNormalize(direction) == Vec3Zero()) return;
  SetRotation(LookRotation(direction));
}

void Transform::SetUp(Vec3 direction) {
  // A zero direction needs no guard here: FromToRotation then gives the identity and the rotation
  // stays.
  SetRotation(FromToRotation(Up(), direction) * Rotation());
}

void Transform::SetRight(Vec3 direction) {
  SetRotation(FromToRotation(Right(), direction) * Rotation());
}

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  const Vec3 direction = worldPoint - Position();
  if (SafeNormalize(direction) == Vec3Zero()) return;
  SetRotation(LookRotation(direction, worldUp));
}

// --- Motion -----------------------------------------------------------------------------------

// A turn in Self space applies about the transform's own axes (right-multiplied), in World
// space about the world axes (left-multiplied onto the world rotation).
void Transform::Turn(Quat turn, Space space) {
  if (space == Space::Self) {
    // The parent's rotation cancels out for a turn about the transform's own axes, so the local
    // rotation is enough.
    SetLocalRotation(localRotation_ * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) { Turn(QuatFromEuler(eulerDegrees), space); }

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  Turn(AngleAxis(degrees, axis), space);
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  const Quat turn = AngleAxis(degrees, axis);
  // Orbiting the origin by +90 about up takes a position of (0, 0, 1) to (1, 0, 0).
  SetPosition(point + turn * (Position() - point));
  SetRotation(turn * Rotation());
}

void Transform::Translate(Vec3 translation, Space space) {
  const Vec3 worldStep = space == Space::Self ? TransformDirection(translation) : translation;
  SetPosition(Position() + worldStep);
}

// --- Conversions ------------------------------------------------------------------------------

Vec3 Transform::TransformPoint(Vec3 localPoint) const {
  // Scale, then rotation, then position: with scale 2, no rotation and position (1, 0, 0), the
  // point (3, 0, 0) becomes (7, 0, 0).
  const Vec3 inParent = localRotation_ * (localScale_ * localPoint) + localPosition_;
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 worldPoint) const {
  // Undoes the outermost parent first, then this transform's steps in reverse: (7 - 1) / 2 = 3 in
  // the example of TransformPoint.
  const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(worldPoint) : worldPoint;
  return SafeReciprocal(localScale_) * (glm::inverse(localRotation_) * (inParent - localPosition_));
}

Vec3 Transform::TransformDirection(Vec3 localDirection) const {
  return Rotation() * localDirection;
}

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  return glm::inverse(Rotation()) * worldDirection;
}

Vec3 Transform::TransformVector(Vec3 localVector) const {
  const Vec3 inParent = localRotation_ * (localScale_ * localVector);
  return parent_ ? parent_->TransformVector(inParent) : inParent;
}

Vec3 Transform::InverseTransformVector(Vec3 worldVector) const {
  const Vec3 inParent = parent_ ? parent_->InverseTransformVector(worldVector) : worldVector;
  return SafeReciprocal(localScale_) * (glm::inverse(localRotation_) * inParent);
}

Mat4 Transform::LocalToWorldMatrix() const {
  const Mat4 local = TrsMatrix(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

Mat4 Transform::WorldToLocalMatrix() const {
  // Built from the inverted factors rather than glm::inverse, which a zero scale would break.
  const Quat inverseRotation = glm::inverse(localRotation_);
  Mat4 inverseLocal = glm::mat4_cast(inverseRotation);
  const Vec3 reciprocal = SafeReciprocal(localScale_);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) inverseLocal[col][row] *= reciprocal[row];
  // Inverting scale, rotate, translate puts the translation first, so the negated position has to
  // pass through the inverse rotation and reciprocal scale.
  inverseLocal[3] = Vec4(reciprocal * (inverseRotation * -localPosition_), 1.0f);
  // Inverses multiply in the opposite order to LocalToWorldMatrix: the parent's is applied to the
  // point first.
  return parent_ ? inverseLocal * parent_->WorldToLocalMatrix() : inverseLocal;
}

// --- Change tracking --------------------------------------------------------------------------

// Stamps come from one counter, so a change anywhere up the chain gives the chain a larger
// maximum than any it had before, and the world pose's stamp is that maximum.
void Transform::Touch() {
  static std::atomic<std::uint64_t> counter{0};
  // Stamps start at 1, leaving 0 for a transform never touched. Relaxed order suffices for
  // distinct, increasing numbers. The stamp is set before the notice, so an observer reading
  // PoseStamp sees the new value.
  stamp_ = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  if (watches_.below != 0 && watches_.observer) watches_.observer->TransformTouched(*this);
}

void Transform::Watch() {
  for (Transform* t = this; t; t = t->parent_) ++t->watches_.below;
}

void Transform::Unwatch() {
  assert(watches_.below > 0 && "unwatching a transform nobody watches");
  // Walks the current parents, not those at the time of Watch; the counts still balance because
  // SetParentPointer carries them along.
  for (Transform* t = this; t; t = t->parent_) --t->watches_.below;
}

std::uint64_t Transform::PoseStamp() const {
  std::uint64_t stamp = 0;
  // With stamps 5 here and 3 on the parent the result is 5; touching the parent next might stamp
  // it 9, and the result becomes 9.
  for (const Transform* t = this; t; t = t->parent_) stamp = std::max(stamp, t->stamp_);
  return stamp;
}

}  // namespace engine
