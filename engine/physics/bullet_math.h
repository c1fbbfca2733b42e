// Conversions between the engine's glm types and Bullet's. Private to engine/physics.
//
// Both libraries store a rotation as the same unit quaternion and rotate vectors with the same
// formula, so values pass across unchanged: the engine's left-handed reading (positive turns
// clockwise looking along the axis) holds for Bullet's numbers too, angular velocities included.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vec3 position, Quat rotation) {
  return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace engine::physics_detail
