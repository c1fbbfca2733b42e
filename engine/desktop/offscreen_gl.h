// An OpenGL 3.3 core context with no window on screen, on SDL's offscreen video driver (EGL with
// Mesa's software renderer when there is no GPU), so no display is needed. For tests and
// benchmarks that draw; check Ok() and skip when the machine cannot make one.
#pragma once

struct SDL_Window;

namespace engine {

class OffscreenGl {
 public:
  OffscreenGl(int width, int height);
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  bool Ok() const { return context_ != nullptr; }
  // Why Ok() is false (SDL's last error), empty otherwise.
  const char* Error() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace engine
