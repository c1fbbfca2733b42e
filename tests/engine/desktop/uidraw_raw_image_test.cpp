// A raw image whose texture changes in place (the minimap's picture): the renderer uploads it
// again when its version goes up, and keeps what it uploaded while the version stays.
#include <memory>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "uidraw_test_helpers.h"

namespace engine::testing {
namespace {

class UiDrawRawImage : public ::testing::Test, protected CanvasScene {
 protected:
  UiDrawRawImage() : context(320, 240) {}
  Rgba Middle() {
    const ui::ScreenRect r = Rect(*object, context.Size());
    return context.Draw(scene).At(Vec2(r.x + r.width / 2, r.y + r.height / 2));
  }
  void Paint(Texture& texture, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::size_t i = 0; i < texture.rgba.size(); i += 4) {
      texture.rgba[i] = r, texture.rgba[i + 1] = g, texture.rgba[i + 2] = b;
      texture.rgba[i + 3] = 255;
    }
  }

  UiDrawContext context;
  GameObject* object = nullptr;
};

TEST_F(UiDrawRawImage, PixelsChangedInPlaceShowOnceTheVersionGoesUp) {
  UIDRAW_REQUIRE_CONTEXT(context);
  object = &Node("Map", {0, 0}, {100, 100});
  auto& raw = object->AddComponent<ui::RawImage>();
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 4;
  texture->rgba.resize(4 * 4 * 4);
  Paint(*texture, 255, 0, 0);
  raw.texture = texture;
  EXPECT_TRUE(Picture::Near(Middle(), {255, 0, 0, 255}, 6));

  Paint(*texture, 0, 255, 0);
  EXPECT_TRUE(Picture::Near(Middle(), {255, 0, 0, 255}, 6)) << "same version: not uploaded";
  ++texture->version;
  EXPECT_TRUE(Picture::Near(Middle(), {0, 255, 0, 255}, 6));

  // A new size in place is uploaded whole.
  texture->width = texture->height = 8;
  texture->rgba.resize(8 * 8 * 4);
  Paint(*texture, 0, 0, 255);
  ++texture->version;
  EXPECT_TRUE(Picture::Near(Middle(), {0, 0, 255, 255}, 6));
}

}  // namespace
}  // namespace engine::testing
