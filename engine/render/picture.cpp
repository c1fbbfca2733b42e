/*
 * Renders objects into an offscreen framebuffer and returns the pixels as a CPU texture with
 * straight alpha. The constructor allocates the storage once, with a second single-sample
 * framebuffer when multisampling, and Render can then be called repeatedly at that size. Each
 * picture is drawn, resolved if needed, read back and unpremultiplied, in that order. The caller's
 * framebuffer bindings are restored by both steps, and the viewport by Render.
 */
#include "engine/render/picture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

gl::Renderbuffer Storage(GLenum format, int samples, int width, int height) {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  glBindRenderbuffer(GL_RENDERBUFFER, id);
  if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  else glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return gl::Renderbuffer(id);
}

// A framebuffer with a colour and, when given, a depth attachment; empty when incomplete.
gl::Framebuffer MakeFramebuffer(const gl::Renderbuffer& colour, const gl::Renderbuffer* depth) {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  gl::Framebuffer framebuffer(id);
  glBindFramebuffer(GL_FRAMEBUFFER, id);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.Id());
  if (depth)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depth->Id());
  // The new framebuffer stays bound on return, so the caller has to restore its own binding.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) framebuffer.Reset();
  return framebuffer;
}

// The framebuffers and viewport in use when a picture is asked for, put back afterwards.
class KeptTarget {
 public:
  // Draw and read bindings are saved separately because the caller's may differ, and the resolve
  // in Render points them at different framebuffers.
  KeptTarget() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }
  ~KeptTarget() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }
  // A copy would restore the state a second time, possibly after others had changed it.
  KeptTarget(const KeptTarget&) = delete;
  KeptTarget& operator=(const KeptTarget&) = delete;

 private:
  GLint draw_ = 0, read_ = 0;
  GLint viewport_[4] = {0, 0, 1, 1};
};

// The drawn picture holds premultiplied colour (see Renderer::DrawObjects), which is what
// resolving the samples averages right; the texture gets straight colour. Only the edges are
// partly covered: fully clear and fully covered pixels are the same either way.
void Unpremultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    // Skipping zero also avoids a division by zero below.
    if (alpha == 0 || alpha == 255) continue;
    // Adding alpha / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The min
    // catches colour above its alpha, such as 130 at 128, which would give 259 and wrap in a byte.
    for (std::size_t c = 0; c < 3; ++c)
      rgba[i + c] = std::uint8_t(std::min(255u, (rgba[i + c] * 255u + alpha / 2) / alpha));
  }
}

}  // namespace

PictureTarget::PictureTarget(int width, int height, int samples) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) {
    log::Error("render: a picture needs a positive size");
    return;
  }
  GLint most = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // A request for 8 samples where the driver allows 4 becomes 4, and 0 becomes 1. The inner max
  // keeps the upper bound from falling below the lower, which std::clamp does not allow.
  samples_ = std::clamp(samples, 1, std::max(int(most), 1));
  GLint kept = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &kept);
  colour_ = Storage(GL_RGBA8, samples_, width, height);
  depth_ = Storage(GL_DEPTH24_STENCIL8, samples_, width, height);
  drawn_ = MakeFramebuffer(colour_, &depth_);
  // Samples are read through a plain framebuffer they are resolved into.
  if (drawn_ && samples_ > 1) {
    resolvedColour_ = Storage(GL_RGBA8, 1, width, height);
    resolved_ = MakeFramebuffer(resolvedColour_, nullptr);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(kept));
  // With one sample there is no resolve framebuffer, and Render reads drawn_ directly.
  ok_ = drawn_ && (samples_ == 1 || resolved_);
  if (!ok_)
    log::Error("render: the driver refused a " + std::to_string(width) + "x" +
               std::to_string(height) + " picture framebuffer with " + std::to_string(samples_) +
               " samples");
  gl::CheckError("picture target");
}

Texture PictureTarget::Render(Renderer& renderer, std::span<const GameObject* const> roots,
                              const PictureView& view, std::string name) const {
  Texture picture;
  picture.name = std::move(name);
  // On failure the caller gets a texture that has its name but no pixels from here.
  if (!ok_ || !renderer.Ready()) return picture;
  // Must be made before the bind below, or it would save the picture's own framebuffer; its
  // destructor restores the state on return.
  const KeptTarget kept;
  glBindFramebuffer(GL_FRAMEBUFFER, drawn_.Id());
  renderer.DrawObjects(roots, view, width_, height_);
  if (resolved_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn_.Id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.Id());
    // A multisample resolve needs source and destination rectangles of equal size. Only colour is
    // copied, as the target has no depth attachment.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Reading back uses the read framebuffer, and glReadPixels fails on a multisampled one, so it
    // must move to the resolved copy first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.Id());
  }
  const std::string pixels = gl::ReadPixels(width_, height_);
  picture.width = width_;
  picture.height = height_;
  picture.rgba.assign(pixels.begin(), pixels.end());
  Unpremultiply(picture.rgba);
  gl::CheckError("picture");
  return picture;
}

}  // namespace engine
