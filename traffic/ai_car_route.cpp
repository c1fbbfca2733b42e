// AICarHandler's way back on the navigation mesh: planning the route (a routine that spreads its
// ray casts and mesh queries over frames) and following it by the corners of a mesh path to one
// route point at a time.
//
// A route point lies a quarter of the road's width from one of its edges: twelve probes round the
// nearest edge point find on which side the ground leaves the mesh, a search across the road
// finds the opposite edge, and the mean angle of the off-road probes picks the quarter.
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/routine.h"
#include "traffic/ai_car_handler.h"
#include "traffic/navigation_mesh.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_records.h"

namespace traffic {

namespace {

constexpr float kGroundLift = 5;       // ground rays start this far above a point
constexpr float kGroundReach = 100;    // and reach this far down, for the route's two ends
constexpr float kEndSample = 100;      // mesh within this of the ground under an end
constexpr float kSplitLength = 20;     // densified points lie at most this far apart
constexpr float kRoadRayReach = 50;
constexpr float kPointSample = 50;
constexpr float kEdgeSample = 10;
constexpr float kProbeReach = 50;
constexpr float kProbeRadius = 2;      // probes stand this far round the edge point
constexpr float kOnMesh = 1;           // a probe's ground within this of the mesh is road
constexpr int kProbeStep = 30;         // degrees between probes
constexpr int kEdgeAttempts = 4;
constexpr float kEdgeStride = 5;       // the search across the road steps this far per attempt
constexpr float kAcrossSample = 5;
constexpr float kMinRoadWidth = 5;     // an opposite edge nearer than this is the same edge
constexpr float kMidSample = 15;
constexpr float kFinalLift = 3;
constexpr float kFinalReach = 50;
constexpr float kFollowSample = 150;   // route following finds the mesh within this

// The lowest finite float stands for "no height carried yet".
constexpr float kNoHeight = std::numeric_limits<float>::lowest();

engine::LayerMask RoadOnly() {
  const int road = engine::LayerNames::NameToLayer("Road");
  return road >= 0 ? engine::LayerMask::Of(road) : engine::LayerMask();
}

}  // namespace

std::shared_ptr<const NavigationMesh> AICarHandler::Mesh() const {
  const TrafficLaneManager* manager = Manager();
  if (!manager || !manager->NavMesh || !manager->NavMesh->IsBuilt()) return nullptr;
  return manager->NavMesh;
}

engine::Routine AICarHandler::GeneratePath(engine::Vec3 Destination) {
  // Held for the whole plan: the routine may outlive a manager that lets its mesh go.
  const std::shared_ptr<const NavigationMesh> mesh = Mesh();
  engine::PhysicsWorld* physics = GetServices().physics;
  if (!mesh || !physics) co_return;
  const engine::Vec3 up = engine::Vec3Up(), down = engine::Vec3Down();
  engine::RaycastHit ground;

  // 1, 2. The mesh under the car and under the destination.
  NavMeshHit startHit, endHit;
  // Without a way there the car waits and tries again after the rejoin delay, from where it
  // then is and towards its lane position as it then is; the previous route stays in use.
  if (!physics->Raycast(GetTransform().Position() + kGroundLift * up, down, kGroundReach, &ground) ||
      !mesh->SamplePosition(ground.point, &startHit, kEndSample)) {
    StartRoutine(InitialRejoinPathDelay());
    co_return;
  }
  co_await engine::NextFrame();
  if (!physics->Raycast(Destination + kGroundLift * up, down, kGroundReach, &ground) ||
      !mesh->SamplePosition(ground.point, &endHit, kEndSample)) {
    StartRoutine(InitialRejoinPathDelay());
    co_return;
  }
  co_await engine::NextFrame();

  // 3. The mesh path between them.
  NavMeshPath TemporaryPath;
  if (!mesh->CalculatePath(startHit.position, endHit.position, &TemporaryPath)) {
    StartRoutine(InitialRejoinPathDelay());
    co_return;
  }
  co_await engine::NextFrame();

  // 4. Densify: each segment gives its start corner and the points between, on the road. The
  // last corner is never taken; the destination's own ground point ends the route instead.
  const engine::LayerMask road = RoadOnly();
  std::vector<engine::Vec3> FinalPaths;
  for (std::size_t i = 1; i < TemporaryPath.corners.size(); ++i) {
    const engine::Vec3 from = TemporaryPath.corners[i - 1], to = TemporaryPath.corners[i];
    const int WantedSplits = int(std::ceil(glm::distance(from, to) / kSplitLength));
    float LastY = kNoHeight;
    for (int Split = 0; Split < WantedSplits; ++Split) {
      engine::Vec3 RawSplitPosition = glm::mix(from, to, float(Split) / float(WantedSplits));
      if (LastY != kNoHeight) RawSplitPosition.y = LastY;
      engine::RaycastHit hit;
      if (physics->Raycast(RawSplitPosition, down, kRoadRayReach, &hit, road) ||
          physics->Raycast(RawSplitPosition, up, kRoadRayReach, &hit, road))
        RawSplitPosition = hit.point;
      NavMeshHit sample;
      if (mesh->SamplePosition(RawSplitPosition, &sample, kPointSample)) {
        FinalPaths.push_back(sample.position);
        LastY = sample.position.y;
      } else {
        engine::log::Error("Failed to SamplePosition D:");
      }
      co_await engine::NextFrame();
    }
  }

  // 5. Centre each point between the road's edges.
  std::vector<engine::Vec3> PathTempStorage;
  for (const engine::Vec3& P : FinalPaths) {
    NavMeshHit edge, ClosestEdge;
    if (!mesh->FindClosestEdge(P, &edge) ||
        !mesh->SamplePosition(edge.position, &ClosestEdge, kEdgeSample))
      continue;
    const engine::Vec3 E = ClosestEdge.position;
    engine::Vec3 ForwardComparedToPrevious = -GetTransform().Forward();
    if (!PathTempStorage.empty() && glm::distance(PathTempStorage.back(), E) > 0)
      ForwardComparedToPrevious = glm::normalize(PathTempStorage.back() - E);

    engine::Vec3 OffMeshPositions = engine::Vec3Zero();
    float OffMeshAngles = 0;
    int TotalOffMeshPositions = 0;
    for (int Angle = 0; Angle < 360; Angle += kProbeStep) {
      const engine::Vec3 probe =
          E + engine::AngleAxis(float(Angle), up) * ForwardComparedToPrevious * kProbeRadius;
      engine::RaycastHit hit;
      if (physics->Raycast(probe + kGroundLift * up, down, kProbeReach, &hit)) {
        NavMeshHit onMesh;
        if (!mesh->SamplePosition(hit.point, &onMesh, kOnMesh)) {
          OffMeshPositions += hit.point;
          OffMeshAngles += float(Angle);
          ++TotalOffMeshPositions;
        }
      } else {
        engine::log::Error("Failed to hit ground alignment raycast!");
      }
      co_await engine::NextFrame();
    }
    // Every probe on the road: no side to measure from, so no route point here.
    if (TotalOffMeshPositions == 0) {
      co_await engine::NextFrame();
      continue;
    }
    engine::Vec3 MedianPoint = OffMeshPositions / float(TotalOffMeshPositions);
    MedianPoint.y = E.y;
    const float MedianAngle = OffMeshAngles / float(TotalOffMeshPositions);
    if (!(glm::distance(E, MedianPoint) > 0)) {
      co_await engine::NextFrame();
      continue;
    }
    const engine::Vec3 DirToOtherEdge = glm::normalize(E - MedianPoint);

    bool DiffEdgeFound = false;
    engine::Vec3 O = E;
    for (int EdgeCheckId = 1; EdgeCheckId <= kEdgeAttempts && !DiffEdgeFound; ++EdgeCheckId) {
      NavMeshHit across, otherEdge, opposite;
      if (!mesh->SamplePosition(E + DirToOtherEdge * float(EdgeCheckId) * kEdgeStride, &across,
                                kAcrossSample) ||
          !mesh->FindClosestEdge(across.position, &otherEdge) ||
          !mesh->SamplePosition(otherEdge.position, &opposite, kEdgeSample))
        continue;
      if (glm::distance(opposite.position, E) < kMinRoadWidth) continue;
      O = opposite.position;
      DiffEdgeFound = true;
    }
    if (DiffEdgeFound) {
      const float f = MedianAngle < 180 ? 0.25f : 0.75f;
      NavMeshHit mid;
      if (mesh->SamplePosition(E + (O - E) * f, &mid, kMidSample)) {
        PathTempStorage.push_back(mid.position);
        co_await engine::NextFrame();
      }
    }
    co_await engine::NextFrame();
  }

  // 6. The destination's ground point ends the route, stored in one step.
  engine::RaycastHit last;
  if (physics->Raycast(Destination + kFinalLift * up, down, kFinalReach, &last))
    PathTempStorage.push_back(last.point);
  else
    engine::log::Error("Failed to raycast final point. Final point not added to path list!");
  PathData.GeneratedPath = std::move(PathTempStorage);
  PathData.HasPathGenerated = true;
  // The route starts where the car was when planning began; it has driven on since, so it goes
  // on from the route point nearest to it rather than turning back to the first.
  PathData.CurPathId = NearestRoutePoint(GetTransform().Position());
  PathData.Path.reset();
  // Planning goes on, from where the car then is, for as long as it is off its lane.
  if (SelfVehicleData && !SelfVehicleData->IsOnRoad && !IsDestroyed) GenerateRejoinPath();
}

int AICarHandler::NearestRoutePoint(engine::Vec3 point) const {
  int nearest = 0;
  float best = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < PathData.GeneratedPath.size(); ++i) {
    const float d = glm::distance(PathData.GeneratedPath[i], point);
    if (d < best) {
      best = d;
      nearest = int(i);
    }
  }
  return nearest;
}

void AICarHandler::FollowRoute() {
  engine::Rigidbody* body = SelfBody.Get();
  const std::shared_ptr<const NavigationMesh> mesh = Mesh();
  if (!body || !mesh) return;
  const engine::Vec3 at = body->GetTransform().Position();
  AICarVehicleData& d = PathData;
  if (d.CurPathId < 0 || std::size_t(d.CurPathId) >= d.GeneratedPath.size()) {
    d.HasReachedDestination = true;  // no route point left to drive to
    return;
  }

  if (d.Path) {
    if (d.Path->status != NavMeshPathStatus::PathComplete) return;
    const auto& corners = d.Path->corners;
    if (corners.empty()) return;
    const std::size_t corner = std::min(std::size_t(std::max(d.CornerId, 0)), corners.size() - 1);
    float distance = 0;
    AIInputCalculation(at, corners[corner], distance);
    // On the final route point the corner never advances: the car keeps steering at it.
    if (std::size_t(d.CurPathId) + 1 == d.GeneratedPath.size()) return;
    if (distance <= d.DistanceToReachWaypoint) {
      ++d.CornerId;
      if (std::size_t(d.CornerId) >= corners.size()) UpdateDestination();
    }
    return;
  }

  // A new mesh path to the current route point; no inputs this pass.
  NavMeshHit from, to;
  NavMeshPath path;
  if (!mesh->SamplePosition(at, &from, kFollowSample) ||
      !mesh->SamplePosition(d.GeneratedPath[std::size_t(d.CurPathId)], &to, kFollowSample) ||
      std::isinf(from.position.x) || std::isinf(to.position.x) ||
      !mesh->CalculatePath(from.position, to.position, &path)) {
    d.HasReachedDestination = true;
    return;
  }
  // A path of one corner has nothing after its start to steer at.
  d.CornerId = path.corners.size() > 1 ? 1 : 0;
  d.Path = std::move(path);
}

}  // namespace traffic
