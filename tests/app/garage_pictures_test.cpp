// The garage's vehicle pictures, drawn from the vehicles' own templates when the window opens:
// one for each vehicle, each of its own, framed whole on a clear background, and what the
// garage card and the lock panel show. Skips where no OpenGL context can be made.
#include "app/runner/garage_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/desktop_runner.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/layout.h"
#include "game/canvas_handler.h"
#include "test_scene.h"

namespace app::testing {
namespace {

constexpr int kVehicles = 12;

struct Rgba {
  int r, g, b, a;
};

Rgba At(const engine::Texture& t, int x, int y) {
  const std::uint8_t* p = &t.rgba[(std::size_t(y) * std::size_t(t.width) + std::size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

int Apart(Rgba a, Rgba b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

class GaragePicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RuntimeOptions options;
    options.dataDir = dir.Path();
    runtime = std::make_unique<Runtime>(std::move(options));
    DesktopOptions desktop;
    desktop.hidden = true;
    desktop.sound = false;
    desktop.vsync = false;
    std::string error;
    runner = DesktopRunner::Open(*runtime, desktop, &error);
    if (!runner) GTEST_SKIP() << "no window: " << error;
    runner->Frame(1.0f / 60);  // the main menu
  }
  void TearDown() override {
    runner.reset();
    runtime.reset();
    engine::log::SetStderrEnabled(true);
  }
  // The pictures again, on a renderer of the test's own in the window's context.
  std::vector<engine::Texture> Pictures() {
    EXPECT_TRUE(renderer.Init());
    return DrawGaragePictures(runtime->GetScene(), renderer);
  }
  game::canvas_handler& Controller() {
    return *runtime->GetScene().FindFirst<game::canvas_handler>(true);
  }

  TempDir dir;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<DesktopRunner> runner;
  engine::Renderer renderer;
};

TEST_F(GaragePicturesTest, EachVehicleHasAPictureOfItsOwnFramedWholeOnAClearBackground) {
  const std::vector<engine::Texture> pictures = Pictures();
  ASSERT_EQ(pictures.size(), std::size_t(kVehicles));
  for (int i = 0; i < kVehicles; ++i) {
    SCOPED_TRACE("vehicle " + std::to_string(i));
    const engine::Texture& p = pictures[std::size_t(i)];
    ASSERT_EQ(p.width, 512);
    ASSERT_EQ(p.height, 320);
    EXPECT_EQ(p.name, "vehicle_" + std::to_string(i));
    for (auto [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
      EXPECT_EQ(At(p, x, y).a, 0) << "corner " << x << ", " << y;
    int solid = 0, onTheEdge = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        if (At(p, x, y).a < 255) continue;
        ++solid;
        onTheEdge += x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
      }
    EXPECT_GT(solid, p.width * p.height / 6) << "the vehicle fills a good part of it";
    EXPECT_EQ(onTheEdge, 0) << "nothing of the vehicle cut off";
  }
  // Even the two motorbikes that share a frame differ in their paint.
  for (int i = 0; i < kVehicles; ++i)
    for (int j = i + 1; j < kVehicles; ++j) {
      const engine::Texture &a = pictures[std::size_t(i)], &b = pictures[std::size_t(j)];
      int different = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) different += Apart(At(a, x, y), At(b, x, y)) > 24;
      EXPECT_GT(different, a.width * a.height / 100) << "vehicles " << i << " and " << j;
    }
}

TEST_F(GaragePicturesTest, TheGarageCardAndTheLockPanelShowThePicture) {
  const std::vector<engine::Texture> pictures = Pictures();
  ASSERT_EQ(pictures.size(), std::size_t(kVehicles));
  struct Case {
    const char* where;
    const char* path;
    int vehicle;
  };
  const Case cases[] = {
      {"the unlocked card of vehicle 0", "Canvas/VehicleSelectionPanel/Vehicles/Play 0/Picture", 0},
      {"the lock panel after pressing vehicle 4", "Canvas/VehicleSelectionPanel/AdPanel/Card/PlayerImg", 4},
  };
  Controller().GoToGarage();
  runner->Frame(1.0f / 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    if (c.vehicle != 0) Controller().Play(c.vehicle);
    for (int i = 0; i < 10; ++i) runner->Frame(1.0f / 60);  // the panel's fade is over
    constexpr int kWidth = 1280, kHeight = 720;
    const std::string screen = runner->DrawOffscreen(kWidth, kHeight);
    ASSERT_EQ(screen.size(), std::size_t(kWidth * kHeight * 4));
    engine::ui::ScreenRect r;
    ASSERT_TRUE(engine::ui::RectOf(*runtime->GetScene().Find(c.path), {kWidth, kHeight}, &r));
    const engine::Texture& p = pictures[std::size_t(c.vehicle)];
    // The picture as large as fits in the widget, its aspect kept, a little room round it.
    const float aspect = float(p.width) / float(p.height);
    const float pad = std::min(r.width, r.height) * 0.03f;
    const float h = std::min(r.height - 2 * pad, (r.width - 2 * pad) / aspect), w = h * aspect;
    const float x0 = r.x + (r.width - w) / 2, y0 = r.y + (r.height - h) / 2;
    // Points inside flat, solid patches of the picture: the screen shows their colour there.
    int compared = 0, matching = 0;
    for (int py = 12; py < p.height - 12; py += 9)
      for (int px = 12; px < p.width - 12; px += 9) {
        const Rgba centre = At(p, px, py);
        bool flat = centre.a == 255;
        for (int dy = -10; flat && dy <= 10; dy += 2)
          for (int dx = -10; flat && dx <= 10; dx += 2) flat = Apart(At(p, px + dx, py + dy), centre) <= 4;
        if (!flat) continue;
        const int sx = int(x0 + (float(px) + 0.5f) / float(p.width) * w);
        const int sy = int(y0 + (float(py) + 0.5f) / float(p.height) * h);
        const auto* s = reinterpret_cast<const unsigned char*>(screen.data()) +
                        (std::size_t(sy) * kWidth + std::size_t(sx)) * 4;
        ++compared;
        matching += Apart({s[0], s[1], s[2], 255}, centre) <= 12;
      }
    EXPECT_GT(compared, 20);
    EXPECT_GE(matching * 10, compared * 9) << matching << " of " << compared << " points match";
  }
}

}  // namespace
}  // namespace app::testing
