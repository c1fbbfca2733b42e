// Drawing tests for the 3D renderer: a small offscreen picture, a scene, and pixel reads.
// Skips when no OpenGL context can be made.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/gl/gl_util.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "tests/engine/desktop/gl_test_context.h"

namespace engine::testing {

class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 96, kHeight = 64;

  void SetUp() override {
    if (!context_.Ok()) GTEST_SKIP() << "no OpenGL context: " << context_.Error();
    ASSERT_TRUE(renderer.Init());
    GameObject& eye = scene.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    camera = &eye.AddComponent<Camera>();
    camera->clearColor = Rgb(0, 0, 0.2f);
  }

  // Draws and reads the picture back (rows top to bottom).
  void Draw() {
    renderer.Draw(scene, *camera, kWidth, kHeight);
    pixels_ = gl::ReadPixels(kWidth, kHeight);
  }
  // One game frame, then a draw.
  void Frame() {
    scene.RunFrame(1.0f / 60);
    Draw();
  }

  // A pixel of the last picture, counted from the top left.
  Color Pixel(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(pixels_.data()) +
                    (std::size_t(y) * kWidth + std::size_t(x)) * 4;
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
  }
  // The pixel where the camera shows a world point.
  Color PixelAt(Vec3 world) const {
    const Vec3 s = camera->WorldToScreenPoint(world, Vec2(kWidth, kHeight));
    return Pixel(int(s.x), kHeight - 1 - int(s.y));  // screen counts from the bottom
  }
  Color Centre() const { return Pixel(kWidth / 2, kHeight / 2); }
  static bool Near(Color a, Color b, float tolerance = 0.02f) {
    return glm::all(glm::lessThanEqual(glm::abs(Vec3(a) - Vec3(b)), Vec3(tolerance)));
  }

  static std::shared_ptr<const Material> Unlit(Color color) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->unlit = true;
    return m;
  }
  GameObject& AddBox(Vec3 position, std::shared_ptr<const Material> material, Vec3 size = Vec3(1.0f)) {
    GameObject& o = scene.CreateObject("Box");
    o.GetTransform().SetPosition(position);
    o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Box(size)), std::move(material));
    return o;
  }

 private:
  GlTestContext context_{kWidth, kHeight};  // first in, last out: GL objects go before it

 protected:
  Renderer renderer;
  Scene scene;
  Camera* camera = nullptr;

 private:
  std::string pixels_;
};

}  // namespace engine::testing
