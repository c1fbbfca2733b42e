// AICarHandler back in its lane where it stands: a knocked car that has come to a stop in its own
// lane, or has driven back into it, facing its way, takes its place there instead of driving on
// to the spot it left (often behind it, a turn round in the street away). Its slot moves to that
// point of the lane, so the placement hardly moves the car, and the queue the slot held up
// behind it drives on.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "traffic/ai_car_handler.h"
#include "traffic/lane_bezier_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"

namespace traffic {

namespace {

// How often the car looks for its place where it stands, seconds.
constexpr float kLookInterval = 0.25f;
// Within this of its lane's line (metres, sideways) and this many degrees of its heading.
constexpr float kBesideLane = 1.5f;
constexpr float kAlongLane = 30;
// Tilted further than this many degrees from upright it is not on its wheels.
constexpr float kUprightLimit = 30;
// Slow enough to take its slot at its own speed, mph.
constexpr float kRejoinSpeed = 15;
constexpr float kMetresPerSecondPerMph = 0.44704f;
// Samples along the lane for the nearest point, then one refinement between the two neighbours.
constexpr int kLaneSamples = 24;

struct LanePoint {
  float progress = 0;
  float sideways = 0;  // metres from the lane's line, flat
  engine::Vec3 position = engine::Vec3Zero();
};

// The point of the lane nearest `at`, flat.
LanePoint NearestOnLane(const LaneBezierHandler& curve, engine::Vec3 at) {
  LanePoint best;
  best.sideways = std::numeric_limits<float>::max();
  const auto look = [&](float t) {
    const engine::Vec3 p = curve.GetPosition(t, true);
    const float d = engine::FlatDistance(p, at);
    if (d < best.sideways) best = {t, d, p};
  };
  for (int i = 0; i <= kLaneSamples; ++i) look(float(i) / kLaneSamples);
  const float step = 1.0f / kLaneSamples, centre = best.progress;
  for (int i = -8; i <= 8; ++i) look(std::clamp(centre + step * float(i) / 8, 0.0f, 1.0f));
  return best;
}

}  // namespace

int AICarHandler::OwnVehicleId(TrafficLaneManager& manager) {
  std::deque<VehicleTrafficData>& cars = manager.GetCarData();
  if (VehicleId >= 0 && std::size_t(VehicleId) < cars.size() &&
      &cars[std::size_t(VehicleId)] == SelfVehicleData)
    return VehicleId;
  VehicleId = -1;
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (&cars[i] == SelfVehicleData) VehicleId = int(i);
  return VehicleId;
}

AICarHandler::OwnSlot AICarHandler::FindOwnSlot() {
  OwnSlot own;
  own.manager = GetScene().Get<TrafficLaneManager>();
  if (!own.manager || !SelfVehicleData) return own;
  MapTrafficData* map = own.manager->ActiveMapData();
  const int id = OwnVehicleId(*own.manager);
  if (!map || id < 0) return own;
  for (TrafficRoadData& road : map->RoadData)
    for (TrafficLaneData& lane : road.Lanes)
      for (AIVehicleLaneData& slot : lane.ActiveAIVehicles)
        if (slot.VehicleID == id && lane.Bezier) {
          own.lane = &lane;
          own.slot = &slot;
          return own;
        }
  return own;
}

namespace {

// Whether the slot could stand at `progress` of its lane: no other slot within a stopping
// distance either way.
bool PlaceIsFree(const TrafficLaneManager& manager, TrafficLaneData& lane,
                 const AIVehicleLaneData& slot, float progress) {
  const float length = lane.Bezier->GetLength(10, false);
  if (!(length > 0)) return false;
  const float spacing = manager.DistanceBetweenVehicles / length;
  for (const AIVehicleLaneData& other : lane.ActiveAIVehicles)
    if (&other != &slot && std::abs(other.VehicleProgress - progress) < spacing) return false;
  return true;
}

}  // namespace

void AICarHandler::MovePlaceNearCar() {
  const OwnSlot own = FindOwnSlot();
  if (!own.slot) return;
  const LanePoint at = NearestOnLane(*own.lane->Bezier, GetTransform().Position());
  // Only on along the lane: behind its place the lane may hold the queue it kept waiting.
  if (at.progress <= own.slot->VehicleProgress ||
      !PlaceIsFree(*own.manager, *own.lane, *own.slot, at.progress))
    return;
  own.slot->VehicleProgress = at.progress;
  SelfVehicleData->LastTargetPosition = at.position;
}

bool AICarHandler::RejoinWhereItStands() {
  TimeToLaneLook -= GetTime().deltaTime;
  if (TimeToLaneLook > 0) return false;
  TimeToLaneLook = kLookInterval;
  const engine::Rigidbody* body = SelfBody.Get();
  if (!body || std::abs(Inputs.Speed) > kRejoinSpeed) return false;
  const OwnSlot own = FindOwnSlot();
  if (!own.slot) return false;
  LaneBezierHandler& curve = *own.lane->Bezier;

  const engine::Transform& self = GetTransform();
  if (self.Up().y < std::cos(glm::radians(kUprightLimit))) return false;  // not on its wheels
  const LanePoint at = NearestOnLane(curve, self.Position());
  if (at.sideways > kBesideLane) return false;
  engine::Vec3 way = curve.GetVelocity(at.progress), forward = self.Forward();
  way.y = forward.y = 0;
  if (!(glm::length(way) > 0) || !(glm::length(forward) > 0)) return false;
  if (glm::dot(glm::normalize(way), glm::normalize(forward)) < std::cos(glm::radians(kAlongLane)))
    return false;
  if (!PlaceIsFree(*own.manager, *own.lane, *own.slot, at.progress)) return false;

  own.slot->VehicleProgress = at.progress;
  // It goes on at the speed it has, not from a standstill.
  own.slot->VehicleSpeed = std::clamp(Inputs.Speed * kMetresPerSecondPerMph /
                                          TrafficLaneManager::kFullSpeed, 0.0f, 1.0f);
  SelfVehicleData->LastTargetPosition = at.position;
  return true;
}

}  // namespace traffic
