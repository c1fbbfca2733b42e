// What a frame of a ride costs and how long the game takes to start. BM_RideFrame: the real
// game scene on headless services, the first car spawned, the player in it and the throttle
// held, so the car drives up its avenue through the city while the frames are timed (each
// repetition starts a fresh ride, so the car stays on the avenue); its counter physics_step_us
// is the mean time of one physics step (the Bullet world stepping the scene) within those
// frames. BM_Startup: from
// constructing the runtime to its first main-menu frame.
#include <benchmark/benchmark.h>


#include "app/runner/runtime.h"
#include "bench/ride_start.h"
#include "bench/scratch_folder.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"

namespace {

using bench::kFramesPerSecond;

void BM_RideFrame(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  bench::ScratchFolder folder("bench-ride-frame");
  {
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    app::Runtime runtime(std::move(options));
    game::canvas_handler* h = bench::StartRideInCar(runtime);
    if (!h) {
      state.SkipWithError("no canvas_handler in the scene");
      return;
    }
    runtime.GetInput().SetAxis("Vertical", 1);
    for (int i = 0; i < kFramesPerSecond; ++i) runtime.Frame();  // rolling

    if (!h->PlayerCar) {
      state.SkipWithError("no car spawned");
      return;
    }
    // The same step the runtime attached, timed.
    engine::Scene& scene = runtime.GetScene();
    const bench::PhysicsStepTimer physics(scene);

    const engine::Vec3 start = h->PlayerCar->GetTransform().Position();
    for (auto _ : state) runtime.Frame();
    state.counters["physics_step_us"] = physics.MeanMicroseconds();
    runtime.GetInput().SetAxis("Vertical", 0);
    // A ride that stood still would have measured the wrong thing.
    if (h->PlayerCar->GetTransform().Position().z - start.z < 10)
      state.SkipWithError("the car did not drive");
  }
  engine::log::SetStderrEnabled(true);
}
// Five seconds of driving per repetition (median of the repetitions reported): still on the
// avenue.
BENCHMARK(BM_RideFrame)
    ->Iterations(300)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_Startup(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  for (auto _ : state) {
    state.PauseTiming();
    bench::ScratchFolder folder("bench-startup");
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    state.ResumeTiming();
    {
      app::Runtime runtime(std::move(options));
      runtime.Frame();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_Startup)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
