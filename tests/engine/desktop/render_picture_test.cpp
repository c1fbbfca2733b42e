// Pictures of a few objects (engine/render/picture.h): what is given is drawn, nothing else;
// the background stays transparent, edges are smooth and keep their colour, blended surfaces
// cover as much as their alpha says, and the frame being drawn is left as it was.
#include "engine/render/picture.h"

#include <vector>

#include "engine/graphics/picture_view.h"
#include "tests/engine/desktop/render_fixture.h"

namespace engine::testing {
namespace {

constexpr int kPictureWidth = 80, kPictureHeight = 50;

class PictureTest : public RenderTest {
 protected:
  // The picture of the roots from three-quarters above, framed on them.
  Texture Take(const std::vector<const GameObject*>& roots, int samples = 4) {
    PictureView view;
    view.rotation = QuatFromEuler({20, 220, 0});
    view = FrameObjects(roots, view, float(kPictureWidth) / kPictureHeight, 0.1f);
    const PictureTarget target(kPictureWidth, kPictureHeight, samples);
    EXPECT_TRUE(target.Ok());
    return target.Render(renderer, roots, view, "test");
  }
  static Color At(const Texture& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(std::size_t(y) * std::size_t(t.width) + std::size_t(x)) * 4];
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
  }
};

TEST_F(PictureTest, ABoxOnAClearBackgroundWithSmoothEdgesOfItsOwnColour) {
  GameObject& box = AddBox(Vec3(3, 0, 8), Unlit(Rgb(1, 0.5f, 0)), Vec3(2, 1, 3));
  const Texture picture = Take({&box});
  ASSERT_EQ(picture.width, kPictureWidth);
  ASSERT_EQ(picture.height, kPictureHeight);
  EXPECT_EQ(picture.name, "test");
  EXPECT_TRUE(Near(At(picture, kPictureWidth / 2, kPictureHeight / 2), Rgb(1, 0.5f, 0)));
  EXPECT_EQ(At(picture, kPictureWidth / 2, kPictureHeight / 2).a, 1);
  for (auto [x, y] : {std::pair{0, 0}, {kPictureWidth - 1, 0}, {0, kPictureHeight - 1},
                      {kPictureWidth - 1, kPictureHeight - 1}})
    EXPECT_EQ(At(picture, x, y).a, 0) << "corner " << x << ", " << y;
  int edges = 0;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const Color c = At(picture, x, y);
      if (c.a <= 0.1f || c.a >= 0.9f) continue;
      ++edges;
      // Straight colour: a half-covered pixel is as orange as the box, not darker.
      EXPECT_TRUE(Near(c, Rgb(1, 0.5f, 0), 0.08f)) << x << ", " << y;
    }
  EXPECT_GT(edges, 10) << "the edges are anti-aliased";

  const Texture aliased = Take({&box}, 1);
  for (std::size_t i = 3; i < aliased.rgba.size(); i += 4)
    ASSERT_TRUE(aliased.rgba[i] == 0 || aliased.rgba[i] == 255) << "one sample a pixel: covered or not";
}

TEST_F(PictureTest, OnlyTheShownMeshesUnderTheRootsAreDrawn) {
  GameObject& box = AddBox(Vec3(0, 0, 8), Unlit(Rgb(1, 0, 0)));
  // In the scene, right in the view, but not asked for.
  AddBox(Vec3(0, 0, 8), Unlit(Rgb(0, 1, 0)), Vec3(1.5f, 0.5f, 1.5f));
  // Under the root but hidden.
  GameObject& hidden = AddBox(Vec3(0, 0.6f, 8), Unlit(Rgb(0, 0, 1)), Vec3(0.5f));
  hidden.GetTransform().SetParent(&box.GetTransform());
  hidden.SetActive(false);
  const Texture picture = Take({&box});
  int red = 0;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const Color c = At(picture, x, y);
      if (c.a == 0) continue;
      EXPECT_LT(c.g + c.b, 0.05f) << "only the red box, at " << x << ", " << y;
      red += c.a == 1;
    }
  EXPECT_GT(red, kPictureWidth * kPictureHeight / 8);
}

TEST_F(PictureTest, ABlendedSurfaceCoversAsMuchAsItsAlpha) {
  auto glass = std::make_shared<Material>();
  glass->color = Color(0, 0, 0, 0.5f);
  glass->unlit = true;
  glass->blend = BlendMode::Alpha;
  GameObject& pane = AddBox(Vec3(0, 0, 8), glass, Vec3(2, 2, 2));
  const Color middle = [&] {
    const Texture picture = Take({&pane});
    return At(picture, kPictureWidth / 2, kPictureHeight / 2);
  }();
  // Its front face over the clear background: half covered, not a quarter.
  EXPECT_NEAR(middle.a, 0.5f, 0.02f);
}

TEST_F(PictureTest, TheFrameBeingDrawnIsLeftAsItWas) {
  GameObject& box = AddBox(Vec3(0, 0, 8), Unlit(Rgb(1, 0, 0)));
  Draw();  // the scene's own picture in the test framebuffer
  const Color before = Centre();
  glViewport(3, 4, 20, 10);
  GLint framebuffer = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  Take({&box});
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 10);
  GLint after = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
  EXPECT_EQ(after, framebuffer);
  const auto renderStats = renderer.Stats();
  EXPECT_EQ(renderStats.objects, 1) << "the frame's statistics stay";
  Draw();
  EXPECT_TRUE(Near(Centre(), before));
}

}  // namespace
}  // namespace engine::testing
