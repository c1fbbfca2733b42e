// The world around the spawn point until the generated city replaces it: the cameras' view
// settings, the sun, fog, ground, a crossing of two roads and a ring of buildings.
#pragma once

#include <vector>

#include "packages/minimap.h"

namespace engine {
class GameObject;
class Random;
}  // namespace engine

namespace content {

// Fills `world` (the scene's "World" object) and gives `mainCamera` its camera settings.
void BuildWorld(engine::GameObject& world, engine::GameObject& mainCamera, engine::Random& random);

// The street's roads as the minimap draws them.
std::vector<packages::MiniMapView::Road> StreetRoads();

// Camera settings shared by the vehicle camera and the on-foot character's camera.
void AddGameCamera(engine::GameObject& object);

}  // namespace content
