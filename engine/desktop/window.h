// Window: the SDL window with its OpenGL 3.3 core context (loaded through libepoxy). Resizable,
// with a fullscreen toggle (desktop resolution, so switching is instant and safe); vsync is on
// unless asked otherwise, and a driver that refuses it (Xvfb does) is only noted in the log.
//
// The window owns SDL's video and game-controller subsystems for its lifetime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"

struct SDL_Window;

namespace engine {

struct WindowOptions {
  std::string title;  // the program names its window
  int width = 1280;  // window units
  int height = 720;
  bool vsync = true;
  // Never shown: for drawing offscreen (screenshots) with or without a display.
  bool hidden = false;
};

class Window {
 public:
  // Null, with the reason in *error, when SDL or the context cannot be set up.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Size in window units (what mouse events use) and in drawable pixels (what GL draws, as the
  // display has it: fullscreen that a bare X server did not grant keeps the old size).
  Vec2 Size() const;
  Vec2 DrawableSize() const;
  // Drawable pixels per window unit: 1 except on high-density displays.
  Vec2 PixelScale() const;

  bool Fullscreen() const;
  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

  // Relative mouse mode: the window holds the pointer, hidden, and reports only its moves.
  // False, logged, when the display refuses it.
  bool SetPointerCaptured(bool captured);
  bool PointerCaptured() const;

  // The game asked to keep the display awake (the screensaver stays off while it plays).
  void SetKeepAwake(bool keepAwake);

  void Swap();
  std::uint32_t Id() const;
  SDL_Window* Handle() const { return window_; }
  bool VsyncOn() const { return vsync_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool vsync_ = false;
  bool keepAwake_ = false;
  bool controllers_ = false;
};

}  // namespace engine
