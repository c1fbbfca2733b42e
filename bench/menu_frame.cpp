// What one frame of the idle main menu costs: the real game scene on headless services (the
// advert stand-in, the settings store in a scratch folder), after a few frames of warm-up so the
// first frame's start-up work and the adverts' first answers are out of the way.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner/runtime.h"
#include "bench/scratch_folder.h"
#include "engine/core/log.h"

namespace {

namespace fs = std::filesystem;


void BM_MenuFrame(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  bench::ScratchFolder folder("bench-menu-frame");
  {
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    app::Runtime runtime(std::move(options));
    for (int i = 0; i < 120; ++i) runtime.Frame();  // two seconds: menu up, banner loaded

    for (auto _ : state) runtime.Frame();
  }
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_MenuFrame)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
