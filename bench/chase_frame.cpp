// What a frame of a chase costs: the real game scene on headless services, a ride started, the
// traffic gone as it goes for a mission, a chase mission's copy (kind 8) at the start of its
// route with the AI car driving it at its top speed, and the player's car close behind, steered
// after it each frame, while the frames are timed (median of the repetitions). Its counter
// physics_step_us is the mean time of one physics step within those frames; gap_m the mean
// distance from the player's car to the chased one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "app/runner/runtime.h"
#include "bench/ride_start.h"
#include "bench/scratch_folder.h"
#include "content/city/city_plan.h"
#include "content/mission_car.h"
#include "content/mission_routes.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/mission_handler.h"
#include "packages/car_controller.h"
#include "packages/waypoint_circuit.h"
#include "traffic/traffic_lane_manager.h"

namespace {

using bench::kFramesPerSecond;
constexpr int kChaseMission = 8;
constexpr float kFollowGap = 25;  // metres behind the chased car at the start

// Steers the player's car at the chased one with the touch pedals: throttle while far, brake
// when close.
void Follow(packages::CarController& player, const engine::GameObject& chased) {
  const engine::Transform& self = player.GetTransform();
  const engine::Vec3 local = self.InverseTransformPoint(chased.GetTransform().Position());
  const float angle = glm::degrees(std::atan2(local.x, local.z));
  player.SetSteer(std::clamp(angle / 30.0f, -1.0f, 1.0f));
  const float distance = glm::length(local);
  player.SetThrottle(distance > 15 ? 1.0f : 0.3f);
  player.SetBrake(distance < 8 ? 1.0f : 0.0f);
}

void BM_ChaseFrame(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  bench::ScratchFolder folder("bench-chase-frame");
  {
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    app::Runtime runtime(std::move(options));
    game::canvas_handler* h = bench::StartRideInCar(runtime);
    engine::Scene& scene = runtime.GetScene();
    engine::GameObject* world = scene.Find("World");
    const content::city::CityPlan* plan = content::CityPlanOf(scene);
    if (!h || !world || !plan) {
      state.SkipWithError("no game scene");
      return;
    }
    for (int i = 0; i < kFramesPerSecond; ++i) runtime.Frame();
    if (auto* manager = scene.Get<traffic::TrafficLaneManager>())
      manager->DespawnAllTraffic();
    if (h->WaypointCircuit.size() < 5) content::AddMissionRoutes(*h, *world, *plan);
    auto* route = h->WaypointCircuit[kChaseMission - 5]->GetComponent<packages::WaypointCircuit>();
    if (!h->PlayerCar || !route || route->Length() <= 0) {
      state.SkipWithError("no car or no route");
      return;
    }

    const engine::Template chase{"Chase Mission", [](engine::GameObject& root) {
                                   content::BuildMissionCar(root, {.enemy = true, .look = 1});
                                   auto& box = root.AddComponent<engine::BoxCollider>();
                                   box.SetSize(engine::Vec3(10));
                                   box.SetTrigger(true);
                                   auto& handler = root.AddComponent<missions::MissionHandler>();
                                   handler.ThisMissionNo = kChaseMission;
                                   handler.CountDown = 600;
                                 }};
    const content::RoutePose start = content::PoseAlongRoute(*route, 0);
    h->mission_no = kChaseMission;
    h->mission_continue = true;
    engine::GameObject& mission = scene.Instantiate(chase, start.position, start.rotation);
    h->CurrentMission = engine::ObjectRef(&mission);
    const content::RoutePose behind = content::PoseAlongRoute(*route, -kFollowGap);
    engine::Transform& player = h->PlayerCar->GetTransform();
    player.SetPosition(behind.position + engine::Vec3(0, 0.3f, 0));
    player.SetRotation(behind.rotation);
    if (auto* body = h->PlayerCar->GetComponent<engine::Rigidbody>()) {
      body->SetVelocity(engine::Vec3Zero());
      body->SetAngularVelocity(engine::Vec3Zero());
    }
    auto* controller = h->PlayerCar->GetComponent<packages::CarController>();
    const engine::GameObject& chased = mission.Child(0);
    for (int i = 0; i < 2 * kFramesPerSecond; ++i) {  // under way
      if (controller) Follow(*controller, chased);
      runtime.Frame();
    }

    const bench::PhysicsStepTimer physics(scene);
    const engine::Vec3 from = chased.GetTransform().Position();
    double gaps = 0;
    long frames = 0;
    for (auto _ : state) {
      if (controller) Follow(*controller, chased);
      runtime.Frame();
      gaps += glm::distance(player.Position(), chased.GetTransform().Position());
      ++frames;
    }
    state.counters["physics_step_us"] = physics.MeanMicroseconds();
    state.counters["gap_m"] = frames ? gaps / double(frames) : 0;
    // A chase that stood still would have measured the wrong thing.
    if (glm::distance(chased.GetTransform().Position(), from) < 20)
      state.SkipWithError("the chased car did not drive");
  }
  engine::log::SetStderrEnabled(true);
}
// Five seconds of chase per repetition (median of the repetitions reported).
BENCHMARK(BM_ChaseFrame)
    ->Iterations(300)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
