// OffscreenTarget: a framebuffer of its own (colour and depth) to draw a frame into and read it
// back. Screenshots draw here rather than into the window, so the picture is the same whether
// the window is hidden, covered, on Xvfb or on SDL's offscreen driver.
#pragma once

#include <filesystem>
#include <string>

#include "engine/gl/gl_util.h"

namespace engine {

class OffscreenTarget {
 public:
  // Needs a current GL context; Ok() is false (logged) when the driver refuses the framebuffer.
  OffscreenTarget(int width, int height);
  bool Ok() const { return ok_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes it the target of drawing, with the viewport over all of it.
  void Bind() const;
  // Back to the window's own framebuffer.
  static void Unbind();
  // RGBA8, rows top to bottom.
  std::string ReadPixels() const;

 private:
  int width_, height_;
  bool ok_ = false;
  gl::Framebuffer framebuffer_;
  gl::Renderbuffer colour_, depth_;
};

// Writes RGBA8 pixels (rows top to bottom) as an RGB PNG; false, logged, when the file cannot be
// written or the picture does not match its size.
bool SavePng(const std::filesystem::path& file, int width, int height, const std::string& rgba);

}  // namespace engine
