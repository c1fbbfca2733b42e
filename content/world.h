// The world the rides take place in: the cameras' view settings, the sun, the fog and the city
// generated from the configured seed and size (content/city/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "content/city/city_plan.h"
#include "packages/minimap.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace traffic {
class NavigationMesh;
}

namespace content {

// Fills `world` (the scene's "World" object) with the city of `citySeed` and `blocksPerSide`
// (city_plan.h), gives `mainCamera` its camera settings and start pose, and returns the plan,
// which lives on the world object.
const city::CityPlan& BuildWorld(engine::GameObject& world, engine::GameObject& mainCamera,
                                 std::uint32_t citySeed,
                                 int blocksPerSide = city::kDefaultBlocksPerSide);

// The plan the scene's "World" was built from; null before BuildWorld.
const city::CityPlan* CityPlanOf(const engine::Scene& scene);

// The city's roads as the minimap draws them (none before BuildWorld).
std::vector<packages::MiniMapView::Road> CityRoads(const engine::Scene& scene);
// The sea and the parks, filled under the minimap's roads.
std::vector<packages::MiniMapView::Area> CityMapAreas(const engine::Scene& scene);

// The city's navigation mesh for the traffic: read from cacheFolder when a save of this city and
// builder is there, else built from the roads and saved there (no folder: built, not saved).
// Null, with one line in the log, when it cannot be built; a bad save is logged and rebuilt.
std::shared_ptr<const traffic::NavigationMesh> CityNavigationMesh(
    const city::CityPlan& plan, const std::filesystem::path& cacheFolder);

// Camera settings shared by the vehicle camera and the on-foot character's camera.
void AddGameCamera(engine::GameObject& object);

}  // namespace content
