// The city's drivable surfaces as triangles, for the traffic's navigation mesh: each ordinary
// road's slab from kerb to kerb and from node to node (the intersections' squares lie inside the
// slabs of the roads that meet there) and the spawn bay, at road height.
#pragma once

#include <string>
#include <vector>

#include "content/city/city_plan.h"

namespace content::city {

struct DrivableSurfaces {
  std::vector<engine::Vec3> vertices;
  std::vector<int> triangles;  // three indices into vertices each, facing up
};

DrivableSurfaces MakeDrivableSurfaces(const CityPlan& plan);

// What a saved navigation mesh of this city is known by: its seed and size in metres
// ("1234-1220x1160"), so that another city never reads it.
std::string NavigationKey(const CityPlan& plan);

}  // namespace content::city
