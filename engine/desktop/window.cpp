#include "engine/desktop/window.h"

#include <SDL.h>
// After SDL: its X11 types are what GLX's current-drawable queries need, nothing more.
#include <epoxy/glx.h>

#include <string_view>

#include "engine/core/log.h"
#include "engine/gl/gl.h"

namespace engine {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// The size of the X window GL draws into, as the X server has it. SDL answers the size it asked
// for, which a display without a window manager never grants: fullscreen there leaves the window
// as it was while SDL reports the whole screen. False where GL does not draw through GLX.
bool GlxDrawableSize(int* w, int* h) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "x11") return false;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable) return false;
  unsigned width = 0, height = 0;
  glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
  glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
  if (width == 0 || height == 0) return false;
  *w = int(width);
  *h = int(height);
  return true;
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Window> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (SDL_InitSubSystem(kSubsystems) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
  // Game controllers are a nice-to-have: without them the keyboard and mouse still work.
  const bool controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!controllers) log::Info(std::string("window: no game controller support: ") + SDL_GetError());

  std::unique_ptr<Window> w(new Window());
  w->controllers_ = controllers;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w->window_) return fail(std::string("cannot create the window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_)) != 0)
    return fail(std::string("cannot use the OpenGL context: ") + SDL_GetError());
  if (epoxy_gl_version() < 33) return fail("the OpenGL driver offers less than version 3.3");

  if (options.vsync) {
    w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_) log::Info(std::string("window: vsync unavailable: ") + SDL_GetError());
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  SDL_SetWindowMinimumSize(w->window_, 320, 180);
  log::Info(std::string("window: OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return w;
}

Window::~Window() {
  if (keepAwake_) SDL_EnableScreenSaver();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(kSubsystems);
}

Vec2 Window::Size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 Window::DrawableSize() const {
  int w = 0, h = 0;
  if (!GlxDrawableSize(&w, &h)) SDL_GL_GetDrawableSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 Window::PixelScale() const {
  // Both of SDL's own sizes: mouse events come in SDL's window units whatever the server did.
  const Vec2 size = Size();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  const Vec2 pixels{float(w), float(h)};
  if (size.x <= 0 || size.y <= 0 || pixels.x <= 0 || pixels.y <= 0) return {1, 1};
  return pixels / size;
}

bool Window::Fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SetFullscreen(bool fullscreen) {
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    log::Error(std::string("window: cannot change fullscreen: ") + SDL_GetError());
}

bool Window::SetPointerCaptured(bool captured) {
  if (SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE) == 0) return true;
  log::Info(std::string("window: cannot ") + (captured ? "capture" : "free") +
            " the pointer: " + SDL_GetError());
  return false;
}

bool Window::PointerCaptured() const { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

void Window::SetKeepAwake(bool keepAwake) {
  if (keepAwake == keepAwake_) return;
  keepAwake_ = keepAwake;
  if (keepAwake)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

std::uint32_t Window::Id() const { return SDL_GetWindowID(window_); }

}  // namespace engine
