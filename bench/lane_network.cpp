// What the city's lane network costs at load: BM_LaneNetwork builds the lane objects under
// "World/TrafficLanes" for the city of seed 1, bakes every curve's length and headings, fills
// map 0 and checks it, inside one scene load as the game does. BM_LaneNetworkCheck is the
// check alone on the finished map. The plan is made once, outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/city/city_plan.h"
#include "content/city/lane_network.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_map_check.h"

namespace {

void BM_LaneNetwork(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  const content::city::CityPlan plan = content::city::MakeCityPlan(1);
  std::size_t lanes = 0;
  for (const auto& road : plan.roads) lanes += road.lanes.size();
  for (auto _ : state) {
    auto scene = std::make_unique<engine::Scene>();
    scene->BeginLoad();
    auto& manager = content::city::BuildLaneNetwork(scene->CreateObject("World"), plan);
    scene->EndLoad();
    benchmark::DoNotOptimize(manager.TrafficData.size());
    state.PauseTiming();  // tearing the scene down is not part of the load
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["lanes"] = double(lanes);
  state.counters["roads"] = double(plan.roads.size());
}
BENCHMARK(BM_LaneNetwork)->Unit(benchmark::kMillisecond);

void BM_LaneNetworkCheck(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  const content::city::CityPlan plan = content::city::MakeCityPlan(1);
  engine::Scene scene;
  auto& manager = content::city::BuildLaneNetwork(scene.CreateObject("World"), plan);
  for (auto _ : state) benchmark::DoNotOptimize(traffic::CheckTrafficMap(manager.TrafficData[0]));
}
BENCHMARK(BM_LaneNetworkCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
