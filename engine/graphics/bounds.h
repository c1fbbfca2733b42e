// Geometry the renderer culls with: axis-aligned boxes, planes, rays and the camera frustum.
#pragma once

#include <array>

#include "engine/core/math.h"

namespace engine {

// An axis-aligned box given by its corners. An empty box has min > max and grows from nothing.
struct Bounds {
  Vec3 min{1e30f, 1e30f, 1e30f};
  Vec3 max{-1e30f, -1e30f, -1e30f};

  static Bounds FromCenterExtents(Vec3 center, Vec3 extents) {
    return Bounds{center - extents, center + extents};
  }
  bool Empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Extents() const { return (max - min) * 0.5f; }  // half the size
  Vec3 Size() const { return max - min; }
  void Encapsulate(Vec3 point) {
    min = glm::min(min, point);
    max = glm::max(max, point);
  }
  void Encapsulate(const Bounds& other) {
    if (other.Empty()) return;
    Encapsulate(other.min);
    Encapsulate(other.max);
  }
  Vec3 ClosestPoint(Vec3 point) const { return glm::clamp(point, min, max); }
  // Distance from point to the box; 0 inside.
  float DistanceTo(Vec3 point) const { return glm::length(ClosestPoint(point) - point); }
};


// The box holding `local` after the transform (looser than the turned box itself).
Bounds TransformBounds(const Mat4& transform, const Bounds& local);

// Points p with dot(normal, p) + distance >= 0 lie on the inner side.
struct Plane {
  Vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0;

  static Plane Through(Vec3 point, Vec3 normal);
  float SignedDistance(Vec3 point) const { return glm::dot(normal, point) + distance; }
};

struct Ray {
  Vec3 origin{0.0f, 0.0f, 0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The six planes of a perspective view, normals pointing inwards.
struct Frustum {
  enum Side { kNear, kFar, kLeft, kRight, kBottom, kTop };
  std::array<Plane, 6> planes;

  // A camera at `position` looking along rotation * forward; fov is vertical, in degrees.
  static Frustum Perspective(Vec3 position, Quat rotation, float fovDegrees, float aspect,
                             float nearPlane, float farPlane);
  bool Contains(Vec3 point) const;
  // False only when the box lies wholly outside one plane; a box near a corner of the view may
  // pass without being seen, which only costs a wasted draw.
  bool Intersects(const Bounds& box) const;
};

}  // namespace engine
