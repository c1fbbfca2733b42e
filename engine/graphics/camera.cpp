/*
 * Picks the scene's main camera and converts points between world, viewport and screen. The public
 * conversions differ only in the aspect they pass on, the recorded one for the viewport and the
 * given size's for the screen; ToViewport, FromViewport and RayThrough do the shared maths. These
 * work in camera space, where half the picture's height at depth z is z * tan(fov / 2).
 */
#include "engine/graphics/camera.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/graphics/exact_cast.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

float SafeAspect(float aspect) { return std::isfinite(aspect) && aspect > 1e-4f ? aspect : 1.0f; }

// At least one pixel each way, so a zero-sized picture causes no division by zero.
Vec2 SafeSize(Vec2 size) { return Vec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)); }

// Depth-first in hierarchy order over showing objects; stops when visit returns true.
template <class Visit>
bool WalkShowing(const GameObject& object, Visit& visit) {
  // A hidden object hides its whole subtree from the search.
  if (!object.Showing()) return false;
  if (visit(object)) return true;
  for (const auto& child : object.Children())
    if (WalkShowing(*child, visit)) return true;
  return false;
}

}  // namespace

Camera* Camera::Main(const Scene& scene) {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  auto visit = [&](const GameObject& object) {
    for (const auto& c : object.Components()) {
      Camera* camera = detail::ExactCast<Camera>(c.get());
      if (!camera || camera->Destroying() || !camera->Enabled()) continue;
      // Kept as the fallback while the walk goes on looking for a tagged camera.
      if (!first) first = camera;
      if (object.CompareTag("MainCamera")) {
        tagged = camera;
        return true;
      }
    }
    return false;
  };
  for (const auto& root : scene.Roots())
    if (WalkShowing(*root, visit)) break;
  return tagged ? tagged : first;
}

void Camera::SetAspect(float aspect) { aspect_ = SafeAspect(aspect); }

float Camera::CullDistance(int layer) const {
  if (layer < 0 || layer >= kLayers) return farClipPlane;
  const float d = layerCullDistances[std::size_t(layer)];
  // NaN, infinite, zero and negative distances all fall back to the far plane.
  return std::isfinite(d) && d > 0 && d < farClipPlane ? d : farClipPlane;
}

Frustum Camera::ViewFrustum() const {
  const Transform& t = GetTransform();
  return Frustum::Perspective(t.Position(), t.Rotation(), fieldOfView, SafeAspect(aspect_),
                              nearClipPlane, farClipPlane);
}

Mat4 Camera::WorldToCameraMatrix() const {
  const Transform& t = GetTransform();
  // The camera's scale does not change what it sees, so only its pose is inverted.
  const Quat inverse = glm::inverse(t.Rotation());
  Mat4 m = glm::mat4_cast(inverse);
  // The last column is the translation: an unrotated camera at (0, 0, -10) sees the world origin
  // at z = 10.
  m[3] = Vec4(inverse * -t.Position(), 1.0f);
  return m;
}

Vec3 Camera::ToViewport(Vec3 world, float aspect) const {
  const Transform& t = GetTransform();
  const Vec3 local = glm::inverse(t.Rotation()) * (world - t.Position());
  // On the camera's own plane the projection is undefined; a tiny depth keeps it finite.
  const float depth = std::abs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
  const float ty = std::tan(glm::radians(fieldOfView) * 0.5f);
  // With a 90 degree view and aspect 2, local (1, 1, 2) gives (0.625, 0.75, 2). Behind the camera
  // the negative depth mirrors x and y, so callers should check the sign of z.
  return Vec3(0.5f + 0.5f * local.x / (depth * ty * aspect), 0.5f + 0.5f * local.y / (depth * ty),
              local.z);
}

Vec3 Camera::FromViewport(Vec3 viewport, float aspect) const {
  const Transform& t = GetTransform();
  const float ty = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float z = viewport.z;
  // Undoes ToViewport: (0.625, 0.75, 2) in the same view gives (1, 1, 2) again.
  const Vec3 local((2.0f * viewport.x - 1.0f) * ty * aspect * z, (2.0f * viewport.y - 1.0f) * ty * z, z);
  return t.Position() + t.Rotation() * local;
}

Ray Camera::RayThrough(Vec2 viewport, float aspect) const {
  const Transform& t = GetTransform();
  const float ty = std::tan(glm::radians(fieldOfView) * 0.5f);
  const Vec3 local((2.0f * viewport.x - 1.0f) * ty * aspect, (2.0f * viewport.y - 1.0f) * ty, 1.0f);
  const Vec3 direction = glm::normalize(t.Rotation() * local);
  // The origin lies on the near plane, on the line from the eye along direction, so distances
  // along the ray do not start at the eye.
  return Ray{FromViewport(Vec3(viewport, nearClipPlane), aspect), direction};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const { return ToViewport(world, SafeAspect(aspect_)); }

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  return FromViewport(viewport, SafeAspect(aspect_));
}

Ray Camera::ViewportPointToRay(Vec2 viewport) const { return RayThrough(viewport, SafeAspect(aspect_)); }

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const Vec2 size = SafeSize(screenSize);
  const Vec3 v = ToViewport(world, size.x / size.y);
  // Only x and y become pixels; z stays a depth in metres.
  return Vec3(v.x * size.x, v.y * size.y, v.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const {
  const Vec2 size = SafeSize(screenSize);
  // In a 1920 by 1080 picture, pixel (960, 540) becomes viewport (0.5, 0.5).
  return FromViewport(Vec3(screen.x / size.x, screen.y / size.y, screen.z), size.x / size.y);
}

Ray Camera::ScreenPointToRay(Vec2 screen, Vec2 screenSize) const {
  const Vec2 size = SafeSize(screenSize);
  return RayThrough(screen / size, size.x / size.y);
}

}  // namespace engine
