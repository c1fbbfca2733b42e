// What drawing the main menu costs in the window on the software renderer (Mesa's llvmpipe on
// SDL's offscreen driver, so no display is needed): the game's frame, the 3D pass, the UI and
// the swap, as a player's machine without a GPU would run it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "app/runner/desktop_runner.h"
#include "app/runner/runtime.h"
#include "bench/scratch_folder.h"
#include "engine/core/log.h"

namespace {

void BM_MenuDrawSoftware(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::log::SetStderrEnabled(false);
  bench::ScratchFolder folder("bench-menu-draw");
  app::RuntimeOptions options;
  options.dataDir = folder.Path();
  options.headless = false;
  app::Runtime runtime(options);
  app::DesktopOptions window;
  window.width = int(state.range(0));
  window.height = int(state.range(1));
  window.hidden = true;
  window.vsync = false;
  window.sound = false;
  std::string error;
  auto runner = app::DesktopRunner::Open(runtime, window, &error);
  if (!runner) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) runner->Frame(1.0f / 60);  // start-up and the adverts' answers
  for (auto _ : state) runner->Frame(1.0f / 60);
}

BENCHMARK(BM_MenuDrawSoftware)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
