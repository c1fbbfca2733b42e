// A ride in the real game for the benchmarks (the main menu's first frame, the first car
// spawned, the loading screen over and the player in the car), and a timer of its physics steps.
#pragma once

#include <chrono>

#include "app/runner/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"

namespace bench {

constexpr int kFramesPerSecond = 60;

// The scene controller with the player sitting in the first car; null (with nothing started)
// when the scene has no controller.
inline game::canvas_handler* StartRideInCar(app::Runtime& runtime) {
  runtime.Frame();
  engine::GameObject* canvas = runtime.GetScene().Find("Canvas");
  auto* h = canvas ? canvas->GetComponent<game::canvas_handler>() : nullptr;
  if (!h) return nullptr;
  h->Play(0);
  for (int i = 0; i < 3 * kFramesPerSecond; ++i) runtime.Frame();  // loading screen over
  h->EnterExitPlayer();
  return h;
}

// Times the physics steps of the scene's frames from now on (the same step the runtime attached).
class PhysicsStepTimer {
 public:
  explicit PhysicsStepTimer(engine::Scene& scene) : scene_(scene) {
    engine::PhysicsWorld& physics = *scene.GetServices().physics;
    scene.SetPhysicsStep([this, &scene, &physics](float dt) {
      const auto begin = std::chrono::steady_clock::now();
      physics.Step(scene, dt);
      spent_ += std::chrono::steady_clock::now() - begin;
      ++steps_;
    });
  }
  // The scene steps its world untimed again.
  ~PhysicsStepTimer() {
    engine::PhysicsWorld& physics = *scene_.GetServices().physics;
    scene_.SetPhysicsStep([scene = &scene_, &physics](float dt) { physics.Step(*scene, dt); });
  }
  PhysicsStepTimer(const PhysicsStepTimer&) = delete;
  PhysicsStepTimer& operator=(const PhysicsStepTimer&) = delete;
  // The mean time of one step, microseconds (0 before any).
  double MeanMicroseconds() const {
    return steps_ ? std::chrono::duration<double, std::micro>(spent_).count() / double(steps_) : 0;
  }

 private:
  engine::Scene& scene_;
  std::chrono::steady_clock::duration spent_{};
  long steps_ = 0;
};

}  // namespace bench
