// The AI car of the car missions (kinds 5-9): a car in the look of the traffic, driven by the
// car-AI kit along the route of the mission in play.
//
// The car is built at the mission root's origin, facing the root's forward, its tyres on the
// root's ground: place the mission copy at its route's start (content/mission_routes.h) and the
// car stands there facing along the route. It is on layer Default (never the traffic's "AIcar":
// the traffic takes that layer for its own cars) and carries a Rigidbody, its shell, the
// kit's AiCarController, CarAIControl (driving, its target the tracker's) and
// WaypointProgressTracker. Its children, by index:
//   0 "Body"            the traffic car's body mesh
//   1 "WheelColliders"  "WheelCollider FL", "FR", "RL", "RR"
//   2 "Wheels"          the drawn wheels, in the same order
//   3 "HazardLights"
//   4 "DamageEffect"    smoke and fire, hidden: what a hit shows
//   5 "AICar Waypoint Target"  the point the tracker moves along the route; at the car's start
//                              the tracker moves it beside the car, as the mission root's last
//                              child, so that it does not ride along with the car
#pragma once

#include "engine/scene/game_object.h"

namespace content {

struct MissionCarOptions {
  // Tagged "Enemy", so that missiles hit it: the chase kinds 8 and 9.
  bool enemy = false;
  // The traffic kind it looks like (TrafficCarLook).
  int look = 0;
  // The route it follows outside the mission numbers 5-9 (inside them the tracker takes the
  // scene controller's); may be empty.
  engine::ObjectRef route = {};
};

// Builds the car as the next child of `missionRoot`; call it first, so that it is child 0.
// A root that already has children is logged (the mission would not find its car) and gets
// the car all the same.
engine::GameObject& BuildMissionCar(engine::GameObject& missionRoot,
                                    const MissionCarOptions& options = {});

}  // namespace content
