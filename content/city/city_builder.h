// Turns a CityPlan into scene objects under the "World" object: road and intersection surfaces
// on the "Road" layer, pavements with kerbs, buildings, parks, trees, street furniture, the quay
// and the sea with its water volume. The plan itself stays on the world as a CityMap, for the
// minimap, the respawn points and the traffic.
//
// Static colliders are kept few: one slab per road, per block and for the ground, the quay and
// the sea bed; a box per building, lamp post and traffic light, since those stop a car. Benches,
// bins and the cones at some corners are loose props under "StreetFurniture/LooseProps": frozen
// bodies the player's vehicle knocks loose, listed by the UnfreezeManager there.
// Buildings of one type and style share one mesh and one material, and so do trees and props,
// so the renderer draws each kind in one instanced call; the surfaces are merged per district.
#pragma once

#include <vector>

#include "content/city/city_plan.h"
#include "engine/scene/component.h"
#include "packages/minimap.h"

namespace engine {
class GameObject;
}

namespace content::city {

// Layers the city's objects are drawn (and collide) on. "Road" is what wheels and the traffic
// align to; small street objects sit on their own layer so cameras can cull them nearer.
constexpr int kRoadLayer = 8;
constexpr int kStreetPropLayer = 20;
constexpr float kStreetPropCullDistance = 260;  // metres

// Names the city's layers (idempotent); BuildCity calls it.
void NameCityLayers();

// The plan the world was built from.
class CityMap final : public engine::Component {
  ENGINE_COMPONENT(CityMap)
  CityPlan plan;
};

// Builds the city under `world` and keeps the plan there in a CityMap; returns that plan.
const CityPlan& BuildCity(engine::GameObject& world, CityPlan plan);

// The ordinary roads as the minimap draws them: centre line from node to node, and width.
std::vector<packages::MiniMapView::Road> MiniMapRoads(const CityPlan& plan);
// The sea (from the coast line out) and the parks, for the minimap.
std::vector<packages::MiniMapView::Area> MiniMapAreas(const CityPlan& plan);

}  // namespace content::city
