#include "engine/graphics/bounds.h"

#include <cmath>

namespace engine {

Bounds TransformBounds(const Mat4& transform, const Bounds& local) {
  if (local.Empty()) return local;
  const Vec3 center = Vec3(transform * Vec4(local.Center(), 1.0f));
  const Vec3 e = local.Extents();
  // Each world extent is the sum of the absolute contributions of the local axes.
  Vec3 extents(0.0f);
  for (int axis = 0; axis < 3; ++axis) extents += glm::abs(Vec3(transform[axis])) * e[axis];
  return Bounds::FromCenterExtents(center, extents);
}

Plane Plane::Through(Vec3 point, Vec3 normal) {
  const Vec3 n = SafeNormalize(normal);
  return Plane{n, -glm::dot(n, point)};
}

Frustum Frustum::Perspective(Vec3 position, Quat rotation, float fovDegrees, float aspect,
                             float nearPlane, float farPlane) {
  const float ty = std::tan(glm::radians(fovDegrees) * 0.5f);
  const float tx = ty * aspect;
  const Vec3 forward = rotation * Vec3Forward();
  // Side planes pass through the eye; in camera space the inner side of the left plane is
  // x >= -z * tx, so its normal is (1, 0, tx), and so on round the view.
  Frustum f;
  f.planes[kNear] = Plane::Through(position + forward * nearPlane, forward);
  f.planes[kFar] = Plane::Through(position + forward * farPlane, -forward);
  f.planes[kLeft] = Plane::Through(position, rotation * Vec3(1.0f, 0.0f, tx));
  f.planes[kRight] = Plane::Through(position, rotation * Vec3(-1.0f, 0.0f, tx));
  f.planes[kBottom] = Plane::Through(position, rotation * Vec3(0.0f, 1.0f, ty));
  f.planes[kTop] = Plane::Through(position, rotation * Vec3(0.0f, -1.0f, ty));
  return f;
}

bool Frustum::Contains(Vec3 point) const {
  for (const Plane& p : planes)
    if (p.SignedDistance(point) < 0) return false;
  return true;
}

bool Frustum::Intersects(const Bounds& box) const {
  if (box.Empty()) return false;
  const Vec3 c = box.Center();
  const Vec3 e = box.Extents();
  for (const Plane& p : planes) {
    // The corner furthest along the normal is inside if any part of the box is.
    const float reach = glm::dot(glm::abs(p.normal), e);
    if (p.SignedDistance(c) + reach < 0) return false;
  }
  return true;
}

}  // namespace engine
