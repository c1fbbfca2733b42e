// What a frame of an on-foot fight costs: the real game scene on headless services, the ride's
// loading over, the player standing on foot at the spawn and eight soldiers in a ring 12 m
// around firing at it (each shot a turn, a flash and a ray), while the frames are timed. The
// median of the repetitions is reported; counter shots_per_second checks that they did fire.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/runner/runtime.h"
#include "bench/scratch_folder.h"
#include "content/soldiers.h"
#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "missions/enemy_behaviour.h"

namespace {

constexpr int kFramesPerSecond = 60;
constexpr int kSoldiers = 8;
constexpr float kRing = 12;  // metres around the player

void BM_CombatFrame(benchmark::State& state) {
  engine::log::SetStderrEnabled(false);
  bench::ScratchFolder folder("bench-combat-frame");
  {
    app::RuntimeOptions options;
    options.dataDir = folder.Path();
    app::Runtime runtime(std::move(options));
    runtime.Frame();
    engine::Scene& scene = runtime.GetScene();
    engine::GameObject* canvas = scene.Find("Canvas");
    auto* h = canvas ? canvas->GetComponent<game::canvas_handler>() : nullptr;
    if (!h) {
      state.SkipWithError("no canvas_handler in the scene");
      return;
    }
    h->Play(0);
    for (int i = 0; i < 3 * kFramesPerSecond; ++i) runtime.Frame();  // loading screen over
    if (!h->Player) {
      state.SkipWithError("no on-foot player");
      return;
    }

    const engine::Vec3 centre = h->Player->GetTransform().Position();
    engine::GameObject& squad = scene.CreateObject("BenchSquad");
    scene.BeginLoad();
    std::vector<missions::EnemyBehaviour*> soldiers;
    for (int i = 0; i < kSoldiers; ++i) {
      const float angle = 360.0f * float(i) / kSoldiers;
      const float radians = angle * 3.14159265f / 180;
      const engine::Vec3 at = centre + kRing * engine::Vec3(std::sin(radians), 0, std::cos(radians));
      engine::GameObject& soldier = content::AddSoldier(squad, at, angle + 180);
      soldiers.push_back(soldier.GetComponent<missions::EnemyBehaviour>());
    }
    scene.EndLoad();
    runtime.Frame();
    for (missions::EnemyBehaviour* soldier : soldiers) soldier->StartShooting();

    int shots = 0;
    long frames = 0;
    for (auto _ : state) {
      runtime.Frame();
      ++frames;
      for (missions::EnemyBehaviour* soldier : soldiers) shots += soldier->Flash->ActiveSelf();
    }
    // A flash shows for 0.1 s: six frames per shot.
    state.counters["shots_per_second"] =
        frames ? double(shots) / 6 / (double(frames) / kFramesPerSecond) : 0;
    for (missions::EnemyBehaviour* soldier : soldiers)
      if (!soldier->anim || !soldier->anim->IsPlaying(missions::EnemyBehaviour::kFiringClip))
        state.SkipWithError("a soldier stopped firing");
  }
  engine::log::SetStderrEnabled(true);
}
// Five seconds of fighting per repetition.
BENCHMARK(BM_CombatFrame)
    ->Iterations(300)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
