// The world the rides take place in: the cameras' view settings, the sun, the fog and the city
// generated from the configured seed (content/city/).
#pragma once

#include <cstdint>
#include <vector>

#include "packages/minimap.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {
namespace city {
struct CityPlan;
}

// Fills `world` (the scene's "World" object) with the city of `citySeed`, gives `mainCamera` its
// camera settings and start pose, and returns the plan, which lives on the world object.
const city::CityPlan& BuildWorld(engine::GameObject& world, engine::GameObject& mainCamera,
                                 std::uint32_t citySeed);

// The plan the scene's "World" was built from; null before BuildWorld.
const city::CityPlan* CityPlanOf(const engine::Scene& scene);

// The city's roads as the minimap draws them (none before BuildWorld).
std::vector<packages::MiniMapView::Road> CityRoads(const engine::Scene& scene);
// The sea and the parks, filled under the minimap's roads.
std::vector<packages::MiniMapView::Area> CityMapAreas(const engine::Scene& scene);

// Camera settings shared by the vehicle camera and the on-foot character's camera.
void AddGameCamera(engine::GameObject& object);

}  // namespace content
