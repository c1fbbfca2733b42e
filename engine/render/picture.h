// PictureTarget: pictures of a few objects, drawn apart from the frame into a multisampled
// framebuffer of its own and read back as textures, e.g. to show a 3D model on a UI card.
// Where nothing is drawn a picture keeps the view's background, transparent by default.
#pragma once

#include <span>
#include <string>

#include "engine/core/texture.h"
#include "engine/gl/gl_util.h"

namespace engine {

class GameObject;
class Renderer;
struct PictureView;

class PictureTarget {
 public:
  // Pictures of width x height pixels with this many coverage samples a pixel (smooth edges),
  // lowered to what the driver offers. Needs a current GL context; Ok() is false (logged) when
  // the size is not positive or the driver refuses the framebuffers.
  PictureTarget(int width, int height, int samples = 4);
  bool Ok() const { return ok_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }

  // Draws the meshes under `roots` through `view` (Renderer::DrawObjects) and reads the
  // picture back: straight (not premultiplied) colour, rows top to bottom, named `name`.
  // 0 x 0 when the target is not Ok() or the renderer not ready. The framebuffer binding and
  // viewport are left as they were.
  Texture Render(Renderer& renderer, std::span<const GameObject* const> roots,
                 const PictureView& view, std::string name = {}) const;

 private:
  int width_, height_, samples_ = 1;
  bool ok_ = false;
  gl::Renderbuffer colour_, depth_, resolvedColour_;
  gl::Framebuffer drawn_, resolved_;  // resolved_: only when multisampled
};

}  // namespace engine
