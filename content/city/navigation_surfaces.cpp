/*
 * Turns a city plan into flat triangles for the surfaces cars can drive on, and builds a text key
 * for the plan. Both read only the plan and share no state; the key takes in the seed and extent,
 * so other changes to the plan leave it the same.
 */
#include "content/city/navigation_surfaces.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace content::city {

DrivableSurfaces MakeDrivableSurfaces(const CityPlan& plan) {
  DrivableSurfaces out;
  const float half = kRoadWidth * 0.5f;
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const Road& road = plan.roads[std::size_t(r)];
    const engine::Vec3 a = plan.nodes[std::size_t(road.from)].position;
    const engine::Vec3 b = plan.nodes[std::size_t(road.to)].position;
    // Half a width past each node covers the crossing: nodes at x 0 and 100 give -7 to 107. Roads
    // must run along x or z, since a diagonal would fill its whole bounding box.
    const float x0 = std::min(a.x, b.x) - half, x1 = std::max(a.x, b.x) + half;
    const float z0 = std::min(a.z, b.z) - half, z1 = std::max(a.z, b.z) + half;
    const int base = int(out.vertices.size());
    out.vertices.insert(out.vertices.end(),
                        {{x0, kGroundY, z0}, {x0, kGroundY, z1}, {x1, kGroundY, z1}, {x1, kGroundY, z0}});
    // This winding faces up (+y).
    out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  const Area& bay = plan.spawnBay;
  // A bay without area adds nothing.
  if (bay.min.x < bay.max.x && bay.min.y < bay.max.y) {
    const int base = int(out.vertices.size());
    out.vertices.insert(out.vertices.end(), {{bay.min.x, kGroundY, bay.min.y},
                                             {bay.min.x, kGroundY, bay.max.y},
                                             {bay.max.x, kGroundY, bay.max.y},
                                             {bay.max.x, kGroundY, bay.min.y}});
    out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return out;
}

std::string NavigationKey(const CityPlan& plan) {
  float x0 = std::numeric_limits<float>::max(), z0 = x0;
  float x1 = std::numeric_limits<float>::lowest(), z1 = x1;
  for (const Node& n : plan.nodes) {
    x0 = std::min(x0, n.position.x);
    x1 = std::max(x1, n.position.x);
    z0 = std::min(z0, n.position.z);
    z1 = std::max(z1, n.position.z);
  }
  // Without nodes the extremes would subtract to minus infinity, which lround cannot convert.
  if (plan.nodes.empty()) x0 = x1 = z0 = z1 = 0;
  return std::to_string(plan.seed) + "-" + std::to_string(int(std::lround(x1 - x0))) + "x" +
         std::to_string(int(std::lround(z1 - z0)));
}

}  // namespace content::city
