#include "engine/graphics/picture_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/transform.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/scene/game_object.h"

namespace engine {
namespace {

void Visit(const GameObject& object, const Mat4& parentWorld,
           const std::function<void(const MeshRenderer&, const Mat4&)>& visit) {
  const Transform& t = object.GetTransform();
  const Mat4 world = parentWorld * TrsMatrix(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
  for (const auto& c : object.Components()) {
    if (c->Destroying() || !c->Enabled()) continue;
    if (const auto* renderer = dynamic_cast<const MeshRenderer*>(c.get()); renderer && renderer->mesh)
      visit(*renderer, world);
  }
  for (const auto& child : object.Children())
    if (child->Showing()) Visit(*child, world, visit);
}

}  // namespace

void ForEachShownMesh(std::span<const GameObject* const> roots,
                      const std::function<void(const MeshRenderer&, const Mat4& world)>& visit) {
  for (const GameObject* root : roots) {
    if (!root || !root->Showing() || root->Destroying()) continue;
    const Transform* parent = root->GetTransform().Parent();
    Visit(*root, parent ? parent->LocalToWorldMatrix() : Mat4(1.0f), visit);
  }
}

PictureView FrameObjects(std::span<const GameObject* const> roots, PictureView view, float aspect,
                         float margin) {
  const Vec3 right = view.rotation * Vec3Right(), up = view.rotation * Vec3Up(),
             forward = view.rotation * Vec3Forward();
  const float room = 1.0f - std::clamp(margin, 0.0f, 0.9f);
  const float tanV = std::tan(glm::radians(std::clamp(view.fieldOfView, 1.0f, 179.0f)) * 0.5f) * room;
  const float tanH = tanV * (std::isfinite(aspect) && aspect > 1e-4f ? aspect : 1.0f);
  std::vector<Vec3> points;  // in the view's axes
  ForEachShownMesh(roots, [&](const MeshRenderer& renderer, const Mat4& world) {
    for (const Vec3& local : renderer.mesh->positions) {
      const Vec3 p = Vec3(world * Vec4(local, 1.0f));
      points.emplace_back(glm::dot(p, right), glm::dot(p, up), glm::dot(p, forward));
    }
  });
  if (points.empty()) return view;

  // A point (x, y, z) is inside the picture of a camera at (a, b, -d) when
  // |x - a| <= tanH (z + d) and |y - b| <= tanV (z + d). The largest x - tanH z and -x - tanH z
  // bound a + tanH d and tanH d - a from below; the smallest d meeting both (and the same
  // upwards) is the distance that fits.
  float right1 = -1e30f, right2 = -1e30f, up1 = -1e30f, up2 = -1e30f;
  float nearZ = 1e30f, farZ = -1e30f;
  for (const Vec3& p : points) {
    right1 = std::max(right1, p.x - tanH * p.z);
    right2 = std::max(right2, -p.x - tanH * p.z);
    up1 = std::max(up1, p.y - tanV * p.z);
    up2 = std::max(up2, -p.y - tanV * p.z);
    nearZ = std::min(nearZ, p.z);
    farZ = std::max(farZ, p.z);
  }
  const float distance = std::max((right1 + right2) / (2 * tanH), (up1 + up2) / (2 * tanV));
  // At that distance the shift that centres what is seen: the one axis that fits exactly is
  // centred already, the other is found by halving (the extremes sit at different depths).
  const auto centre = [&](float Vec3::*axis) {
    float lo = 1e30f, hi = -1e30f;
    for (const Vec3& p : points) {
      lo = std::min(lo, p.*axis);
      hi = std::max(hi, p.*axis);
    }
    const float span = hi - lo + 1;
    lo -= span;
    hi += span;
    for (int step = 0; step < 40; ++step) {
      const float mid = (lo + hi) / 2;
      float most = -1e30f, least = 1e30f;
      for (const Vec3& p : points) {
        const float s = (p.*axis - mid) / std::max(p.z + distance, 1e-6f);
        most = std::max(most, s);
        least = std::min(least, s);
      }
      (most + least > 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
  };
  view.position = right * centre(&Vec3::x) + up * centre(&Vec3::y) - forward * distance;
  // Depth precision follows the ratio of the planes: keep them close round what is drawn.
  const float depth = std::max(farZ - nearZ, 1e-3f);
  view.nearPlane = std::max(nearZ + distance - depth * 0.1f, (farZ + distance) * 1e-3f);
  view.farPlane = farZ + distance + depth * 0.1f;
  return view;
}

}  // namespace engine
