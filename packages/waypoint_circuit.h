// The car-AI kit's route: an ordered list of waypoint objects joined into a closed loop, measured
// by distance along the loop. It answers the position and the direction of travel at any
// distance; distances wrap round the loop (a negative one counts back from the start).
//
// The waypoints are `waypoints` when any are given, else this object's children in order. Their
// positions are read once, on the first question (or by Rebuild after they moved). Straight
// routes run from waypoint to waypoint; smoothed ones follow a Catmull-Rom curve through every
// waypoint, still parameterised by the straight distances between them, so distance k of the
// straight route and of the smooth one is the same waypoint.
//
// A route needs two waypoints. With fewer it says so once in the log, naming its object, and
// answers the one waypoint (or its own place) with its own forward as the direction and a
// length of 0.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace packages {

struct RoutePoint {
  engine::Vec3 position{0.0f};
  engine::Vec3 direction{0.0f, 0.0f, 1.0f};  // unit, along the route
};

class WaypointCircuit : public engine::Component {
  ENGINE_COMPONENT(WaypointCircuit)

  std::vector<engine::ObjectRef> waypoints;  // empty: the children, in order
  bool smoothRoute = true;

  // Metres round the loop, back to the first waypoint.
  float Length() const;
  int WaypointCount() const;
  // The waypoint objects the route was measured over.
  const std::vector<engine::ObjectRef>& Waypoints() const;
  // Distance of waypoint i from the first one (i wraps).
  float WaypointDistance(int i) const;

  RoutePoint GetRoutePoint(float dist) const;
  engine::Vec3 GetRoutePosition(float dist) const;
  // Where the route is nearest to `position`, as a distance along it (searched over the
  // straight segments; a smoothed route differs from them by little between close waypoints).
  float NearestDistance(engine::Vec3 position) const;
  // Reads the waypoints' positions again.
  void Rebuild();

 private:
  void EnsureBuilt() const;
  engine::Vec3 StraightPosition(int segment, float t) const;

  // Filled by EnsureBuilt; points_ has the first waypoint again at its end.
  mutable bool built_ = false;
  mutable std::vector<engine::ObjectRef> used_;
  mutable std::vector<engine::Vec3> points_;
  mutable std::vector<float> distances_;  // of points_, from 0 to the length
};

}  // namespace packages
