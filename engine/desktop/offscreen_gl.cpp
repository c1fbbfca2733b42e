/*
 * Builds a hidden window and a GL context on it in the constructor, each step running only if the
 * one before worked, and tears them down in reverse order.
 */
#include "engine/desktop/offscreen_gl.h"

#include <SDL.h>

#include <cstdlib>

namespace engine {

OffscreenGl::OffscreenGl(int width, int height) {
  // The last 0 leaves a driver already chosen in the environment alone; SDL reads the variable
  // when video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window_) context_ = SDL_GL_CreateContext(window_);
  if (context_) SDL_GL_MakeCurrent(window_, context_);
}

OffscreenGl::~OffscreenGl() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* OffscreenGl::Error() const { return Ok() ? "" : SDL_GetError(); }

}  // namespace engine
