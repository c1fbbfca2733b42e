/*
 * Draws into renderbuffers instead of a window and turns the result into a PNG. The constructor
 * builds the framebuffer and records whether the driver accepts it; a caller then binds it, draws,
 * reads the pixels back and hands them to SavePng. Binding and unbinding change global GL state,
 * and unbinding goes to framebuffer 0, not to whatever was bound before.
 */
#include "engine/desktop/offscreen_target.h"

#include <stb_image_write.h>

#include "engine/core/log.h"

namespace engine {
namespace {

gl::Renderbuffer MakeStorage(GLenum format, int width, int height) {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  glBindRenderbuffer(GL_RENDERBUFFER, id);
  glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return gl::Renderbuffer(id);
}

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) {
    log::Error("offscreen: a picture needs a positive size");
    return;
  }
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  framebuffer_ = gl::Framebuffer(id);
  colour_ = MakeStorage(GL_RGBA8, width, height);
  depth_ = MakeStorage(GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_.Id());
  // One packed renderbuffer serves both depth and stencil, matching its GL_DEPTH24_STENCIL8
  // storage.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_.Id());
  ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok_) log::Error("offscreen: the driver refused a " + std::to_string(width) + "x" +
                       std::to_string(height) + " framebuffer");
  gl::CheckError("offscreen target");
}

void OffscreenTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  glViewport(0, 0, width_, height_);
}

void OffscreenTarget::Unbind() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

std::string OffscreenTarget::ReadPixels() const {
  // Only the read binding moves, so drawing keeps its current target.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Id());
  std::string pixels = gl::ReadPixels(width_, height_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return pixels;
}

bool SavePng(const std::filesystem::path& file, int width, int height, const std::string& rgba) {
  // Widening before the multiply keeps a large picture from overflowing int; 2x2 needs exactly 16
  // bytes.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    log::Error("screenshot: the picture does not match its size");
    return false;
  }
  // A screenshot is opaque whatever alpha the drawing left behind: keep the colour only.
  std::string rgb(std::size_t(width) * std::size_t(height) * 3, '\0');
  // Four bytes in, three out: pixel 1 is read from bytes 4 to 6 and written to 3 to 5, skipping
  // its alpha at 7.
  for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
    rgb[o] = rgba[i];
    rgb[o + 1] = rgba[i + 1];
    rgb[o + 2] = rgba[i + 2];
  }
  if (!stbi_write_png(file.c_str(), width, height, 3, rgb.data(), width * 3)) {
    log::Error("screenshot: cannot write " + file.string());
    return false;
  }
  return true;
}

}  // namespace engine
