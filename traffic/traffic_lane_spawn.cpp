// Spawning: one vehicle at a random free spot of an ordinary road, and the fill that keeps
// trying until the traffic holds as many vehicles as wanted or the network has no room left.
#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/car_handler_calls.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/vehicle_ref_data.h"

namespace traffic {

namespace {

// A lane whose start a monitored transform is nearer than this gets no new vehicle: the copy
// appears at the lane start before its first movement step takes it to its place.
constexpr float kSpawnHiddenDistance = 50.0f;
// Spawned vehicles weigh their template's mass times AveragePlayerMass / this.
constexpr float kMassDivisor = 6000.0f;

}  // namespace

void TrafficLaneManager::SpawnRandomTrafficVehicle(int ForceRoad, int ForceLane) {
  // The despawn still to finish would empty the lanes under the new vehicle.
  if (!ActiveMapTrafficData || despawning_) return;
  MapTrafficData& map = *ActiveMapTrafficData;
  if (map.RoadCount < 1 || CarTemplates.empty()) return;
  engine::Random& random = Rng();

  if (ForceRoad >= map.RoadCount) {
    engine::log::Error("traffic: no road " + std::to_string(ForceRoad) + " to spawn on");
    return;
  }
  const int r = ForceRoad < 0 ? random.Range(0, map.RoadCount) : ForceRoad;
  TrafficRoadData& road = map.RoadData[std::size_t(r)];
  if (road.IntersectionID >= 0) return;  // never on the turning paths of an intersection
  if (ForceLane >= road.LaneCount) {
    engine::log::Error("traffic: no lane " + std::to_string(ForceLane) + " on road " +
                       std::to_string(r) + " to spawn on");
    return;
  }
  if (road.LaneCount < 1) return;
  const int l = ForceLane < 0 ? random.Range(0, road.LaneCount) : ForceLane;
  TrafficLaneData& lane = road.Lanes[std::size_t(l)];
  if (!lane.Bezier) return;
  LaneBezierHandler& curve = *lane.Bezier;

  // A free spot: nobody within a stopping distance either side of it, nobody waiting at the
  // start of the following lanes when it is that near the end, no player on that stretch.
  const float p = random.Value();
  const float L = curve.GetLength(10, false);
  if (L <= 0) return;
  const float d = DistanceBetweenVehicles / L;
  if (IsVehicleInProgress(lane, p - d, 0, 2.0f) != BlockageType::None) return;

  const engine::Vec3 start = curve.GetPosition(0, true);
  const float hidden = kSpawnHiddenDistance * kSpawnHiddenDistance;
  if (NearestMonitoredDistanceSquared(start) < hidden) return;

  const TrafficCarTemplate& chosen =
      CarTemplates[std::size_t(random.Range(0, int(CarTemplates.size())))];
  if (!chosen.VehicleObj) {
    engine::log::Error("traffic: a vehicle template has no object to copy");
    return;
  }
  engine::GameObject& copy =
      GetScene().Instantiate(*chosen.VehicleObj, start, curve.GetDirection(0));
  const VehicleRefData* refs = copy.GetComponent<VehicleRefData>();
  if (!refs) {
    engine::log::Error("traffic: vehicle template '" + chosen.VehicleObj->name +
                       "' has no VehicleRefData");
    GetScene().DestroyImmediate(copy);
    return;
  }

  // The slot: the vehicle's id is its index in CarObjects.
  const int id = int(CarObjects.size());
  lane.ActiveAIVehicles.emplace_back(id, p, 1.0f, 4);
  ++lane.TotalActiveAIVehicles;
  ++TotalAIVehicles;

  VehicleTrafficData& record = CarObjects.emplace_back();
  record.VehicleObj = &copy;
  record.VehicleBody = refs->Body;
  record.Wheels = refs->Wheels;
  record.HornAudio = refs->HornAudio;
  record.CarHandler = refs->CarHandlerScript;
  record.IsOnRoad = true;

  if (engine::Rigidbody* body = refs->Body.Get()) {
    body->SetDetectCollisions(false);
    body->SetMass(body->Mass() * AveragePlayerMass / kMassDivisor);
  }
  SetupCarHandler(refs->CarHandlerScript.Get(), refs->Body, record, refs->HazardLightsOff,
                  refs->HazardLightsOn);

  // The first calculation mode, from the lane start where the copy stands; the first movement
  // step takes it on to progress p.
  AIVehicleLaneData& slot = lane.ActiveAIVehicles.back();
  UpdateAICalculationMode(slot, lane, start);
  NoteSlotAdded(lane, slot.CalculationMode);
}

int TrafficLaneManager::FillTraffic(int WantedVehicles) {
  const int before = TotalAIVehicles;
  fillRefusedInARow_ = 0;
  FillAttempts(WantedVehicles, WantedVehicles, false, {});
  return TotalAIVehicles - before;
}

void TrafficLaneManager::FillAttempts(int WantedVehicles, int maxSpawns, bool timed,
                                      std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  // Each attempt may be refused (an intersection road, a taken spot, a lane starting near the
  // player), so a streak of refusals, not one, says the network has no room.
  const int limit = TotalAIVehicles + std::max(0, maxSpawns);
  const Clock::time_point begin = timed ? Clock::now() : Clock::time_point();
  Clock::time_point now = begin;
  Clock::duration longestAttempt{};
  int attempts = 0;
  while (TotalAIVehicles < WantedVehicles && TotalAIVehicles < limit &&
         fillRefusedInARow_ < kFillAttemptsWithoutSpawn) {
    // After the first, no attempt starts that the longest of this frame would carry past the
    // deadline. The first always runs: however slow one frame's attempts were (the thread
    // preempted), the fill goes on.
    if (timed && attempts > 0 && now + longestAttempt > deadline) break;
    ++attempts;
    const int count = TotalAIVehicles;
    SpawnRandomTrafficVehicle(-1, -1);
    fillRefusedInARow_ = TotalAIVehicles > count ? 0 : fillRefusedInARow_ + 1;
    if (timed) {
      const Clock::time_point after = Clock::now();
      longestAttempt = std::max(longestAttempt, after - now);
      now = after;
    }
  }
  if (timed)
    longestFillFrame_ = std::max(longestFillFrame_, std::chrono::duration<float>(now - begin).count());
}

void TrafficLaneManager::StartFillTraffic(int WantedVehicles) {
  if (despawning_) return;  // the lanes are being cleared
  if (filling_) {
    fillWanted_ = WantedVehicles;
    return;
  }
  fillWanted_ = WantedVehicles;
  fillFrom_ = TotalAIVehicles;
  fillRefusedInARow_ = 0;
  longestFillFrame_ = 0;
  filling_ = true;
  fillRoutine_ = StartRoutine(DoFillTraffic());
}

engine::Routine TrafficLaneManager::DoFillTraffic() {
  while (true) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<float>(FillSecondsPerFrame));
    FillAttempts(fillWanted_, std::max(1, FillSpawnsPerFrame), true, deadline);
    if (TotalAIVehicles >= fillWanted_ || fillRefusedInARow_ >= kFillAttemptsWithoutSpawn) break;
    co_await engine::NextFrame();
  }
  filling_ = false;
}

void TrafficLaneManager::StopFill() {
  if (!filling_) return;
  StopRoutine(fillRoutine_);
  filling_ = false;
}

float TrafficLaneManager::FillProgress() const {
  if (!filling_) return 1.0f;
  const int span = fillWanted_ - fillFrom_;
  if (span <= 0) return 1.0f;
  return std::clamp(float(TotalAIVehicles - fillFrom_) / float(span), 0.0f, 1.0f);
}

}  // namespace traffic
