/*
 * Draws small scenes offscreen and checks both the renderer's counters and the pixels read back.
 * Each test fills the fixture's scene, then calls Draw(), which only renders, or Frame(), which
 * first advances the scene by 1/60 s. Counters and pixels describe the latest draw, so they are
 * read after it.
 */
#include <algorithm>

#include "content/particle_looks.h"
#include "engine/graphics/particle_system.h"
#include "tests/engine/desktop/render_fixture.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace engine::testing {
namespace {

TEST_F(RenderTest, AThousandCopiesOfOneMeshTakeOneCall) {
  auto mesh = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(0.5f)));
  auto grey = MakeMaterial(Rgb(0.6f, 0.6f, 0.6f));
  auto red = MakeMaterial(Rgb(0.8f, 0.1f, 0.1f));
  for (int i = 0; i < 1000; ++i) {
    GameObject& o = scene.CreateObject("Copy");
    // A grid of 40 columns and 25 rows: i = 999 lands at x = 19, y = 12.
    o.GetTransform().SetPosition(Vec3(float(i % 40) - 20, float(i / 40) - 12, 40));
    // Sharing the mesh and material pointers is what allows batching; 100 copies are red and 900
    // grey, hence two calls.
    o.AddComponent<MeshRenderer>(mesh, i % 10 == 0 ? red : grey);
  }
  Draw();
  EXPECT_EQ(renderer.Stats().objects, 1000);
  EXPECT_EQ(renderer.Stats().drawCalls, 2) << "one per mesh and material";
  EXPECT_EQ(renderer.Stats().triangles, 12000);
}

TEST_F(RenderTest, InstancesAreDrawnEachAtItsOwnPlace) {
  auto mesh = std::make_shared<Mesh>(MeshBuilder::Box(Vec3(1.0f)));
  auto material = Unlit(Rgb(1, 1, 0));
  const Vec3 places[] = {{-3, 0, 10}, {0, 0, 10}, {3, 0, 10}, {0, 2.5f, 10}};
  for (const Vec3& p : places) {
    GameObject& o = scene.CreateObject("Copy");
    o.GetTransform().SetPosition(p);
    o.AddComponent<MeshRenderer>(mesh, material);
  }
  Draw();
  EXPECT_EQ(renderer.Stats().drawCalls, 1);
  for (const Vec3& p : places) EXPECT_TRUE(Near(PixelAt(p), Rgb(1, 1, 0))) << p.x << "," << p.y;
  // Midway between the copies at x = -3 and x = 0, so a stretched or misplaced instance would show
  // here.
  EXPECT_TRUE(Near(PixelAt(Vec3(-1.5f, 0, 10)), camera->clearColor));
}

TEST_F(RenderTest, VisibilityReactionsFollowTheView) {
  std::vector<std::string> journal;
  GameObject& car = AddBox(Vec3(0, 0, 10), Unlit(Rgb(1, 0, 0)));
  car.SetName("car");
  car.AddComponent<VisibilityJournal>(&journal);
  Frame();
  EXPECT_EQ(journal, std::vector<std::string>{"car visible"});
  car.GetTransform().SetPosition(Vec3(0, 0, -10));
  Frame();
  // A second frame out of view must not add another "car invisible" entry.
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"car visible", "car invisible"}));
}

TEST_F(RenderTest, ParticlesAreDrawnAsGlowingPuffs) {
  GameObject& fire = scene.CreateObject("Fire");
  fire.GetTransform().SetPosition(Vec3(0, 0, 6));
  ParticleSettings settings = content::particles::Fire();
  // With no spread or speed the puffs stay stacked at the picture's centre, leaving the corner
  // pixel clear.
  settings.shapeAngle = 0;
  settings.shapeRadius = 0;
  settings.startSpeed = 0;
  // Only Emit() may add particles, or the exact count of 20 would not hold.
  settings.playOnAwake = false;
  ParticleSystem& system = fire.AddComponent<ParticleSystem>(settings);
  system.Emit(20);
  Draw();
  EXPECT_EQ(renderer.Stats().particles, 20);
  EXPECT_EQ(renderer.Stats().drawCalls, 1);
  const Color c = Centre();
  EXPECT_GT(c.r, camera->clearColor.r + 0.5f) << "additive fire brightens what is behind";
  EXPECT_TRUE(Near(Pixel(0, 0), camera->clearColor));

  GameObject& smoke = scene.CreateObject("Smoke");
  smoke.GetTransform().SetPosition(Vec3(0, 0, 8));
  ParticleSettings grey = content::particles::Smoke();
  grey.playOnAwake = false;
  smoke.AddComponent<ParticleSystem>(grey).Emit(10);
  // No frame has run since the first draw, so the fire's particles are still there to need their
  // own call.
  Draw();
  EXPECT_EQ(renderer.Stats().drawCalls, 2) << "one call for all blended, one for all additive";
}

}  // namespace
}  // namespace engine::testing
