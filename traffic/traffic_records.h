// The traffic records: the lane network (maps, roads, lanes and the links from a lane to the
// lanes that continue it) and the run-time vehicle data (one record per spawned vehicle, one
// slot per vehicle in the lane it drives on). Plain data; the lane manager keeps the invariants:
//
// - RoadCount == RoadData.size(), LaneCount == Lanes.size(), JointLaneCount == JointLanes.size()
//   (authored data must hold these), TotalActiveAIVehicles == ActiveAIVehicles.size() (every add
//   or remove of a slot changes the count in the same step);
// - a lane's RoadID is the index of its own road, and every JointLaneData names an existing
//   lane of the same map;
// - each spawned vehicle id has exactly one slot in one lane of the active map, and
//   VehicleProgress lies in 0 .. 1.
//
// Records refer to each other by index (map, road, lane and vehicle ids), never by pointer; a
// lane refers to its curve and a vehicle record to its scene objects and controller by weak
// handles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "traffic/lane_bezier_handler.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace traffic {

class AICarHandler;

// The lane manager's enumerations (TrafficLaneManager::ActionWhenHit and so on); declared
// here so that the records below can hold them.
enum class ActionWhenHit : std::int32_t {
  NothingIgnoreCollisions = 0,   // a collision does not take the vehicle off its lane
  StopBecomePhysical = 1,        // it becomes a free physical car with its hazards on
  SmartAIDynamicallyRejoin = 2,  // it drives as a physical car back to its lane slot
};
enum class ActionWhenFar : std::int32_t {
  MoveInactiveUnderground = 0,  // parked at the despawn position
  DisableVehicleObject = 1,     // left where it is, frozen
  // parked underground, then moved onto a free lane spot near a monitored transform, out of
  // the main camera's view
  RelocateNearMonitored = 2,
};
enum class UpdateModes : std::int32_t {
  PerFrame = 0,
  PerPhysicsStep = 1,
};
enum class BlockageType : std::int32_t {
  Player = 0,       // the player, or a queue whose front vehicle the player holds up
  AI = 1,           // another traffic vehicle
  PlayerSiren = 2,  // the player's vehicle sounds its horn right behind, in the same lane
  None = 3,         // the road ahead is free
};

// --- The lane network -------------------------------------------------------------------------

struct JointLaneData {
  JointLaneData(int InRoadID, int InLaneID) : RoadID(InRoadID), LaneID(InLaneID) {}

  int RoadID;  // of the following lane, in the same map
  int LaneID;  // within that road
};

// A vehicle's place in a lane. A new slot starts with zero timers and no blockage, whatever
// the vehicle's previous slot held.
struct AIVehicleLaneData {
  AIVehicleLaneData(int InVehicleID, float InVehicleProgress, float InSpeed,
                    int InCalculationMode)
      : VehicleID(InVehicleID),
        VehicleProgress(InVehicleProgress),
        VehicleSpeed(InSpeed),
        CalculationMode(InCalculationMode) {}

  int VehicleID;          // index in the manager's CarObjects
  float VehicleProgress;  // curve parameter 0 .. 1, held at exactly 1 while waiting at the end
  // Speed factor, 1 is full speed: progress grows by VehicleSpeed * 15 * step / lane length.
  // The speed-up is not clamped, so it can stand slightly above 1.
  float VehicleSpeed;
  // Level of detail: 0 nearest the player .. 3 farthest; 4 at spawn means none assigned yet.
  int CalculationMode;
  float TimeUntilNextProgressCheck = 0;  // seconds
  float TimeUntilNextDistanceCheck = 0;
  float TimeUntilHornCanBeUsedAgain = 0;
  // One step of `seconds` off the three countdowns above.
  void LowerTimers(float seconds) {
    TimeUntilNextProgressCheck -= seconds;
    TimeUntilNextDistanceCheck -= seconds;
    TimeUntilHornCanBeUsedAgain -= seconds;
  }
  BlockageType LastBlockageReason = BlockageType::None;
  // The following lane it will take, an index into its lane's JointLanes, drawn when it first
  // reaches the lane end and kept while it waits there; -1 before.
  int ChosenExit = -1;
};

// One directed lane, travelled from curve parameter 0 to 1.
struct TrafficLaneData {
  engine::ObjectRef StartLane;  // authoring references to the lane's two points
  engine::ObjectRef EndLane;
  engine::Ref<LaneBezierHandler> Bezier;
  int JointLaneCount = 0;  // 0: a dead end
  int RoadID = 0;          // the road that owns this lane
  // Intersection lanes only. Wait: enter only while every other lane of the road that is not
  // marked DontWait is empty. DontWait: never holds back a waiting lane, and may be entered at
  // any time unless it waits itself.
  bool WaitForClearIntersection = false;
  bool DontWaitForThisLane = false;
  std::vector<JointLaneData> JointLanes;
  int TotalActiveAIVehicles = 0;
  int TotalInactiveAIVehicles = 0;  // kept at 0; only the despawn resets it
  std::vector<AIVehicleLaneData> ActiveAIVehicles;  // in the order they entered the lane
};

struct TrafficRoadData {
  engine::ObjectRef RoadObj;  // authoring reference
  int LaneCount = 0;
  // -1: an ordinary road. 0 or more: an intersection road; roads sharing the id form one
  // intersection and close together. Vehicles are never spawned on intersection roads.
  int IntersectionID = -1;
  bool RoadClosed = false;  // no vehicle may enter any of its lanes from a preceding lane
  std::vector<TrafficLaneData> Lanes;
  // Intersection roads only: the vehicle waiting at the end of lane ClaimFrom to enter one of
  // these lanes, for which the lanes that hold it up take nobody new; -1: none. It holds while
  // that vehicle still waits there.
  int ClaimVehicle = -1;
  JointLaneData ClaimFrom{-1, -1};
};

struct MapTrafficData {
  int RoadCount = 0;
  std::vector<TrafficRoadData> RoadData;  // the index is the road id
};

// --- Vehicles -----------------------------------------------------------------------------------

// One spawned vehicle, or in the manager's CarTemplates a template (only VehicleObj and
// FleeWhenHitChance authored there). The "properties" are plain values.
struct VehicleTrafficData {
  VehicleTrafficData() = default;
  VehicleTrafficData(engine::ObjectRef InObj, std::vector<engine::ObjectRef> InWheels,
                     engine::Ref<engine::AudioSource> InHornAudio,
                     engine::Ref<engine::Rigidbody> InBody, engine::Ref<AICarHandler> InCarHandler);

  engine::ObjectRef VehicleObj;
  engine::Ref<engine::Rigidbody> VehicleBody;
  std::vector<engine::ObjectRef> Wheels;  // spun by the alignment step in calculation mode 0
  engine::Ref<engine::AudioSource> HornAudio;
  float Speed = 0;  // copy of the slot's speed factor (a far vehicle's: at its distance checks)
  float FleeWhenHitChance = 0;  // 0 .. 1, authored on templates, not used by the traffic
  float TimeSinceLastValidRaycast = 0;
  engine::Vec3 RaycastUpVector = engine::Vec3Zero();
  float LastYPoint = 0;     // smoothed height the vehicle is placed at
  float RaycastYPoint = 0;  // height of the last ground hit
  float LastYBezierPos = 0;
  engine::Vec3 LastTargetPosition = engine::Vec3Zero();  // where the placement moves it
  engine::Vec3 LaneChangePositionOffset = engine::Vec3Zero();
  engine::Ref<AICarHandler> CarHandler;
  bool IsOnRoad = true;  // false while it is a free physical car after a hit
  bool IsChangingLane = false;
  bool IsAllowedOffRoadMovement = false;
};

// One pooled spark effect; it starts silent.
struct SparkData {
  explicit SparkData(engine::ObjectRef InObj);

  engine::ObjectRef Obj;
  engine::Ref<engine::ParticleSystem> Particle;
};

}  // namespace traffic
