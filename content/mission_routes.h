// The mission AI cars' routes on the generated city's roads, and the triggers placed along them.
//
// A route is a loop round a rectangle of city blocks, counter-clockwise seen from above (north
// up): east along the rectangle's south side, north along its east side, west, then south back.
// It keeps to the inner lane (traffic drives on the right; the inner lane is next to the centre
// line) and takes the city's turning paths through every intersection on the way, left at the
// corners and straight on elsewhere; left turns sweep wide inside the intersection, where a
// right turn's path would graze the pavement's corner. The waypoints are sampled evenly along
// those lanes (every few metres) and smoothed (Catmull-Rom). Distance 0, the route's start, is
// the middle of the first road of the south side, heading east on its inner lane.
//
// Everything follows from the plan, so the same city seed gives the same routes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace game {
class canvas_handler;
}
namespace packages {
class WaypointCircuit;
}

namespace content {
namespace city {
struct CityPlan;
}

struct RouteSpec {
  std::string name = "Route";
  // The rectangle's size in blocks of the city's grid (x along east, z along north). Where no
  // rectangle of that size has roads all round, the nearest size that does is taken.
  int cellsX = 1, cellsZ = 1;
  // Of the fitting rectangles, the one whose centre is nearest this ground point (x, z).
  engine::Vec2 near{0.0f};
  float spacing = 6;  // metres between waypoints
};

// The route as an object under `parent`: a WaypointCircuit (smoothed) whose children are the
// waypoints, each facing along the route. A city without any rectangle of roads (no plan a seed
// makes) is logged and gives a route without waypoints.
engine::GameObject& BuildRoute(engine::GameObject& parent, const city::CityPlan& plan,
                               const RouteSpec& request);

// Where a route is `distance` along it: on the road, facing along the route.
struct RoutePose {
  engine::Vec3 position{0.0f};
  engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float heading = 0;  // degrees about y, 0 = +z (north), 90 = +x (east)
};
RoutePose PoseAlongRoute(const packages::WaypointCircuit& route, float distance);

// Distances along the route at which it passes the centres of the city's intersections, in
// order from the start.
std::vector<float> JunctionsAlong(const packages::WaypointCircuit& route,
                                  const city::CityPlan& plan);

// Trigger sizes: across the route, height, along the route (metres).
// A slow zone brakes a car at full speed for a few metres and lets it go on; a car that enters
// one slower than about 40 km/h stops inside and waits for the next top speed it is given.
inline constexpr engine::Vec3 kSlowZoneSize{16, 4, 8};
// A stop zone is long enough for a car at 120 km/h to brake to a stop inside it.
inline constexpr engine::Vec3 kStopZoneSize{16, 4, 90};
inline constexpr engine::Vec3 kFinishSize{16, 4, 6};

// A box trigger tagged `tag` ("Finish", "BrakeZone") under `parent`, standing on the route
// `distance` along it, its length along the route. It keeps to that place when `parent` is
// moved before its first frame (a mission copy placed after its template built it).
engine::GameObject& PlaceTriggerAlongRoute(engine::GameObject& parent,
                                           packages::WaypointCircuit& route, float distance,
                                           std::string_view tag, engine::Vec3 size);

// Puts the trigger of PlaceTriggerAlongRoute back on its route at its first start.
class RouteMarker : public engine::Component {
  ENGINE_COMPONENT(RouteMarker)
 public:
  engine::Ref<packages::WaypointCircuit> route;
  float distance = 0;
  // The mission copy has been placed; its physics has not stepped yet.
  void Start() override;
};

// What a mission on one of AddMissionRoutes' routes finds along it, as distances from its
// start (metres); kept on the route object. Negative: none.
class MissionRouteLayout : public engine::Component {
  ENGINE_COMPONENT(MissionRouteLayout)
 public:
  std::vector<float> slowZones;     // kSlowZoneSize, just before intersections it crosses
  std::vector<float> stopZones;     // kStopZoneSize, each ending a little before a blocker
  std::vector<float> blockerSpots;  // where a mission's children 2 and 3 may stand
  float finish = -1;                // kFinishSize
};

// Places the layout's triggers ("BrakeZone" for slow and stop zones, "Finish") under
// `missionRoot`. A route object without a layout adds nothing and is logged.
void PlaceMissionTriggers(engine::GameObject& missionRoot, const engine::GameObject& route);

// Five routes under "MissionRoutes" below `world`, entry k for mission number k + 5, each
// starting (distance 0) as described at the top, in different parts of town:
//   0 (mission 5, ram):     a one-block loop near the spawn point; no triggers.
//   1 (mission 6, escort):  a three-by-two-block loop in the south-west; slow zones before the
//                           first three intersections it crosses straight on, a finish at 85%.
//   2 (mission 7, escort through enemies): a two-by-two-block loop in the north-east; stop
//                           zones ending 10 m before blocker spots at about 30% and 60% of the
//                           way (put the mission's children 2 and 3 there), a finish at 90%.
//   3, 4 (missions 8, 9, chase): three-by-three and four-by-two-block loops, south-east and
//                           north-west; no triggers.
// Place each mission copy at PoseAlongRoute(route, 0) so its car stands at the start facing
// along the route, and call PlaceMissionTriggers for its route.
std::vector<engine::GameObject*> BuildMissionRoutes(engine::GameObject& world,
                                                    const city::CityPlan& plan);
// BuildMissionRoutes into h.WaypointCircuit.
void AddMissionRoutes(game::canvas_handler& h, engine::GameObject& world,
                      const city::CityPlan& plan);

}  // namespace content
