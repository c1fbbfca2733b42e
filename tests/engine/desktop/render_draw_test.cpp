/*
 * Checks the picture itself: placement, culling, lighting, fog, texture orientation and the
 * handling of bad assets. Each test builds a scene through the fixture, draws it offscreen and
 * compares single pixels with expected colours within the fixture's tolerance. World points are
 * turned into pixels by the camera, so a few tests also read fixed pixel positions, which do not
 * depend on that conversion.
 */
#include "engine/core/texture.h"
#include "engine/graphics/light.h"
#include "engine/graphics/render_settings.h"
#include "tests/engine/desktop/render_fixture.h"

namespace engine::testing {
namespace {

TEST_F(RenderTest, ABoxInFrontIsDrawnOverTheClearColour) {
  AddBox(Vec3(0, 0, 5), Unlit(Rgb(1, 0, 0)));
  Draw();
  EXPECT_TRUE(Near(Centre(), Rgb(1, 0, 0)));
  EXPECT_TRUE(Near(Pixel(0, 0), camera->clearColor));
  EXPECT_TRUE(Near(Pixel(kWidth - 1, kHeight - 1), camera->clearColor));
  EXPECT_EQ(renderer.Stats().objects, 1);
  EXPECT_EQ(renderer.Stats().drawCalls, 1);
  EXPECT_EQ(renderer.Stats().triangles, 12);
  EXPECT_FLOAT_EQ(camera->Aspect(), float(kWidth) / kHeight) << "recorded for conversions";
}

TEST_F(RenderTest, RightIsRightAndUpIsUp) {
  // The engine's left-handed frame must come out unmirrored: +X on the right, +Y on top.
  AddBox(Vec3(2, 0, 10), Unlit(Rgb(1, 0, 0)));
  AddBox(Vec3(0, 2, 10), Unlit(Rgb(0, 1, 0)));
  Draw();
  EXPECT_TRUE(Near(PixelAt(Vec3(2, 0, 10)), Rgb(1, 0, 0)));
  EXPECT_TRUE(Near(PixelAt(Vec3(0, 2, 10)), Rgb(0, 1, 0)));
  // Fixed pixels, here column 60 of 96 and below it row 21 of 64 from the top, catch a flip that
  // PixelAt would hide if the camera's conversion were flipped in the same way.
  EXPECT_TRUE(Near(Pixel(kWidth * 5 / 8, kHeight / 2), Rgb(1, 0, 0))) << "red on the right half";
  EXPECT_TRUE(Near(Pixel(kWidth / 2, kHeight / 3), Rgb(0, 1, 0))) << "green in the top half";
  EXPECT_TRUE(Near(PixelAt(Vec3(-2, 0, 10)), camera->clearColor)) << "nothing mirrored on the left";
}

TEST_F(RenderTest, NothingBehindTheCameraIsDrawn) {
  AddBox(Vec3(0, 0, -5), Unlit(Rgb(1, 0, 0)));
  Draw();
  EXPECT_TRUE(Near(Centre(), camera->clearColor));
  EXPECT_EQ(renderer.Stats().objects, 0);
  EXPECT_EQ(renderer.Stats().drawCalls, 0);
  // The box must be counted as culled rather than just fall outside the picture, so no draw call
  // is spent on it.
  EXPECT_EQ(renderer.Stats().culled, 1);
}

TEST_F(RenderTest, TheLightShinesOnTheFacesTurnedToIt) {
  RenderSettings& settings = scene.CreateObject("Settings").AddComponent<RenderSettings>();
  // Ambient 0.2 plus a white light at 0.8 gives exactly 1.0 on a face turned straight to the
  // light; once the light is turned away only the 0.2 is left.
  settings.ambientColor = Rgb(0.2f, 0.2f, 0.2f);
  GameObject& sun = scene.CreateObject("Sun");
  Light& light = sun.AddComponent<Light>();
  light.color = White();
  light.intensity = 0.8f;
  AddBox(Vec3(0, 0, 5), MakeMaterial(White()));
  Draw();  // the light shines along +Z, straight onto the face the camera sees
  EXPECT_TRUE(Near(Centre(), Rgb(1, 1, 1)));
  sun.GetTransform().SetEulerAngles(Vec3(0, 180, 0));  // now from behind the box
  Draw();
  EXPECT_TRUE(Near(Centre(), Rgb(0.2f, 0.2f, 0.2f))) << "ambient only";
}

TEST_F(RenderTest, AMirroredCopyStillShowsItsOutside) {
  // Without ambient light a face turned away from the light is black, which makes a wrongly culled
  // box easy to tell from a right one.
  scene.CreateObject("Settings").AddComponent<RenderSettings>().ambientColor = Rgb(0, 0, 0);
  scene.CreateObject("Sun").AddComponent<Light>().color = White();
  // Lit only on the faces turned to the camera: seeing the inside would show the dark far face.
  auto mesh = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(1.0f)));
  auto white = MakeMaterial(White());
  for (float x : {-1.0f, 1.0f}) {
    GameObject& o = scene.CreateObject("Box");
    o.GetTransform().SetPosition(Vec3(x, 0, 6));
    // A scale of -1 on one axis reverses the winding of the triangles on screen, so culling must
    // be reversed for this copy or its outside would vanish.
    o.GetTransform().SetLocalScale(Vec3(x, 1, 1));  // the left one is mirrored
    o.AddComponent<MeshRenderer>(mesh, white);
  }
  Draw();
  EXPECT_TRUE(Near(PixelAt(Vec3(-1, 0, 5.5f)), White()));
  EXPECT_TRUE(Near(PixelAt(Vec3(1, 0, 5.5f)), White()));
  // Both boxes share one mesh and one material, yet the mirrored one needs a call of its own.
  EXPECT_EQ(renderer.Stats().drawCalls, 2);
}

TEST_F(RenderTest, FogSwallowsFarObjects) {
  RenderSettings& settings = scene.CreateObject("Settings").AddComponent<RenderSettings>();
  settings.fog = true;
  settings.fogColor = Rgb(0.6f, 0.7f, 0.8f);
  settings.fogStart = 20;
  settings.fogEnd = 100;
  AddBox(Vec3(-1.5f, 0, 5), Unlit(Rgb(1, 0, 0)));
  // The box is 20 wide, so its near face lies at z = 140 and spans x from -7 to 13. The point
  // sampled below is on that face, beyond fogEnd at 100.
  AddBox(Vec3(3, 0, 150), Unlit(Rgb(1, 0, 0)), Vec3(20.0f));
  Draw();
  EXPECT_TRUE(Near(PixelAt(Vec3(-1.5f, 0, 4.5f)), Rgb(1, 0, 0))) << "before the fog starts";
  EXPECT_TRUE(Near(PixelAt(Vec3(8, 0, 140)), settings.fogColor)) << "past the fog's end";
}

TEST_F(RenderTest, TexturesAreUprightAndUnmirrored) {
  // 4 x 4 pixels in 2 x 2 blocks, rows top to bottom: red green / blue white.
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 4;
  const unsigned char colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Integer division picks the block: x = 1, y = 3 gives 1 * 2 + 0 = 2, the blue one.
      const unsigned char* c = colours[(y / 2) * 2 + x / 2];
      texture->rgba.insert(texture->rgba.end(), c, c + 4);
    }
  auto material = std::make_shared<Material>();
  material->texture = texture;
  material->unlit = true;
  material->repeatTexture = false;
  GameObject& board = scene.CreateObject("Board");
  board.GetTransform().SetPosition(Vec3(0, 0, 10));
  board.GetTransform().SetEulerAngles(Vec3(-90, 0, 0));  // the plane's top turned to the camera
  // The plane covers -2 to 2 both ways, so the points at plus and minus 1 below are the middles of
  // the four blocks, well away from filtered borders.
  board.AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Plane(Vec2(4, 4))), material);
  Draw();
  EXPECT_TRUE(Near(PixelAt(Vec3(-1, 1, 10)), Rgb(1, 0, 0))) << "top left";
  EXPECT_TRUE(Near(PixelAt(Vec3(1, 1, 10)), Rgb(0, 1, 0))) << "top right";
  EXPECT_TRUE(Near(PixelAt(Vec3(-1, -1, 10)), Rgb(0, 0, 1))) << "bottom left";
  EXPECT_TRUE(Near(PixelAt(Vec3(1, -1, 10)), Rgb(1, 1, 1))) << "bottom right";
}

TEST_F(RenderTest, BadMeshesAndTexturesAreSkippedWithALogLine) {
  CaptureLog log;
  log::SetStderrEnabled(false);
  auto broken = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(1.0f)));
  // An index far beyond the box's vertices: the mesh must be refused whole, not drawn in part.
  broken->indices.back() = 100000;
  GameObject& o = scene.CreateObject("Broken");
  o.GetTransform().SetPosition(Vec3(0, 0, 5));
  o.AddComponent<MeshRenderer>(broken, Unlit(Rgb(1, 0, 0)));
  auto badTexture = std::make_shared<Texture>();
  badTexture->width = badTexture->height = 8;  // and no pixels
  auto material = std::make_shared<Material>();
  material->texture = badTexture;
  material->unlit = true;
  AddBox(Vec3(2, 0, 8), material);
  Draw();
  // The second draw meets the same two bad assets again and must not log them again.
  Draw();
  log::SetStderrEnabled(true);
  EXPECT_TRUE(Near(Centre(), camera->clearColor));
  EXPECT_TRUE(Near(PixelAt(Vec3(2, 0, 8)), White())) << "a bad texture draws white";
  EXPECT_EQ(log.Lines().size(), 2u) << "one line each, not one per frame";
}

}  // namespace
}  // namespace engine::testing
