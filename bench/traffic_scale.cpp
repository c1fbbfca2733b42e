// Traffic at city scale. BM_TrafficSceneFrame/N: the whole scene frame (every component's
// passes, the physics steps, the routines) at 1/60 s with N traffic vehicles in a city the game
// builds, sized for N (BlocksPerSide), the traffic set up as the game ships it, and the player
// driving up and down its spawn avenue at 15 m/s. BM_TrafficLanePass/N: the lane manager's per-frame and physics-step passes
// alone over the same vehicles. Both report `vehicles` (how many the lanes really hold) and
// `ns_per_vehicle`. The city is filled spread over frames before the timing: `fill_frames`
// says over how many, `fill_us_per_vehicle` what those frames cost in all per vehicle and
// `fill_frame_max_ms` the most one of them spent spawning.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "traffic/traffic_lane_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kPlayerSpeed = 15.0f;  // metres a second
constexpr float kDriveLength = 150.0f;  // metres up the avenue before turning back

constexpr std::uint32_t kCitySeed = 1;

// The one place the city's size is chosen: big enough for the vehicles asked for, at the same
// density whatever their number (30 blocks a side for 10,000), so that what a frame costs per
// vehicle compares across the counts.
int BlocksPerSide(int vehicles) {
  const int blocks = int(std::lround(30.0 * std::sqrt(double(vehicles) / 10000.0)));
  return std::clamp(blocks, content::city::kMinBlocksPerSide, content::city::kMaxBlocksPerSide);
}

// A city with the game's traffic, the player's car at the spawn point and its traffic anchor,
// filled with `wanted` vehicles.
struct ScaleCity {
  explicit ScaleCity(int wanted) : scene(engine::Services{.random = &random, .physics = &physics}) {
    engine::AttachPhysics(scene, physics);
    engine::GameObject& world = scene.CreateObject("World");
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    const content::city::CityPlan& plan =
        content::BuildWorld(world, camera, kCitySeed, BlocksPerSide(wanted));
    manager = scene.Get<traffic::TrafficLaneManager>();
    start = plan.spawn.position;
    const float heading = glm::radians(plan.spawn.heading);
    forward = {std::sin(heading), 0.0f, std::cos(heading)};

    // The player's car as the traffic meets it: a kinematic box that the traffic's anchor
    // rides in.
    player = &scene.CreateObject("Player");
    player->GetTransform().SetPosition(start);
    player->AddComponent<engine::BoxCollider>().SetSize({2.0f, 1.5f, 4.5f});
    player->AddComponent<engine::Rigidbody>().SetKinematic(true);
    engine::GameObject& anchor = scene.CreateObject("TransformForTraffic", player);
    manager->SetActiveMap(0);
    manager->AddMonitoredTransform(&anchor);

    const auto begin = std::chrono::steady_clock::now();
    manager->StartFillTraffic(wanted);
    while (manager->IsFilling()) {
      scene.RunFrame(kFrame);
      ++fillFrames;
    }
    const std::chrono::duration<double, std::micro> filling = std::chrono::steady_clock::now() - begin;
    fillMicrosecondsPerVehicle = filling.count() / std::max(1, manager->TotalAIVehicles);
    // Two seconds of driving sort the vehicles into their modes round the moving player.
    for (int i = 0; i < 120; ++i) Drive();
  }

  // One frame with the player driving on, back and forth along the avenue.
  void Drive() {
    travelled += kPlayerSpeed * kFrame;
    const float along = std::fmod(travelled, 2 * kDriveLength);
    const float offset = along < kDriveLength ? along : 2 * kDriveLength - along;
    player->GetTransform().SetPosition(start + offset * forward);
    scene.RunFrame(kFrame);
  }

  engine::Random random{3};
  engine::PhysicsWorld physics;
  engine::Scene scene;
  traffic::TrafficLaneManager* manager = nullptr;
  engine::GameObject* player = nullptr;
  engine::Vec3 start{0.0f}, forward{0.0f, 0.0f, 1.0f};
  float travelled = 0;
  int fillFrames = 0;
  double fillMicrosecondsPerVehicle = 0;  // the frames of the fill, all they did
};

// One city at a time, kept between repetitions of the same count: filling 10,000 vehicles
// takes seconds.
ScaleCity& CityWith(int wanted) {
  static std::unique_ptr<ScaleCity> city;
  static int cityWanted = -1;
  if (!city || cityWanted != wanted) {
    city.reset();
    engine::log::SetStderrEnabled(false);
    city = std::make_unique<ScaleCity>(wanted);
    cityWanted = wanted;
  }
  return *city;
}

// Runs `step` once per iteration and reports the counters, the time per vehicle from the
// loop's own clock.
template <typename Step>
void TimeFrames(benchmark::State& state, ScaleCity& city, Step step) {
  std::chrono::steady_clock::duration spent{};
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    step();
    spent += std::chrono::steady_clock::now() - begin;
  }
  const traffic::TrafficLaneManager& m = *city.manager;
  const int vehicles = m.TotalAIVehicles;
  const double ns = std::chrono::duration<double, std::nano>(spent).count();
  state.counters["vehicles"] = vehicles;
  state.counters["blocks_per_side"] = BlocksPerSide(int(state.range(0)));
  state.counters["ns_per_vehicle"] =
      vehicles > 0 ? ns / double(state.iterations()) / double(vehicles) : 0;
  state.counters["near"] = m.CalcMode0Count + m.CalcMode1Count + m.CalcMode2Count;
  state.counters["bodies"] = city.physics.BodyCount();
  state.counters["colliders"] = city.physics.ColliderCount();
  state.counters["fill_frames"] = city.fillFrames;
  state.counters["fill_us_per_vehicle"] = city.fillMicrosecondsPerVehicle;
  state.counters["fill_frame_max_ms"] = 1e3 * m.LongestFillFrame();
}

void BM_TrafficSceneFrame(benchmark::State& state) {
  ScaleCity& city = CityWith(int(state.range(0)));
  TimeFrames(state, city, [&] { city.Drive(); });
}

void BM_TrafficLanePass(benchmark::State& state) {
  ScaleCity& city = CityWith(int(state.range(0)));
  TimeFrames(state, city, [&] {
    city.manager->Update();
    city.manager->FixedUpdate();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // By count, so that each city is filled once for the two benchmarks that use it.
  for (const int count : {100, 1000, 10000}) {
    for (const auto& [name, run] : {std::pair{"BM_TrafficSceneFrame", &BM_TrafficSceneFrame},
                                    std::pair{"BM_TrafficLanePass", &BM_TrafficLanePass}})
      benchmark::RegisterBenchmark(name, run)
          ->Arg(count)
          ->Iterations(300)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
