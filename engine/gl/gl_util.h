// Small RAII wrappers and helpers shared by the 3D renderer and the UI renderer.
// All of them need a current OpenGL 3.3 core context.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/gl/gl.h"

namespace engine::gl {

// Compiles and links a program; on failure logs the driver's message with `name` and returns 0.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

// Owns one GL object name and deletes it with the matching call.
template <void (*Delete)(GLuint)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(GLuint id) : id_(id) {}
  Handle(Handle&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      Reset();
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  GLuint Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) Delete(id_);
    id_ = 0;
  }

 private:
  GLuint id_ = 0;
};

void DeleteProgram(GLuint id);
void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);

using Program = Handle<DeleteProgram>;
using Buffer = Handle<DeleteBuffer>;
using VertexArray = Handle<DeleteVertexArray>;
using TextureId = Handle<DeleteTexture>;
using Framebuffer = Handle<DeleteFramebuffer>;
using Renderbuffer = Handle<DeleteRenderbuffer>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
TextureId MakeTexture();

// Uploads RGBA8 pixels (rows top to bottom) to a new texture with linear filtering.
TextureId UploadTexture(int width, int height, const std::uint8_t* rgba, bool repeat = false);

// Reads the current framebuffer as RGBA8, rows top to bottom.
std::string ReadPixels(int width, int height);

// Logs any pending GL error with a tag; returns true when there was one.
bool CheckError(const char* where);

}  // namespace engine::gl
