// Camera: a perspective view of the scene. Besides what the renderer needs (field of view,
// clip planes, per-layer cull distances, clear colour) it converts between the world, the
// viewport and the screen:
//
//   viewport: (0, 0) bottom left to (1, 1) top right of the picture; z is the distance in
//             front of the camera in metres (negative behind it).
//   screen:   pixels of a picture of the given size, (0, 0) bottom left, y up: viewport
//             times size. (The UI layout counts from the top left instead.)
//
// Viewport conversions use Aspect(), which the renderer records each time it draws this
// camera; screen conversions use the size passed in.
#pragma once

#include <array>

#include "engine/core/math.h"
#include "engine/graphics/bounds.h"
#include "engine/graphics/color.h"
#include "engine/scene/component.h"

namespace engine {

class Scene;

class Camera final : public Component {
  ENGINE_COMPONENT(Camera)
  static constexpr int kLayers = 32;

  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;
  // Objects on layer n further than layerCullDistances[n] are not drawn; 0 means the far plane.
  std::array<float, kLayers> layerCullDistances{};
  Color clearColor = Hex(0x9cc3e4);

  // The first showing, enabled camera tagged "MainCamera", else the first showing, enabled
  // camera (hierarchy order); null when there is none.
  static Camera* Main(const Scene& scene);

  // Width / height of the picture.
  float Aspect() const { return aspect_; }
  void SetAspect(float aspect);

  // The distance at which objects of `layer` are culled: the layer's distance when it is set
  // and nearer than the far plane, the far plane otherwise (also for bad values).
  float CullDistance(int layer) const;
  Frustum ViewFrustum() const;
  // World to camera space in the engine frame: x right, y up, z forward from the camera.
  Mat4 WorldToCameraMatrix() const;

  Vec3 WorldToViewportPoint(Vec3 world) const;
  // viewport.z is the distance in front of the camera: nearClipPlane gives the point on the
  // near clip plane.
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  // From the near clip plane out through the viewport point.
  Ray ViewportPointToRay(Vec2 viewport) const;

  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  Vec3 ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const;
  Ray ScreenPointToRay(Vec2 screen, Vec2 screenSize) const;

 private:
  friend class Renderer;
  Vec3 ToViewport(Vec3 world, float aspect) const;
  Vec3 FromViewport(Vec3 viewport, float aspect) const;
  Ray RayThrough(Vec2 viewport, float aspect) const;

  // Recorded by the renderer while it draws through a const camera: a cache of the picture's
  // shape, not part of the camera's settings.
  mutable float aspect_ = 16.0f / 9.0f;
};

}  // namespace engine
