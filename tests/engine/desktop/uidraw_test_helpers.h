// Small helpers for the UI drawing tests: an offscreen context with a UI renderer, a scene with a
// canvas, and questions about the pixels that were drawn.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/gl/gl_util.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "engine/uidraw/ui_renderer.h"
#include "gl_test_context.h"

namespace engine::testing {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// RGBA8 pixels read back from the framebuffer, rows top to bottom.
class Picture {
 public:
  Picture() = default;
  Picture(std::string pixels, int width, int height)
      : pixels_(std::move(pixels)), width_(width), height_(height) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba At(int x, int y) const {
    const std::size_t i = (std::size_t(y) * width_ + x) * 4;
    auto c = [&](std::size_t k) { return int(static_cast<unsigned char>(pixels_[i + k])); };
    return {c(0), c(1), c(2), c(3)};
  }
  Rgba At(Vec2 p) const { return At(int(p.x), int(p.y)); }
  // Pixels of the rectangle (clipped to the picture) for which `test` holds.
  template <class Test>
  int Count(const ui::ScreenRect& r, Test test) const {
    int n = 0;
    const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
    const int x1 = std::min(width_, int(r.x + r.width)),
              y1 = std::min(height_, int(r.y + r.height));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  int CountNear(const ui::ScreenRect& r, Rgba colour, int tolerance = 24) const {
    return Count(r, [&](Rgba p) { return Near(p, colour, tolerance); });
  }
  int CountOther(const ui::ScreenRect& r, Rgba colour, int tolerance = 8) const {
    return Count(r, [&](Rgba p) { return !Near(p, colour, tolerance); });
  }
  static bool Near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }

 private:
  std::string pixels_;
  int width_ = 0, height_ = 0;
};

inline Rgba ToRgba(ui::Color c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
          int(std::lround(c.a * 255))};
}

inline constexpr ui::Color kClear{0.2f, 0.4f, 0.6f, 1};

// A GL context of a given size with a UI renderer on it. Check Ok() and skip when false.
class UiDrawContext {
 public:
  UiDrawContext(int width, int height) : gl_(width, height), width_(width), height_(height) {
    if (!gl_.Ok()) return;
    renderer_ = std::make_unique<ui::UiRenderer>();
    initialised_ = renderer_->Init(std::filesystem::path(CITYDRIVE_SOURCE_DIR) / "data" / "fonts");
  }
  ~UiDrawContext() { renderer_.reset(); }  // GL objects go while the context is current

  bool Ok() const { return gl_.Ok(); }
  const char* Error() const { return gl_.Error(); }
  bool Initialised() const { return initialised_; }
  Vec2 Size() const { return {float(width_), float(height_)}; }
  ui::UiRenderer& Renderer() { return *renderer_; }

  void Clear() {
    glClearColor(kClear.r, kClear.g, kClear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  Picture Read() { return Picture(gl::ReadPixels(width_, height_), width_, height_); }
  Picture Draw(const Scene& scene, Vec2 pointer = {-1, -1}, bool pointerDown = false) {
    Clear();
    renderer_->Draw(scene, Size(), pointer, pointerDown);
    return Read();
  }

 private:
  GlTestContext gl_;
  int width_, height_;
  std::unique_ptr<ui::UiRenderer> renderer_;
  bool initialised_ = false;
};

#define UIDRAW_REQUIRE_CONTEXT(context)                                           \
  do {                                                                            \
    if (!(context).Ok()) GTEST_SKIP() << "no OpenGL context: " << (context).Error(); \
    ASSERT_TRUE((context).Initialised());                                         \
  } while (0)

// A canvas (1280 x 720 reference) and helpers to put widgets on it.
class CanvasScene {
 public:
  CanvasScene() {
    canvas = &scene.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
  }
  GameObject& Node(const std::string& name, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent ? parent : canvas);
    auto& r = o.AddComponent<ui::UiRect>();
    r.anchoredPosition = centre;  // from the parent's centre, y up
    r.size = size;
    return o;
  }
  ui::ScreenRect Rect(const GameObject& o, Vec2 screen) const {
    ui::ScreenRect r;
    EXPECT_TRUE(ui::RectOf(o, screen, &r)) << o.Name();
    return r;
  }

  Scene scene;
  GameObject* canvas = nullptr;
};

}  // namespace engine::testing
