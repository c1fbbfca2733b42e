// The automation channel's "traffic" command over many vehicles. BM_TrafficCommand/N: one
// request answered for N traffic cars named as the game names them (a few template names, so
// thousands of namesakes side by side at the scene's root), each listed with its path.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/automation/session.h"
#include "app/runner/runtime.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "scratch_folder.h"
#include "traffic/traffic_lane_manager.h"

namespace {

void BM_TrafficCommand(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  const int vehicles = int(state.range(0));
  bench::ScratchFolder scratch("automation-traffic");
  app::RuntimeOptions options;
  options.dataDir = scratch.Path();
  options.assemble = [vehicles](engine::Scene& scene) {
    auto& manager = scene.CreateObject("Traffic").AddComponent<traffic::TrafficLaneManager>();
    const std::array<const char*, 7> names = {"Traffic Taxi",  "Traffic Sedan Blue",
                                              "Traffic Van White", "Traffic Box Truck Orange",
                                              "Traffic Bus",   "Traffic Hatch Red",
                                              "Traffic Pickup"};
    for (int i = 0; i < vehicles; ++i)
      manager.GetCarData().emplace_back().VehicleObj =
          &scene.CreateObject(names[std::size_t(i) % names.size()]);
  };
  app::Runtime runtime(std::move(options));
  runtime.Frame();
  app::AutomationSession session(runtime);
  const nlohmann::json request = {{"cmd", "traffic"}};
  std::size_t listed = 0;
  for (auto _ : state) {
    const nlohmann::json answer = session.Handle(request);
    listed = answer["list"].size();
    benchmark::DoNotOptimize(listed);
  }
  state.counters["listed"] = double(listed);
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_TrafficCommand)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
