// The records an AICarHandler keeps for its vehicle: the tuning and wheel references authored on
// each traffic vehicle template (AICarVehicleConfig), the driving inputs and the values derived
// from them (AICarInputs), and the state of the drive back to the lane (AICarVehicleData).
// Plain data; the handler reads and writes them.
//
// Units: metres, seconds, degrees; speeds in miles per hour (forward m/s * 2.23694).
#pragma once

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "traffic/navigation_mesh.h"

namespace engine {
class WheelCollider;
}

namespace traffic {

// Authored on each template; the defaults are those of a new record.
struct AICarVehicleConfig {
  // Drawn wheels spun while the vehicle drives off its lane; entries 0 and 1 are the front ones.
  std::vector<engine::ObjectRef> WheelTransforms;
  // Local Euler angles of each wheel collider's object, captured by Setup.
  std::vector<engine::Vec3> FrontWheelsInitalRotations;
  std::vector<engine::Vec3> RearWheelsInitialRotations;
  // Two of each, one per side (the anti-roll force pairs them). The front ones steer and drive
  // with half the demand; the rear ones alone brake while the handbrake is on.
  std::vector<engine::Ref<engine::WheelCollider>> FrontWheels;
  std::vector<engine::Ref<engine::WheelCollider>> RearWheels;
  engine::Vec3 CenterOfMass = engine::Vec3Zero();  // added once to the body's by Setup
  // Base tyre stiffness; the wheels get base / Slip. 0 (the default) gives no grip at all.
  float ForwardStiffness = 0;
  float SidewaysStiffness = 0;
  float BodyDrag = 0.05f;
  float DamageTaken = 0;  // kept with the template; nothing reads it
  float MaxSteer = 20;    // degrees
  float MaxSpeed = 80;    // mph
  float SpeedPercentLimitSteer = 0.7f;
  float MaxSteerLimit = 0.9f;  // lower bound of the front wheels' steering factor
  float Slip = 1;              // grip divisor
  float Drag = 1;              // drag multiplier, relaxing towards 1
  float ForceAmount = 5500;    // scale of the drive demand and of the brake torque
};

struct AICarInputs {
  float InputAcceleration = 0;  // -1 .. 1, negative drives backwards
  float InputBrake = 0;         // 0 .. 1
  float InputHorizontal = 0;    // -1 .. 1, positive steers right
  float InputVertical = 0;      // cleared for a destroyed vehicle; nothing reads it
  float InputNitro = 0;         // the same
  bool IsHandbrakeActive = false;
  float Speed = 0;         // smoothed forward speed, mph; negative rolling backwards
  float SpeedPercent = 0;  // Clamp01(Speed / MaxSpeed)
  float WantedRPM = 0;     // drive demand, given to the wheels as motor torque
  float RPMPercent = 0;    // Clamp01(WantedRPM / ForceAmount); nothing reads it
  float RaycastHorizontalAdjustment = 0;  // steering correction from the obstacle sensor
  float RaycastSpeedAdjustment = 0;       // throttle factor from the obstacle sensor
  bool WantToReverse = false;  // backing away from an obstacle
  float WantToReverseTimer = 0;
};

// The route back to the lane, and the mesh path to its current route point.
struct AICarVehicleData {
  std::optional<NavMeshPath> Path;          // none: to be computed in the next pass
  std::vector<engine::Vec3> GeneratedPath;  // road points, normally ending under the destination
  int CurPathId = 0;   // the route point being driven to
  int CornerId = 0;    // the corner of the mesh path being steered at
  bool HasReachedDestination = false;  // the route can no longer be followed: rejoin the lane
  bool HasPathGenerated = false;       // a route is there; cleared on rejoining
  float DistanceToReachWaypoint = 15;  // a corner counts as reached within this
};

}  // namespace traffic
