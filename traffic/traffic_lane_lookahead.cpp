// What lies ahead of a place on a lane: other vehicles, the first stretch of the following
// lanes and the player standing beside the lane; the player's horn behind it; and whether a lane
// may be entered.
#include <cmath>

#include "engine/core/check.h"
#include "engine/scene/game_object.h"
#include "packages/bike_controller.h"
#include "packages/car_controller.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

namespace {

engine::Vec2 Flat(engine::Vec3 v) { return {v.x, v.z}; }

// Only signs matter below, so the horizontal differences need no normalising; a zero
// difference counts as inside.
bool NotBehind(engine::Vec2 forward, engine::Vec2 from, engine::Vec2 point) {
  return glm::dot(forward, point - from) >= 0;
}

// Within halfWidth of the lane's centre at `centre`, along the lane's right axis.
bool WithinSideways(engine::Vec2 right, engine::Vec2 centre, float halfWidth, engine::Vec2 point) {
  return NotBehind(right, centre - halfWidth * right, point) &&
         NotBehind(-right, centre + halfWidth * right, point);
}

// A horn heard from this far behind a vehicle makes it give way, metres; the horn's vehicle must
// face within about 45 degrees of the lane's way.
constexpr float kSirenReach = 20;
constexpr float kSameWay = 0.7f;

// The monitored transform rides in a player vehicle whose driver holds the horn key.
bool SoundsHorn(const engine::GameObject& monitored) {
  if (const auto* car = monitored.GetComponentInParent<packages::CarController>())
    return car->HornHeld();
  if (const auto* bike = monitored.GetComponentInParent<packages::BikeController>())
    return bike->HornHeld();
  return false;
}

}  // namespace

bool TrafficLaneManager::SirenBehind(const TrafficLaneData& lane, float progress) const {
  if (!lane.Bezier) return false;
  const engine::Vec2 at = Flat(lane.Bezier->GetPosition(progress, true));
  const engine::Quat rotation = lane.Bezier->GetDirection(progress);
  const engine::Vec2 forward = Flat(rotation * engine::Vec3Forward());
  const engine::Vec2 right = Flat(rotation * engine::Vec3Right());
  const float length = glm::length(forward);
  if (!(length > 0)) return false;
  for (const engine::ObjectRef& monitored : TrafficMonitoredTransforms) {
    if (!monitored || !SoundsHorn(*monitored)) continue;
    const engine::Transform& t = monitored->GetTransform();
    const engine::Vec2 d = Flat(t.Position()) - at;
    const float behind = -glm::dot(d, forward) / length;
    if (behind <= 0 || behind > kSirenReach) continue;
    if (std::abs(glm::dot(d, right)) / length > LaneWidth) continue;
    const engine::Vec2 facing = Flat(t.Forward());
    const float facingLength = glm::length(facing);
    if (facingLength > 0 && glm::dot(facing, forward) / (facingLength * length) >= kSameWay)
      return true;
  }
  return false;
}

BlockageType TrafficLaneManager::GetTrafficBlockState(const TrafficLaneData& SelectedLane,
                                                      float MinProgress,
                                                      float MaxProgress) const {
  // Strictly between: a vehicle never blocks itself (its progress is MinProgress), nor one at
  // exactly its progress.
  for (const AIVehicleLaneData& slot : SelectedLane.ActiveAIVehicles) {
    if (slot.VehicleProgress <= MinProgress || slot.VehicleProgress >= MaxProgress) continue;
    if (!StopForOffRoadCars && !CarObjects[std::size_t(slot.VehicleID)].IsOnRoad) continue;
    return slot.LastBlockageReason == BlockageType::Player ? BlockageType::Player
                                                           : BlockageType::AI;
  }
  return BlockageType::None;
}

BlockageType TrafficLaneManager::IsVehicleInProgress(const TrafficLaneData& SelectedLane,
                                                     float MinProgress, int CalculationMode,
                                                     float DistanceMultiplier) const {
  const LaneShape shape = ShapeOf(SelectedLane);
  ENGINE_CHECK(shape.curve, "a lane without a curve was looked along");
  LaneBezierHandler& curve = *shape.curve;
  const float d = DistanceBetweenVehicles / shape.length;
  const float MaxProgress = MinProgress + d * DistanceMultiplier;
  BlockageType b = GetTrafficBlockState(SelectedLane, MinProgress, MaxProgress);
  if (b != BlockageType::None) return b;
  // Far vehicles look only at their own lane.
  if (CalculationMode >= 2) return BlockageType::None;

  // Near vehicles look further only while somebody is watched: into the following lanes' starts
  // when the stretch runs past this lane's end, and, in mode 0, for a watched transform beside
  // the stretch.
  if (TrafficMonitoredTransforms.empty()) return BlockageType::None;
  if (MaxProgress >= 1) {
    for (const JointLaneData& joint : SelectedLane.JointLanes) {
      const TrafficLaneData& next = ActiveMapTrafficData->RoadData[std::size_t(joint.RoadID)]
                                        .Lanes[std::size_t(joint.LaneID)];
      const LaneShape nextShape = ShapeOf(joint);
      ENGINE_CHECK(nextShape.curve, "a following lane without a curve was looked along");
      const float nextD = DistanceBetweenVehicles / nextShape.length;
      b = GetTrafficBlockState(next, -1, nextD);
      if (b != BlockageType::None) return b;
    }
  }
  if (CalculationMode == 1) return BlockageType::None;

  // Mode 0: a watched transform in the band LaneWidth either side of the look-ahead stretch.
  const engine::Vec2 A = Flat(curve.GetPosition(MinProgress, true));
  const engine::Vec2 B = Flat(curve.GetPosition(MaxProgress, true));
  const engine::Quat rotA = curve.GetDirection(MinProgress);
  const engine::Quat rotB = curve.GetDirection(MaxProgress);
  const engine::Vec2 fA = Flat(rotA * engine::Vec3Forward());
  const engine::Vec2 fB = Flat(rotB * engine::Vec3Forward());
  const engine::Vec2 rA = Flat(rotA * engine::Vec3Right());
  const engine::Vec2 rB = Flat(rotB * engine::Vec3Right());
  for (const engine::ObjectRef& monitored : TrafficMonitoredTransforms) {
    if (!monitored) continue;
    const engine::Vec2 P = Flat(monitored->GetTransform().Position());
    const bool along = NotBehind(fA, A, P) && NotBehind(-fB, B, P);
    const bool beside = WithinSideways(rA, A, LaneWidth, P) || WithinSideways(rB, B, LaneWidth, P);
    if (along && beside) return BlockageType::Player;
  }
  return BlockageType::None;
}

bool TrafficLaneManager::CanJoinLane(const TrafficLaneData& NewLane,
                                     const AIVehicleLaneData& CurVehicleLaneData,
                                     float CarDistance, bool IsRoadChange) const {
  if (!IsRoadChange) {
    // The stretch behind the place, where the lane's own traffic would run into a vehicle
    // changing in, and the stretch beside and ahead of it, where the two would stand in one
    // place.
    const float p = CurVehicleLaneData.VehicleProgress;
    const int mode = CurVehicleLaneData.CalculationMode;
    return IsVehicleInProgress(NewLane, p - 2 * CarDistance, mode, 1.0f) == BlockageType::None &&
           IsVehicleInProgress(NewLane, p - CarDistance, mode, 2.0f) == BlockageType::None;
  }
  const TrafficRoadData& road = ActiveMapTrafficData->RoadData[std::size_t(NewLane.RoadID)];
  if (road.RoadClosed) return false;
  if (road.IntersectionID < 0) {
    const BlockageType b = IsVehicleInProgress(NewLane, 0, 0, 1.0f);
    return b == BlockageType::None || b == BlockageType::PlayerSiren;
  }
  // Inside an intersection only the wait flags count, and another vehicle's claim; no spacing
  // or player check. A claim for a lane that waits for a clear intersection holds every lane
  // that waits; one for an ordinary turning path holds the lanes that wait for a clear one.
  if (NewLane.DontWaitForThisLane && !NewLane.WaitForClearIntersection) return true;
  const TrafficLaneData* claimed = ClaimedByOther(road, CurVehicleLaneData.VehicleID);
  if (NewLane.WaitForClearIntersection) {
    if (claimed) return false;
    for (const TrafficLaneData& other : road.Lanes)
      if (&other != &NewLane && !other.DontWaitForThisLane && other.TotalActiveAIVehicles > 0)
        return false;
    return true;
  }
  if (claimed && claimed->WaitForClearIntersection) return false;
  for (const TrafficLaneData& other : road.Lanes)
    if (other.WaitForClearIntersection && other.TotalActiveAIVehicles > 0) return false;
  return true;
}

const TrafficLaneData* TrafficLaneManager::ClaimedByOther(const TrafficRoadData& road,
                                                          int vehicleId) const {
  if (road.ClaimVehicle < 0 || road.ClaimVehicle == vehicleId) return nullptr;
  const auto& roads = ActiveMapTrafficData->RoadData;
  const JointLaneData& from = road.ClaimFrom;
  if (from.RoadID < 0 || std::size_t(from.RoadID) >= roads.size()) return nullptr;
  const TrafficRoadData& fromRoad = roads[std::size_t(from.RoadID)];
  if (from.LaneID < 0 || from.LaneID >= fromRoad.LaneCount) return nullptr;
  const TrafficLaneData& fromLane = fromRoad.Lanes[std::size_t(from.LaneID)];
  for (const AIVehicleLaneData& slot : fromLane.ActiveAIVehicles) {
    if (slot.VehicleID != road.ClaimVehicle) continue;
    if (slot.VehicleProgress < 1 || slot.ChosenExit < 0 || slot.ChosenExit >= fromLane.JointLaneCount)
      return nullptr;
    const JointLaneData& exit = fromLane.JointLanes[std::size_t(slot.ChosenExit)];
    if (&roads[std::size_t(exit.RoadID)] != &road) return nullptr;
    return &road.Lanes[std::size_t(exit.LaneID)];
  }
  return nullptr;
}

}  // namespace traffic
