// The city's lane network for the traffic: one scene object per lane under "World/TrafficLanes"
// (the lane's start point with its curve, its end point and control point as children, grouped
// per road), and the traffic map 0 built from the plan's roads and lanes in the plan's order,
// with its lengths and headings baked. The map is checked before the traffic lane manager gets
// it; a network that fails is logged road by road and lane by lane and the manager is left
// without a map, so the city simply has no traffic.
#pragma once

#include "content/city/city_plan.h"

namespace engine {
class GameObject;
}
namespace traffic {
class TrafficLaneManager;
}

namespace content::city {

// How a turning path gives way inside its intersection.
struct LaneWaitFlags {
  bool waitForClearIntersection = false;
  bool dontWaitForThisLane = false;
  bool operator==(const LaneWaitFlags&) const = default;
};

// The flags of lane `link` (the ordinary roads' lanes have none).
LaneWaitFlags WaitFlagsOf(const CityPlan& plan, LaneLink link);

// Builds "TrafficLanes" under `world` with the lane manager on it, and hands the manager map 0
// when the network passes its check. Returns the manager.
traffic::TrafficLaneManager& BuildLaneNetwork(engine::GameObject& world, const CityPlan& plan);

}  // namespace content::city
