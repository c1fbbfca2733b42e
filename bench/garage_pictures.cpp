// What the garage pictures add to the window's start: the twelve vehicles built on their stage
// and drawn offscreen (SDL's offscreen video driver: EGL with the software renderer, no display
// needed), read back, averaged down and uploaded for the UI. The single picture with 1, 4 and 8
// samples a pixel shows what the anti-aliasing costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/runner/garage_pictures.h"
#include "app/runner/runtime.h"
#include "bench/scratch_folder.h"
#include "content/game_config.h"
#include "content/vehicle_pictures.h"
#include "engine/core/log.h"
#include "engine/desktop/offscreen_gl.h"
#include "engine/gl/gl.h"
#include "engine/render/picture.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/uidraw/ui_renderer.h"
#include "game/canvas_handler.h"

namespace {

struct Setup {
  bench::ScratchFolder folder{"bench-garage-pictures"};
  std::unique_ptr<app::Runtime> runtime;
  engine::Renderer renderer;
  engine::ui::UiRenderer ui;

  bool Start(engine::OffscreenGl& gl) {
    if (!gl.Ok() || !renderer.Init()) return false;
    ui.Init(content::DataFolder() / "fonts");
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    runtime = std::make_unique<app::Runtime>(std::move(options));
    return true;
  }
};

void BM_AllGaragePictures(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  engine::OffscreenGl gl(64, 64);  // outlives the renderers' GL objects
  Setup setup;
  if (!setup.Start(gl)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  int made = 0;
  for (auto _ : state) {
    made = app::RenderGaragePictures(setup.runtime->GetScene(), setup.renderer, setup.ui);
    glFinish();
  }
  state.counters["pictures"] = made;
  engine::log::SetStderrEnabled(true);
}

void BM_OnePicture(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  engine::OffscreenGl gl(64, 64);
  Setup setup;
  if (!setup.Start(gl)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  const auto* h = setup.runtime->GetScene().FindFirst<game::canvas_handler>(true);
  content::VehiclePictureStage stage;
  const content::VehiclePictureShot shot = stage.Show(*h->Player_to_creat.at(0));
  const engine::PictureTarget target(content::kVehiclePictureWidth, content::kVehiclePictureHeight,
                                     int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(target.Render(setup.renderer, shot.objects, shot.view));
  engine::log::SetStderrEnabled(true);
}

BENCHMARK(BM_AllGaragePictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePicture)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
