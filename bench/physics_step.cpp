// What one physics step costs in a city-sized world: a grid of static boxes (buildings and road
// slabs), a few dozen loose props resting or asleep, and one car driving on four wheels.
// Arg: the number of static boxes. Every step also checks each static collider's transform
// for moves, so that part grows with the city.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

GameObject& StaticBox(Scene& scene, Vec3 at, Vec3 size) {
  GameObject& o = scene.CreateObject("Static");
  o.GetTransform().SetPosition(at);
  o.AddComponent<BoxCollider>().SetSize(size);
  return o;
}

void BuildCity(Scene& scene, int statics) {
  StaticBox(scene, Vec3(0, -0.5f, 0), Vec3(3000, 1, 3000));  // the ground
  const int side = int(std::ceil(std::sqrt(float(statics))));
  for (int i = 0; i < statics; ++i) {
    const float x = float(i % side) * 30 - float(side) * 15;
    const float z = float(i / side) * 30 - float(side) * 15;
    StaticBox(scene, Vec3(x, 10, z), Vec3(12, 20, 12));
  }
  for (int i = 0; i < 40; ++i) {  // props along a street, most fall asleep
    GameObject& prop = StaticBox(scene, Vec3(float(i) * 2 - 40, 0.5f, 16), Vec3(0.5f, 1, 0.5f));
    prop.AddComponent<Rigidbody>().SetMass(20);
  }
}

WheelCollider* BuildCar(Scene& scene) {
  GameObject& car = scene.CreateObject("Car");
  car.GetTransform().SetPosition(Vec3(0, 0.8f, 15));
  car.AddComponent<Rigidbody>().SetMass(1200);
  car.AddComponent<BoxCollider>().SetSize(Vec3(1.8f, 0.6f, 4.2f));
  WheelCollider* rear = nullptr;
  const Vec3 mounts[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f},
                          {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
  for (const Vec3& mount : mounts) {
    GameObject& w = scene.CreateObject("Wheel", &car);
    w.GetTransform().SetLocalPosition(mount);
    auto& wheel = w.AddComponent<WheelCollider>();
    wheel.radius = 0.35f;
    rear = &wheel;
  }
  return rear;
}

void BM_PhysicsStep(benchmark::State& state) {
  log::SetStderrEnabled(false);
  PhysicsWorld world;
  Scene scene(Services{.physics = &world});
  AttachPhysics(scene, world);
  BuildCity(scene, int(state.range(0)));
  WheelCollider* rear = BuildCar(scene);
  for (int i = 0; i < 150; ++i) scene.RunFrame(Time::kFixedStep);  // settle
  rear->motorTorque = 300;
  for (auto _ : state) world.Step(scene, Time::kFixedStep);
  state.counters["statics"] = double(state.range(0));
  log::SetStderrEnabled(true);
}
BENCHMARK(BM_PhysicsStep)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
