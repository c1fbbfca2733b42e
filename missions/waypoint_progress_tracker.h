// WaypointProgressTracker: moves a mission AI car's target point along its route, a little ahead
// of the car, so that CarAIControl steering at the target follows the route. In the AI-car
// mission kinds (mission numbers 5-9) the route is the scene controller's entry for the mission
// number in play (entry mission_no - 5 of its WaypointCircuit list); otherwise the route
// configured on the car stays.
//
// Smooth progress keeps the target `lookAheadForTargetOffset` (plus a share of the speed) ahead
// of the car's progress along the route, facing the way the route goes further on; point to
// point puts the target on one waypoint after the other as the car comes near each. A target
// built below the car is moved beside it (under the car's parent) at the start.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "packages/waypoint_circuit.h"

namespace missions {

class WaypointProgressTracker : public engine::Component {
  ENGINE_COMPONENT(WaypointProgressTracker)

  enum class ProgressStyle { SmoothAlongRoute = 0, PointToPoint = 1 };

  // The scene controller's route for mission number n is entry n - kFirstRouteMission.
  static constexpr int kFirstRouteMission = 5;
  static constexpr int kLastRouteMission = 9;

  // ------------------------------------------------------------------ fields, in order
  engine::Ref<packages::WaypointCircuit> circuit;
  float lookAheadForTargetOffset = 5;   // metres ahead of the progress point
  float lookAheadForTargetFactor = 0.1f;  // extra metres per m/s of speed
  float lookAheadForSpeedOffset = 10;   // metres ahead where the target's heading is taken
  float lookAheadForSpeedFactor = 0.2f;
  ProgressStyle progressStyle = ProgressStyle::SmoothAlongRoute;
  float pointToPointThreshold = 4;      // metres
  packages::RoutePoint targetPoint;
  packages::RoutePoint speedPoint;
  packages::RoutePoint progressPoint;
  engine::ObjectRef target;
  float progressDistance = 0;
  int progressNum = 0;
  engine::Vec3 lastPosition{0.0f};
  float speed = 0;  // smoothed, m/s

  // ------------------------------------------------------------------ lifecycle
  // The scene controller and its routes exist; the car's other components are awake.
  void Start() override;
  // After the frame's physics steps: the car has moved, the target follows.
  void Update() override;
  // Gone with the car: a target this tracker made goes too.
  void OnDestroy() override;

  // ------------------------------------------------------------------ operations
  // Back to the start of the route.
  void Reset();
  float ProgressDistance() const { return progressDistance; }
  int ProgressNum() const { return progressNum; }

 private:
  void TakeMissionRoute();
  bool RouteUsable();
  void Advance(float share);

  engine::ObjectRef ownTarget_;  // made here for want of a configured one
  bool warnedRoute_ = false;
};

}  // namespace missions
