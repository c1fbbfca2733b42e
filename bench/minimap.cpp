// What the minimap costs on a city of 420 road segments (a 1.2 km grid of streets cut into
// 120 m blocks). BM_MiniMapUpdate: one redraw of the view around a car driving through the
// city (north-up: a row copy; heading-up: bilinear sampling of the turned map), the arrow and
// the compass mark included. BM_MiniMapBuild: drawing the whole map picture once, as when the
// roads are given.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/texture.h"
#include "engine/core/transform.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "packages/minimap.h"

namespace {

using Road = packages::MiniMapView::Road;

std::vector<Road> CityRoads() {
  std::vector<Road> roads;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j < 10; ++j) {
      const float a = -600 + 120.0f * float(i), b = -600 + 120.0f * float(j);
      roads.push_back({{a, b}, {a, b + 120}, 12});
      roads.push_back({{b, a}, {b + 120, a}, 12});
    }
  // Two diagonal avenues across the grid.
  for (int k = 0; k < 10; ++k) {
    const float a = -600 + 120.0f * float(k);
    roads.push_back({{a, a}, {a + 120, a + 120}, 16});
    roads.push_back({{a, -a}, {a + 120, -a - 120}, 16});
  }
  return roads;
}

void BM_MiniMapUpdate(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  engine::Scene scene;
  engine::GameObject& car = scene.CreateObject("Car");
  engine::GameObject& view = scene.CreateObject("MiniMapView");
  auto& map = view.AddComponent<packages::MiniMapView>();
  view.AddComponent<engine::ui::RawImage>();
  map.headingUp = state.range(0) != 0;
  map.redrawSeconds = 0;
  map.SetRoads(CityRoads());
  map.SetTarget(&car);
  // Round and round a 400 m circle, 3 m and a little turn at a time: every update redraws.
  float angle = 0;
  for (auto _ : state) {
    angle += 0.0075f;
    car.GetTransform().SetPosition(engine::Vec3(400 * std::sin(angle), 0, 400 * std::cos(angle)));
    car.GetTransform().SetEulerAngles(engine::Vec3(0, angle * 57.2957795f + 90, 0));
    map.LateUpdate();
    benchmark::DoNotOptimize(view.GetComponent<engine::ui::RawImage>()->texture->rgba.data());
  }
  state.SetLabel(map.headingUp ? "heading-up" : "north-up");
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_MiniMapUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MiniMapBuild(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  const std::vector<Road> roads = CityRoads();
  engine::Scene scene;
  auto& map = scene.CreateObject("MiniMapView").AddComponent<packages::MiniMapView>();
  for (auto _ : state) map.SetRoads(roads);
  state.counters["map_kB"] = double(map.MapBytes()) / 1024;
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_MiniMapBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
