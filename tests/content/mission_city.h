// The generated city of one seed on a physics world, with the five mission routes built on it.
#pragma once

#include <cstdint>
#include <vector>

#include "content/city/city_plan.h"
#include "content/mission_routes.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "packages/waypoint_circuit.h"

namespace content::testing {

class MissionCity {
 protected:
  // The scene takes the address of `physics`, which is declared above it and so is already
  // constructed here.
  explicit MissionCity(std::uint32_t seed) : scene(engine::Services{.physics = &physics}) {
    // A process-wide switch, turned back on by the destructor; the tests read messages from `log`
    // instead.
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    world = &scene.CreateObject("World");
    // The routes are laid along the plan that BuildWorld returns, so the world has to come first.
    plan = &BuildWorld(*world, scene.CreateObject("Main Camera"), seed);
    routes = BuildMissionRoutes(*world, *plan);
  }
  ~MissionCity() { engine::log::SetStderrEnabled(true); }

  // Here and in Layout(), `k` is not range-checked: it must be 0 to 4.
  packages::WaypointCircuit& Circuit(int k) {
    return *routes[std::size_t(k)]->GetComponent<packages::WaypointCircuit>();
  }
  MissionRouteLayout& Layout(int k) {
    return *routes[std::size_t(k)]->GetComponent<MissionRouteLayout>();
  }

  engine::CaptureLog log;
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  engine::Scene scene;
  engine::GameObject* world = nullptr;
  const city::CityPlan* plan = nullptr;
  std::vector<engine::GameObject*> routes;
};

}  // namespace content::testing
