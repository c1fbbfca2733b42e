// What the city's navigation mesh costs: BM_CityNavigationMeshBuild builds it from the roads of
// the city of seed 1, BM_CityNavigationMeshLoad reads it back from its saved bytes (the cache),
// and BM_NavigationQueries is one route-following step's queries: two nearest points and a path
// between them 300 m apart.
#include <benchmark/benchmark.h>

#include "content/city/city_plan.h"
#include "content/city/navigation_surfaces.h"
#include "engine/core/log.h"
#include "traffic/navigation_mesh.h"

namespace {

traffic::NavMeshSettings CitySettings() {
  traffic::NavMeshSettings settings;
  settings.cellSize = 1.0f;  // as the game builds it
  return settings;
}

void BM_CityNavigationMeshBuild(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  const content::city::CityPlan plan = content::city::MakeCityPlan(1);
  const content::city::DrivableSurfaces surfaces = content::city::MakeDrivableSurfaces(plan);
  std::size_t bytes = 0;
  for (auto _ : state) {
    traffic::NavigationMesh mesh;
    benchmark::DoNotOptimize(mesh.Build(surfaces.vertices, surfaces.triangles, CitySettings()));
    bytes = mesh.Save().size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CityNavigationMeshBuild)->Unit(benchmark::kMillisecond);

void BM_CityNavigationMeshLoad(benchmark::State& state) {
  const content::city::CityPlan plan = content::city::MakeCityPlan(1);
  const content::city::DrivableSurfaces surfaces = content::city::MakeDrivableSurfaces(plan);
  traffic::NavigationMesh built;
  built.Build(surfaces.vertices, surfaces.triangles, CitySettings());
  const std::vector<std::uint8_t> bytes = built.Save();
  for (auto _ : state) {
    traffic::NavigationMesh mesh;
    benchmark::DoNotOptimize(mesh.Load(bytes));
  }
}
BENCHMARK(BM_CityNavigationMeshLoad)->Unit(benchmark::kMillisecond);

void BM_NavigationQueries(benchmark::State& state) {
  const content::city::CityPlan plan = content::city::MakeCityPlan(1);
  const content::city::DrivableSurfaces surfaces = content::city::MakeDrivableSurfaces(plan);
  traffic::NavigationMesh mesh;
  mesh.Build(surfaces.vertices, surfaces.triangles, CitySettings());
  const engine::Vec3 from = plan.spawn.position;
  const engine::Vec3 to = plan.roads[0].lanes[0].PointAt(0.5f);
  traffic::NavMeshHit a, b;
  traffic::NavMeshPath path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mesh.SamplePosition(from, &a, 150));
    benchmark::DoNotOptimize(mesh.SamplePosition(to, &b, 150));
    benchmark::DoNotOptimize(mesh.CalculatePath(a.position, b.position, &path));
  }
  state.counters["corners"] = double(path.corners.size());
}
BENCHMARK(BM_NavigationQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
