// Inside the city builder: the pieces city_builder.cpp assembles, each under its own parent.
#pragma once

#include <memory>

#include "content/city/city_plan.h"

namespace engine {
class GameObject;
class Mesh;
struct Material;
}  // namespace engine

namespace content::city {

// A renderer for a shared mesh and material on `object`.
void Draw(engine::GameObject& object, std::shared_ptr<const engine::Mesh> mesh,
          std::shared_ptr<const engine::Material> material);

// Marks the colliders under `object` as still: they share one collision object per district
// (queries and contacts still name each one). Returns `object`.
engine::GameObject& GroupStatics(engine::GameObject& object);

// Buildings with window facades, one box collider each.
void BuildBuildings(engine::GameObject& parent, const CityPlan& plan);
// Trees, lamp posts, benches, bins and traffic lights.
void BuildStreetFurniture(engine::GameObject& parent, const CityPlan& plan);

}  // namespace content::city
