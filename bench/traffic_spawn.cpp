// What filling the city with traffic costs. BM_TrafficSpawn100 fills the city of seed 1 with a
// hundred cars around the spawn point, as the game does when a ride starts (the despawn between
// runs is outside the timing). BM_TrafficFramePass and BM_TrafficPhysicsPass are one per-frame
// pass and one physics-step pass of the lane manager over those hundred cars, with the
// movement and placement running per frame as authored by default: the cars drive on along
// their lanes from one iteration to the next, and the near ones cast their ground rays onto
// the road layer.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "tests/traffic/traffic_templates.h"
#include "traffic/traffic_lane_manager.h"

namespace {

// The city with its lane manager, one car template and the player's anchor at the spawn point.
struct City {
  City() : scene(engine::Services{.random = &random, .physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    engine::GameObject& world = scene.CreateObject("World");
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    const content::city::CityPlan& plan = content::BuildWorld(world, camera, 1);
    manager = scene.Get<traffic::TrafficLaneManager>();
    manager->CarTemplates.push_back({&traffic::testing::CarTemplate()});
    engine::GameObject& anchor = scene.CreateObject("TransformForTraffic");
    anchor.GetTransform().SetPosition(plan.spawn.position);
    manager->RoadLayer = engine::LayerMask::GetMask({"Road"});
    manager->SetActiveMap(0);
    manager->AddMonitoredTransform(&anchor);
  }
  void Despawn() {
    manager->DespawnAllTraffic();
    while (manager->IsDespawning()) scene.RunFrame(1.0f / 60.0f);
    scene.RunFrame(1.0f / 60.0f);
  }

  engine::Random random{3};
  engine::PhysicsWorld physics;
  engine::Scene scene;
  traffic::TrafficLaneManager* manager = nullptr;
};

void BM_TrafficSpawn100(benchmark::State& state) {
  City city;
  long added = 0;
  for (auto _ : state) {
    const int before = city.manager->TotalAIVehicles;
    benchmark::DoNotOptimize(city.manager->FillTraffic(100));
    added += city.manager->TotalAIVehicles - before;
    state.PauseTiming();
    city.Despawn();
    state.ResumeTiming();
  }
  state.counters["cars"] = double(added) / double(state.iterations());
}
BENCHMARK(BM_TrafficSpawn100)->Unit(benchmark::kMicrosecond);

void BM_TrafficFramePass(benchmark::State& state) {
  City city;
  city.manager->FillTraffic(100);
  city.scene.RunFrame(1.0f / 60.0f);  // the first distance checks sort the cars into modes
  long rays = 0;
  for (auto _ : state) {
    city.manager->Update();
    rays += city.manager->RaycastsCast();
  }
  state.counters["cars"] = city.manager->TotalAIVehicles;
  state.counters["rays"] = double(rays) / double(state.iterations());
  state.counters["detailed"] =
      city.manager->CalcMode0Count + city.manager->CalcMode1Count + city.manager->CalcMode2Count;
}
BENCHMARK(BM_TrafficFramePass)->Unit(benchmark::kMicrosecond);

void BM_TrafficPhysicsPass(benchmark::State& state) {
  City city;
  city.manager->FillTraffic(100);
  city.scene.RunFrame(1.0f / 60.0f);
  for (auto _ : state) city.manager->FixedUpdate();
  state.counters["cars"] = city.manager->TotalAIVehicles;
}
BENCHMARK(BM_TrafficPhysicsPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
