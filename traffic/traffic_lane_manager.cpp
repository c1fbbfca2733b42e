#include "traffic/traffic_lane_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/graphics/material.h"
#include "engine/graphics/particle_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app_services.h"
#include "engine/scene/scene.h"
#include "traffic/ai_car_handler.h"
#include "traffic/car_handler_calls.h"

namespace traffic {


namespace {

constexpr int kSparkPoolSize = 5;
// The despawn destroys this many vehicles per frame after the first.
constexpr std::size_t kDespawnPerFrame = 20;
// Slots each lane has room for from the start: most lanes never hold more.
constexpr std::size_t kSlotsReserved = 4;

}  // namespace

ENGINE_REGISTER(TrafficLaneManager, c) {
  using M = TrafficLaneManager;
  c.Op("SetActiveMap", &M::SetActiveMap);
  c.Op("SpawnRandomTrafficVehicle", &M::SpawnRandomTrafficVehicle);
  c.Op("FillTraffic", &M::FillTraffic);
  c.Op("StartFillTraffic", &M::StartFillTraffic);
  c.Op("DespawnAllTraffic", &M::DespawnAllTraffic);
  c.Op("CloseRoad", &M::CloseRoad);
  c.Op("CloseIntersection", &M::CloseIntersection);
  c.Op("ResetAllClosedRoads", &M::ResetAllClosedRoads);
  c.Op("ClearMonitoredTransforms", &M::ClearMonitoredTransforms);
}

void TrafficLaneManager::Awake() {
  if (!GetScene().Claim(*this)) return;
  const engine::AppServices* app = GetServices().app;
  CachedGraphicsTier = app ? app->GraphicsTier() : 0;
  CreateSparkPool();
}

void TrafficLaneManager::OnDisable() {
  // A deactivated or destroyed manager loses its routines; the lanes must not keep the slots
  // of vehicles that are gone.
  filling_ = false;
  if (!despawning_) return;
  StopRoutine(despawnRoutine_);
  FinishDespawn();
}

engine::Random& TrafficLaneManager::Rng() { return GetServices().RandomOrFallback(); }

// ------------------------------------------------------------------------------------ sparks

void TrafficLaneManager::CreateSparkPool() {
  if (!HitParticle) return;
  for (int i = 0; i < kSparkPoolSize; ++i) {
    engine::GameObject& spark =
        GetScene().Instantiate(*HitParticle, engine::Vec3Zero(), engine::QuatIdentity());
    SparkPool.emplace_back(&spark);
  }
}

void TrafficLaneManager::ActivateSparkAt(engine::Vec3 InPos) {
  // Only the first five entries take turns, however often the pool was filled.
  if (int(SparkPool.size()) < kSparkPoolSize) return;
  // The size check above keeps this index valid, since SparkID stays within 0 to 4. Without a
  // HitParticle template the pool is empty and impacts show nothing.
  SparkData& spark = SparkPool[std::size_t(SparkID)];
  if (spark.Obj) spark.Obj->GetTransform().SetPosition(InPos);
  if (spark.Particle) spark.Particle->Play(true);
  SparkID = SparkID + 1 >= kSparkPoolSize ? 0 : SparkID + 1;
}

// ------------------------------------------------------------------------------ maps, roads

void TrafficLaneManager::SetActiveMap(int MapID) {
  if (MapID < 0 || MapID >= int(TrafficData.size())) {
    engine::log::Error("traffic: no map " + std::to_string(MapID) +
                       " to make active, the network holds " + std::to_string(TrafficData.size()) +
                       "; traffic stays off");
    CachedActiveMap = -1;
    ActiveMapTrafficData = nullptr;
    return;
  }
  CachedActiveMap = MapID;
  ActiveMapTrafficData = &TrafficData[std::size_t(MapID)];
  RefreshLanes();  // before any vehicle takes a slot, so that every lane gets its room in order
  ResetAllClosedRoads();
  // Queued relocations and their spots name lanes of the map that was active.
  relocationQueue_.clear();
  relocationQueued_.clear();
  candidatesValid_ = false;
}

void TrafficLaneManager::CloseRoad(int RoadID) {
  if (!ActiveMapTrafficData || RoadID < 0 || RoadID >= ActiveMapTrafficData->RoadCount) {
    engine::log::Error("traffic: no road " + std::to_string(RoadID) + " to close");
    return;
  }
  ActiveMapTrafficData->RoadData[std::size_t(RoadID)].RoadClosed = true;
}

// Closes every road that carries the id. An id no road has changes nothing and, unlike in
// CloseRoad, is not logged. Ordinary roads hold a negative IntersectionID, so pass only ids of
// real intersections.
void TrafficLaneManager::CloseIntersection(int IntersectionID) {
  if (!ActiveMapTrafficData) return;
  for (TrafficRoadData& road : ActiveMapTrafficData->RoadData)
    if (road.IntersectionID == IntersectionID) road.RoadClosed = true;
}

void TrafficLaneManager::ResetAllClosedRoads() {
  if (!ActiveMapTrafficData) return;
  for (TrafficRoadData& road : ActiveMapTrafficData->RoadData) road.RoadClosed = false;
}

// Needs an active map; neither the pointer nor the two indices are checked here.
TrafficLaneData& TrafficLaneManager::GetLane(const JointLaneData& LaneData) {
  return ActiveMapTrafficData->RoadData[std::size_t(LaneData.RoadID)]
      .Lanes[std::size_t(LaneData.LaneID)];
}

// ------------------------------------------------------------------- monitored transforms

void TrafficLaneManager::ClearMonitoredTransforms() {
  TrafficMonitoredTransforms.clear();
  CachedTrafficMonitoredTransformCount = 0;
}

void TrafficLaneManager::AddMonitoredTransform(engine::ObjectRef InTransform) {
  TrafficMonitoredTransforms.push_back(std::move(InTransform));
  ++CachedTrafficMonitoredTransformCount;
}

void TrafficLaneManager::RemoveMonitoredTransform(const engine::ObjectRef& InTransform) {
  // Erases all equal entries and lowers the count by as many: a transform added twice takes the
  // count from 2 to 0, keeping it equal to the list's size.
  const auto removed = std::erase(TrafficMonitoredTransforms, InTransform);
  CachedTrafficMonitoredTransformCount -= int(removed);
}

// The result is squared, so compare it with a squared range: 280 m is 78400. With no living
// monitored object it is the largest float, which reads as infinitely far.
float TrafficLaneManager::NearestMonitoredDistanceSquared(engine::Vec3 point) const {
  float nearest = std::numeric_limits<float>::max();
  for (const engine::ObjectRef& monitored : TrafficMonitoredTransforms) {
    if (!monitored) continue;  // a monitored object that was destroyed watches nothing
    const engine::Vec3 d = monitored->GetTransform().Position() - point;
    nearest = std::min(nearest, glm::dot(d, d));
  }
  return nearest;
}

// ------------------------------------------------------------------------------- the passes

bool TrafficLaneManager::PassesMayRun() const {
  // The count includes entries whose object has been destroyed, so the passes go on until those
  // are removed.
  return TotalAIVehicles >= 1 && CachedTrafficMonitoredTransformCount >= 1 &&
         CachedActiveMap >= 0 && ActiveMapTrafficData;
}

void TrafficLaneManager::Update() {
  if (!PassesMayRun()) return;
  // About 35 % of the vehicles in modes 0 to 2 may cast a ground ray per frame on the lowest
  // graphics tier, 40 % otherwise; far vehicles never do.
  RaycastsThisFrame = 0;
  const double k = CachedGraphicsTier == 0 ? 1.75 : 2.0;
  const int detailed = CalcMode0Count + CalcMode1Count + CalcMode2Count;
  MaxRaycastsPerFrame = int(std::ceil(double(detailed) / 5.0 * k));
  RelocateFarVehicles();

  const bool moveHere = UpdateCalculationsOn == UpdateModes::PerFrame;
  const bool placeHere = UpdateMovementOn == UpdateModes::PerFrame;
  if (!moveHere && !placeHere) return;
  RefreshLanes();
  WalkRoads(moveHere, placeHere, false, GetTime().deltaTime);
}

void TrafficLaneManager::FixedUpdate() {
  if (!PassesMayRun()) return;
  RefreshLanes();
  // The physics step's walk runs whatever UpdateMovementOn says: it drives the vehicles
  // knocked off their lanes.
  WalkRoads(UpdateCalculationsOn == UpdateModes::PerPhysicsStep, true, true,
            GetTime().fixedDeltaTime);
}

namespace {

// The first marked lane at `from` or after it; marks.size() when there is none. Most lanes of
// a city hold no near vehicle, so the marks are skipped eight at a time.
std::size_t NextMark(const std::vector<std::uint8_t>& marks, std::size_t from) {
  const std::size_t n = marks.size();
  const std::uint8_t* m = marks.data();
  for (; from < n && from % 8 != 0; ++from)
    if (m[from]) return from;
  for (; from + 8 <= n; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, m + from, sizeof word);
    if (word) break;
  }
  for (; from < n; ++from)
    if (m[from]) return from;
  return n;
}

}  // namespace

void TrafficLaneManager::WalkRoads(bool move, bool place, bool inPhysicsStep, float DeltaTime) {
  MapTrafficData& map = *ActiveMapTrafficData;
  // Roads without a marked lane have nothing to move or place. A walk that moves visits the
  // roads holding a slot, one that only places those holding a near one; marks set during the
  // walk on lanes further on are seen when it gets there.
  const std::vector<std::uint8_t>& roadMarks = move ? occupiedLanes_ : nearLanes_;
  for (std::size_t f = NextMark(roadMarks, 0); f < lanes_.size(); f = NextMark(roadMarks, f)) {
    const int r = lanes_[f].road;
    TrafficRoadData& road = map.RoadData[std::size_t(r)];
    const std::size_t first = std::size_t(laneStart_[std::size_t(r)]);
    const std::size_t end = std::size_t(laneStart_[std::size_t(r) + 1]);
    if (move) {
      for (std::size_t g = first; g < end; ++g) {
        if (!occupiedLanes_[g]) continue;
        const TrafficLaneData& lane = *lanes_[g].lane;
        if (lane.TotalActiveAIVehicles < 1) {
          occupiedLanes_[g] = nearLanes_[g] = 0;
          continue;
        }
        const LaneShape shape = ShapeAt(int(g), lane);
        if (shape.curve)
          MoveLane(road, int(g - first), *shape.curve, shape.length, DeltaTime, &nearLanes_[g]);
      }
    }
    if (place && !PlaceRoad(road, first, inPhysicsStep)) return;
    f = end;
  }
}

int TrafficLaneManager::EntryOf(const TrafficLaneData& lane) const {
  if (lanesMap_ != ActiveMapTrafficData || !ActiveMapTrafficData || lane.RoadID < 0 ||
      lane.RoadID >= lanesRoadCount_)
    return -1;
  const TrafficRoadData& road = ActiveMapTrafficData->RoadData[std::size_t(lane.RoadID)];
  const std::ptrdiff_t l = &lane - road.Lanes.data();
  const int first = laneStart_[std::size_t(lane.RoadID)];
  if (l < 0 || l >= laneStart_[std::size_t(lane.RoadID) + 1] - first) return -1;
  return first + int(l);
}

int TrafficLaneManager::EntryOf(const JointLaneData& link) const {
  if (lanesMap_ != ActiveMapTrafficData || !ActiveMapTrafficData || link.RoadID < 0 ||
      link.RoadID >= lanesRoadCount_ || link.LaneID < 0)
    return -1;
  const int f = laneStart_[std::size_t(link.RoadID)] + link.LaneID;
  return f < laneStart_[std::size_t(link.RoadID) + 1] ? f : -1;
}

TrafficLaneManager::LaneShape TrafficLaneManager::ShapeAt(int entry,
                                                          const TrafficLaneData& lane) const {
  // A curve measured anew or gone since the entries were made: the lane knows better.
  if (entry >= 0 && lanesShapeStamp_ == LaneBezierHandler::ShapeStamp()) {
    const LaneEntry& e = lanes_[std::size_t(entry)];
    if (!e.curve) return {nullptr, 0.0f};
    return {e.curve, e.length > 0 ? e.length : e.curve->GetLength(10, false)};
  }
  LaneBezierHandler* curve = lane.Bezier.Get();
  return {curve, curve ? curve->GetLength(10, false) : 0.0f};
}

TrafficLaneManager::LaneShape TrafficLaneManager::ShapeOf(const JointLaneData& link) const {
  const TrafficLaneData& lane = ActiveMapTrafficData->RoadData[std::size_t(link.RoadID)]
                                    .Lanes[std::size_t(link.LaneID)];
  return ShapeAt(EntryOf(link), lane);
}

void TrafficLaneManager::NoteSlotAdded(const TrafficLaneData& lane, int mode) {
  const int f = EntryOf(lane);
  if (f < 0) return;
  occupiedLanes_[std::size_t(f)] = 1;
  if (mode < 3) nearLanes_[std::size_t(f)] = 1;
}

void TrafficLaneManager::RefreshLanes() {
  MapTrafficData& map = *ActiveMapTrafficData;
  const bool sameLanes = lanesMap_ == &map && lanesRoads_ == map.RoadData.data() &&
                         lanesRoadCount_ == map.RoadCount &&
                         lanesShapeStamp_ == LaneBezierHandler::ShapeStamp();
  if (sameLanes && occupiedForCount_ == TotalAIVehicles) return;
  if (!sameLanes) {
    lanesMap_ = &map;
    lanesRoads_ = map.RoadData.data();
    lanesRoadCount_ = std::max(0, map.RoadCount);
    lanesShapeStamp_ = LaneBezierHandler::ShapeStamp();
    lanes_.clear();
    laneStart_.clear();
    for (int r = 0; r < lanesRoadCount_; ++r) {
      TrafficRoadData& road = map.RoadData[std::size_t(r)];
      laneStart_.push_back(int(lanes_.size()));
      for (int l = 0; l < road.LaneCount; ++l) {
        TrafficLaneData& lane = road.Lanes[std::size_t(l)];
        LaneBezierHandler* curve = lane.Bezier.Get();
        lanes_.push_back({&lane, curve, curve ? curve->CachedLength : 0.0f, r});
        // Room for the first few slots, lane after lane, so that the movement walk finds the
        // slots of one stretch of lanes side by side instead of all over the heap. Only lanes
        // still empty: a slot someone holds keeps its place.
        if (lane.ActiveAIVehicles.empty() && lane.ActiveAIVehicles.capacity() < kSlotsReserved)
          lane.ActiveAIVehicles.reserve(kSlotsReserved);
      }
    }
    laneStart_.push_back(int(lanes_.size()));
  }
  // Which lanes hold a slot; any of them may hold a near one until its movement says.
  occupiedForCount_ = TotalAIVehicles;
  occupiedLanes_.resize(lanes_.size());
  for (std::size_t f = 0; f < lanes_.size(); ++f)
    occupiedLanes_[f] = lanes_[f].lane->TotalActiveAIVehicles > 0;
  nearLanes_ = occupiedLanes_;
}

bool TrafficLaneManager::PlaceRoad(TrafficRoadData& road, std::size_t first, bool inPhysicsStep) {
  const bool place = (UpdateMovementOn == UpdateModes::PerPhysicsStep) == inPhysicsStep;
  // With ShortRoadOptimization the walk of a road stops at its first far vehicle, so it looks
  // at every lane holding a slot; otherwise only the near ones have anything to place.
  const std::uint8_t* marks = (ShortRoadOptimization ? occupiedLanes_ : nearLanes_).data() + first;
  bool keep = true;
  for (int l = 0; l < road.LaneCount && keep; ++l) {
    if (!marks[l]) continue;
    TrafficLaneData& lane = road.Lanes[std::size_t(l)];
    bool near = false;
    for (int s = 0; s < lane.TotalActiveAIVehicles && keep; ++s) {
      const AIVehicleLaneData& slot = lane.ActiveAIVehicles[std::size_t(s)];
      if (slot.CalculationMode >= 3) {
        keep = !ShortRoadOptimization;
        continue;
      }
      near = true;
      VehicleTrafficData& vehicle = CarObjects[std::size_t(slot.VehicleID)];
      const bool onLane = vehicle.IsOnRoad || vehicle.IsAllowedOffRoadMovement;
      if (!inPhysicsStep) {
        if (onLane) PlaceVehicle(vehicle);
        continue;
      }
      if (!vehicle.VehicleBody) return false;
      // A vehicle knocked off its lane gets its physics driving every step.
      if (!onLane) CarHandlerTrafficFixedUpdate(vehicle.CarHandler.Get());
      if (place && onLane && !IsCarHandlerDestroyed(vehicle.CarHandler.Get()))
        PlaceVehicle(vehicle);
    }
    // A lane found with no near slot is left out of the next placements; a walk cut short
    // by ShortRoadOptimization has not looked at all of them.
    if (!near && keep && !ShortRoadOptimization) nearLanes_[first + std::size_t(l)] = 0;
  }
  return true;
}

void TrafficLaneManager::PlaceVehicle(VehicleTrafficData& vehicle) {
  if (!vehicle.VehicleBody) return;
  // A teleport of the body's transform; the movement pass has turned the vehicle already.
  engine::Transform& body = vehicle.VehicleBody->GetTransform();
  engine::Vec3 target = vehicle.LastTargetPosition;
  // A body still at the parking place gets the plain lane target; the sideways offset is added
  // only once it has left there.
  if (body.Position() != DespawnCarPosition &&
      (vehicle.IsAllowedOffRoadMovement || vehicle.IsChangingLane))
    target += vehicle.LaneChangePositionOffset;
  body.SetPosition(target);
}

// -------------------------------------------------------------------------------- despawn

void TrafficLaneManager::DespawnAllTraffic() {
  StopFill();
  if (TotalAIVehicles < 1 || CachedActiveMap < 0) return;
  despawning_ = true;
  despawnNext_ = 0;
  despawnRoutine_ = StartRoutine(DoDespawnAllTraffic());
}

engine::Routine TrafficLaneManager::DoDespawnAllTraffic() {
  TotalAIVehicles = 0;  // both passes idle from here on
  relocationQueue_.clear();
  relocationQueued_.clear();
  candidatesValid_ = false;
  // Vehicle 0 goes at once, then twenty a frame: 0 | 1 .. 20 | 21 .. 40 | ...
  while (despawnNext_ < CarObjects.size()) {
    // Advanced before the destroy and the wait, so that FinishDespawn, if the routine is cut
    // short, carries on with the next vehicle.
    const std::size_t i = despawnNext_++;
    if (engine::GameObject* vehicle = CarObjects[i].VehicleObj.Get())
      GetScene().Destroy(*vehicle);
    if (i % kDespawnPerFrame == 0) co_await engine::NextFrame();
  }
  FinishDespawn();
}

void TrafficLaneManager::FinishDespawn() {
  for (std::size_t i = despawnNext_; i < CarObjects.size(); ++i)
    if (engine::GameObject* vehicle = CarObjects[i].VehicleObj.Get()) GetScene().Destroy(*vehicle);
  despawnNext_ = 0;
  CarObjects.clear();
  // The counters count the vehicles there are: left standing, they would raise the ground-ray
  // budget with every ride.
  CalcMode0Count = CalcMode1Count = CalcMode2Count = CalcMode3Count = 0;
  if (ActiveMapTrafficData)
    for (TrafficRoadData& road : ActiveMapTrafficData->RoadData)
      for (TrafficLaneData& lane : road.Lanes) {
        lane.ActiveAIVehicles.clear();
        lane.TotalActiveAIVehicles = 0;
        lane.TotalInactiveAIVehicles = 0;
      }
  despawning_ = false;
}

}  // namespace traffic
