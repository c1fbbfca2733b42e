// Far vehicles brought back near (RelocateNearMonitored): a vehicle that drove far beyond the
// player waits in a queue, parked underground, until a free lane spot in a band round the first
// monitored transform takes it. The band reaches inside the distance at which vehicles are
// simulated and drawn, so the spot must be out of the main camera's view: outside its frustum,
// beyond its drawing distance or behind a building. Spots ahead of the way the player travels
// are tried first, so the street it drives into fills up.
#include <algorithm>
#include <cmath>

#include "engine/graphics/bounds.h"
#include "engine/graphics/camera.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "traffic/car_handler_calls.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

namespace {

// Half the attempts insist on a spot ahead: within about 70 degrees of the way of travel.
constexpr float kAheadCosine = 0.35f;
// A car is seen by its roof as well as its wheels: the camera looks at this height over the lane.
constexpr float kVisibleHeight = 1.2f;
// The player's moves shorter than this between frames say nothing of its way.
constexpr float kLeastTravel = 0.05f;
// Metres between two sampled candidate places along a lane.
constexpr float kCandidateSpacing = 5.0f;
// The candidates are sampled again once the player is this far from where they were.
constexpr float kCandidatesStale = 10.0f;

// A sampled place is a sum of its lane's shaping points, rounded: a lane whose box stays this far
// outside a band has no place inside it, metres.
constexpr float kBoundsMargin = 1.0f;

// Whether a lane inside the flat box [min, max] may have places between `from` and `to` metres
// from `centre`.
bool BoxMeetsBand(engine::Vec2 min, engine::Vec2 max, engine::Vec3 centre, float from, float to) {
  const engine::Vec2 c(centre.x, centre.z);
  const engine::Vec2 nearest = glm::clamp(c, min, max);
  const engine::Vec2 farthest = glm::max(glm::abs(c - min), glm::abs(c - max));
  return glm::length(nearest - c) <= to + kBoundsMargin &&
         glm::length(farthest) >= from - kBoundsMargin;
}

}  // namespace

void TrafficLaneManager::QueueRelocation(const AIVehicleLaneData& slot,
                                         const TrafficLaneData& lane) {
  if (!ActiveMapTrafficData || slot.VehicleID < 0) return;
  const std::size_t id = std::size_t(slot.VehicleID);
  if (relocationQueued_.size() <= id) relocationQueued_.resize(id + 1, false);
  if (relocationQueued_[id]) return;
  const TrafficRoadData& road = ActiveMapTrafficData->RoadData[std::size_t(lane.RoadID)];
  const int laneID = int(&lane - road.Lanes.data());
  relocationQueued_[id] = true;
  relocationQueue_.push_back({slot.VehicleID, lane.RoadID, laneID});
}

void TrafficLaneManager::RelocateFarVehicles() {
  // The way of travel is followed every frame, moved or not, so a stop keeps the last heading.
  MonitoredTravelDirection();
  if (relocationQueue_.empty()) return;
  const engine::Camera* camera = MainCamera();
  for (int done = 0; done < kRelocationsPerFrame && !relocationQueue_.empty(); ++done) {
    const PendingRelocation pending = relocationQueue_.front();
    relocationQueue_.pop_front();
    relocationQueued_[std::size_t(pending.VehicleID)] = false;
    // One that found no spot is queued again at its next distance check.
    RelocateVehicle(pending, camera);
  }
}

bool TrafficLaneManager::RelocateVehicle(const PendingRelocation& pending,
                                         const engine::Camera* camera) {
  if (std::size_t(pending.VehicleID) >= CarObjects.size()) return false;
  MapTrafficData& map = *ActiveMapTrafficData;
  if (pending.RoadID >= map.RoadCount ||
      pending.LaneID >= map.RoadData[std::size_t(pending.RoadID)].LaneCount)
    return false;
  TrafficLaneData& from =
      map.RoadData[std::size_t(pending.RoadID)].Lanes[std::size_t(pending.LaneID)];
  const auto slotIt =
      std::find_if(from.ActiveAIVehicles.begin(), from.ActiveAIVehicles.end(),
                   [&](const AIVehicleLaneData& s) { return s.VehicleID == pending.VehicleID; });
  // It went on to another lane since it was queued, or came near again: its next distance
  // check decides anew.
  if (slotIt == from.ActiveAIVehicles.end() || slotIt->CalculationMode != 3) return false;
  VehicleTrafficData& vehicle = CarObjects[std::size_t(pending.VehicleID)];
  if (!vehicle.IsOnRoad || IsCarHandlerDestroyed(vehicle.CarHandler.Get())) return false;

  const engine::GameObject* centreObj = nullptr;
  for (const engine::ObjectRef& monitored : TrafficMonitoredTransforms)
    if (monitored) {
      centreObj = monitored.Get();
      break;
    }
  if (!centreObj) return false;
  const engine::Vec3 centre = centreObj->GetTransform().Position();
  const engine::Vec3 travel = travelDirection_;
  const float inner = kRelocationInner, outer = kRelocationOuter;
  const int layer = vehicle.VehicleObj ? vehicle.VehicleObj->Layer() : 0;
  engine::Random& random = relocationRandom_;

  GatherRelocationCandidates(centre, inner, outer);
  if (relocationCandidates_.empty()) return false;

  for (int attempt = 0; attempt < kRelocationAttempts; ++attempt) {
    const RelocationCandidate& candidate = relocationCandidates_[std::size_t(
        random.Range(0, int(relocationCandidates_.size())))];
    TrafficRoadData& road = map.RoadData[std::size_t(candidate.RoadID)];
    if (road.RoadClosed) continue;
    TrafficLaneData& lane = road.Lanes[std::size_t(candidate.LaneID)];
    LaneBezierHandler& curve = *lane.Bezier;
    const float length = curve.GetLength(10, false);
    // Anywhere within half a sample's spacing of the candidate, so spots are not on a grid.
    const float jitter = kCandidateSpacing / length * (random.Value() - 0.5f);
    const float p = std::clamp(candidate.Progress + jitter, 0.0f, 1.0f);
    const engine::Vec3 spot = curve.GetPosition(p, true);
    const float distance = engine::FlatDistance(spot, centre);
    if (distance < inner || distance > outer) continue;
    if (attempt < kRelocationAttempts / 2 && glm::dot(travel, travel) > 0) {
      const engine::Vec3 towards = glm::normalize(engine::Vec3(spot.x - centre.x, 0, spot.z - centre.z));
      if (glm::dot(towards, travel) < kAheadCosine) continue;
    }
    if (IsVehicleInProgress(lane, p - DistanceBetweenVehicles / length, 0, 2.0f) !=
        BlockageType::None)
      continue;
    if (!HiddenFromCamera(camera, spot, layer)) continue;

    // The slot moves with its speed and mode; the level of detail then places the body there.
    AIVehicleLaneData moved(pending.VehicleID, p, slotIt->VehicleSpeed, 3);
    from.ActiveAIVehicles.erase(slotIt);
    --from.TotalActiveAIVehicles;
    lane.ActiveAIVehicles.push_back(moved);
    ++lane.TotalActiveAIVehicles;
    AIVehicleLaneData& slot = lane.ActiveAIVehicles.back();
    vehicle.LastTargetPosition = spot;
    slot.TimeUntilNextDistanceCheck = UpdateAICalculationMode(slot, lane, spot);
    NoteSlotAdded(lane, slot.CalculationMode);
    ++relocatedCount_;
    return true;
  }
  return false;
}

void TrafficLaneManager::GatherRelocationCandidates(engine::Vec3 centre, float inner,
                                                    float outer) {
  if (candidatesValid_ && engine::FlatDistance(centre, candidatesCentre_) < kCandidatesStale) return;
  candidatesValid_ = true;
  candidatesCentre_ = centre;
  relocationCandidates_.clear();
  // Wide by the staleness either side, so a moved player still finds its band inside.
  const float from = std::max(0.0f, inner - kCandidatesStale), to = outer + kCandidatesStale;
  const MapTrafficData& map = *ActiveMapTrafficData;
  for (int r = 0; r < map.RoadCount; ++r) {
    const TrafficRoadData& road = map.RoadData[std::size_t(r)];
    if (road.IntersectionID >= 0) continue;  // no vehicle starts on a turning path
    for (int l = 0; l < road.LaneCount; ++l) {
      const LaneShape shape = ShapeOf(road.Lanes[std::size_t(l)]);
      if (!shape.curve) continue;
      const LaneBezierHandler& curve = *shape.curve;
      const float length = shape.length;
      if (length <= 0) continue;
      // Most of a city's lanes lie wholly inside or beyond the band.
      engine::Vec2 min, max;
      curve.FlatBounds(min, max);
      if (!BoxMeetsBand(min, max, centre, from, to)) continue;
      const int samples = std::max(1, int(length / kCandidateSpacing));
      for (int i = 0; i <= samples; ++i) {
        const float p = float(i) / float(samples);
        const float d = engine::FlatDistance(curve.GetPosition(p, true), centre);
        if (d >= from && d <= to) relocationCandidates_.push_back({r, l, p});
      }
    }
  }
}

const engine::Camera* TrafficLaneManager::MainCamera() {
  // The search walks the whole scene; the camera found stays the main one while it shows.
  const engine::Camera* cached = mainCamera_.Get();
  if (!cached || cached->Destroying() || !cached->Enabled() || !cached->Object().Showing() ||
      !cached->Object().CompareTag("MainCamera"))
    mainCamera_ = engine::Ref<engine::Camera>(engine::Camera::Main(GetScene()));
  return mainCamera_.Get();
}

bool TrafficLaneManager::HiddenFromCamera(const engine::Camera* camera, engine::Vec3 spot,
                                          int layer) const {
  if (!camera) return true;  // nothing looks
  const engine::Vec3 seen = spot + kVisibleHeight * engine::Vec3Up();
  const engine::Vec3 eye = camera->GetTransform().Position();
  const float distance = glm::length(seen - eye);
  if (distance > camera->CullDistance(layer)) return true;
  if (!camera->ViewFrustum().Contains(seen)) return true;
  engine::PhysicsWorld* physics = GetServices().physics;
  if (!physics || distance <= 0) return false;
  engine::RaycastHit hit;
  return physics->Raycast(eye, (seen - eye) / distance, distance, &hit, OcclusionLayer);
}

engine::Vec3 TrafficLaneManager::MonitoredTravelDirection() {
  for (const engine::ObjectRef& monitored : TrafficMonitoredTransforms) {
    if (!monitored) continue;
    const engine::Transform& transform = monitored->GetTransform();
    const engine::Vec3 at = transform.Position();
    const engine::Vec3 moved(at.x - lastMonitoredPosition_.x, 0, at.z - lastMonitoredPosition_.z);
    if (travelKnown_ && glm::length(moved) >= kLeastTravel) {
      travelDirection_ = glm::normalize(moved);
    } else if (glm::dot(travelDirection_, travelDirection_) <= 0) {
      const engine::Vec3 f = transform.Forward();
      const engine::Vec3 flat(f.x, 0, f.z);
      if (glm::length(flat) > 0) travelDirection_ = glm::normalize(flat);
    }
    lastMonitoredPosition_ = at;
    travelKnown_ = true;
    break;
  }
  return travelDirection_;
}

}  // namespace traffic
