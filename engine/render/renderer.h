// Renderer: draws a scene through a camera with OpenGL 3.3 core. One directional light,
// ambient light and distance fog; vertex colour x material colour x texture; frustum and
// per-layer distance culling; copies of one mesh with one material in a single instanced call;
// particles as camera-facing billboards. It calls the visibility reactions at the end of Draw.
//
// The engine's left-handed frame is turned into GL's clip space here and nowhere else.
// Init, Draw and the destructor need the same GL context current. Draw leaves depth testing,
// face culling and blending off, so a UI pass can follow without resetting them.
#pragma once

#include <memory>
#include <span>

#include "engine/render/render_stats.h"

namespace engine {

class Camera;
class GameObject;
class Scene;
struct PictureView;

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the shaders and buffers; false (logged) when the driver refuses them.
  bool Init();
  bool Ready() const;

  // Draws into the framebuffer that is bound, a picture of width x height pixels. Also records
  // the picture's aspect on the camera, so its viewport conversions match what is shown.
  void Draw(const Scene& scene, const Camera& camera, int width, int height);

  // Draws only the meshes under `roots` (as ForEachShownMesh finds them) through `view`, lit by
  // its light and ambient with no fog, over its background, into the framebuffer that is bound:
  // no culling, particles or visibility reactions, and Stats() keeps the last Draw's counts.
  // Over a transparent background the picture comes out with premultiplied colour: opaque
  // surfaces write alpha 1 and blended ones add their coverage.
  void DrawObjects(std::span<const GameObject* const> roots, const PictureView& view, int width,
                   int height);

  const RenderStats& Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
