/*
 * Wraps the raw GL calls for shaders, object names, textures, pixel reads and errors. Programs
 * come back as plain ids the caller must own, while buffers, vertex arrays and textures come back
 * in handles that delete them. Several helpers leave GL state changed, such as the bound texture
 * and the pixel alignment.
 */
#include "engine/gl/gl_util.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"

namespace engine::gl {
namespace {

GLuint Compile(const char* name, GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    log::Error(std::string("gl: ") + name + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
               " shader: " + info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
  GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages are compiled before this test, so one build logs the errors of both; whichever
  // succeeded is deleted here.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(program, sizeof info, nullptr, info);
    log::Error(std::string("gl: ") + name + " program: " + info);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void DeleteProgram(GLuint id) { glDeleteProgram(id); }
// The plural GL calls take a count and an array, so each wrapper passes one id by address to fit
// the signature Handle expects.
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }

Buffer MakeBuffer() {
  GLuint id = 0;
  glGenBuffers(1, &id);
  return Buffer(id);
}

VertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return VertexArray(id);
}

TextureId MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return TextureId(id);
}

TextureId UploadTexture(int width, int height, const std::uint8_t* rgba, bool repeat) {
  TextureId texture = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture.Id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL's default minifying filter needs mipmaps, and only level 0 is uploaded, so without this
  // line the texture would be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

std::string ReadPixels(int width, int height) {
  std::string pixels(std::size_t(width) * height * 4, '\0');
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads from whichever framebuffer is bound for reading, so the caller binds it first.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom to top; flip them.
  const std::size_t row = std::size_t(width) * 4;
  std::vector<char> tmp(row);
  // Swaps rows from the outside in. With height 5 it swaps 0 with 4 and 1 with 3, and the middle
  // row 2 stays put.
  for (int y = 0; y < height / 2; ++y) {
    char* a = pixels.data() + std::size_t(y) * row;
    char* b = pixels.data() + std::size_t(height - 1 - y) * row;
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  return pixels;
}

bool CheckError(const char* where) {
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return false;
  char buf[64];
  std::snprintf(buf, sizeof buf, "0x%04x", error);
  log::Error(std::string("gl: error ") + buf + " at " + where);
  // GL can hold several error flags at once. Only the first is logged; the rest are drained so
  // that a later check does not blame them on its own tag.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

}  // namespace engine::gl
