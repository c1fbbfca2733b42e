#include "content/city/lane_network.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "traffic/lane_bezier_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_map_check.h"
#include "traffic/traffic_records.h"

namespace content::city {

using engine::GameObject;
using engine::Vec3;

namespace {

// The lane curves are measured with as many samples as the traffic asks for.
constexpr int kLengthSamples = 10;

void At(GameObject& object, Vec3 position) { object.GetTransform().SetPosition(position); }

}  // namespace

// There are no signals, so the turning paths take turns by their flags:
// - Right turns hug the kerb and cross no other path's lane: they may go at any time and hold
//   nobody up (DontWait).
// - Left turns cross the oncoming traffic: they enter only a box that is empty apart from right
//   turners (Wait).
// - Straight on along an avenue (a road along z) waits only for left turners and for the cross
//   street; straight on across an avenue, where four roads meet, is the cross street and waits
//   for an empty box like a left turn, so crossing streams never drive through each other.
// - At a corner (two roads) nothing crosses: every path goes at any time.
LaneWaitFlags WaitFlagsOf(const CityPlan& plan, LaneLink link) {
  const Road& road = plan.roads[link.road];
  if (!road.IsIntersection()) return {};
  const Lane& lane = plan.LaneAt(link);
  const std::size_t roadsMeeting = plan.nodes[road.from].roads.size();
  if (roadsMeeting <= 2) return {false, true};
  switch (lane.turn) {
    case Turn::Right: return {false, true};
    case Turn::Left: return {true, false};
    case Turn::Straight: {
      const Vec3 along = lane.end - lane.start;
      const bool avenue = std::abs(along.z) >= std::abs(along.x);
      return {roadsMeeting >= 4 && !avenue, false};
    }
    case Turn::None: break;
  }
  return {};
}

traffic::TrafficLaneManager& BuildLaneNetwork(GameObject& world, const CityPlan& plan) {
  engine::Scene& scene = world.GetScene();
  GameObject& root = scene.CreateObject("TrafficLanes", &world);
  auto& manager = root.AddComponent<traffic::TrafficLaneManager>();

  // The authored layer: a start point per lane with its curve, grouped per road.
  std::vector<GameObject*> roadObjects;
  std::vector<std::vector<traffic::LaneBezierHandler*>> curves(plan.roads.size());
  for (std::size_t r = 0; r < plan.roads.size(); ++r) {
    const Road& road = plan.roads[r];
    GameObject& roadObject = scene.CreateObject("Road " + std::to_string(r), &root);
    roadObjects.push_back(&roadObject);
    for (std::size_t l = 0; l < road.lanes.size(); ++l) {
      const Lane& lane = road.lanes[l];
      GameObject& start = scene.CreateObject("Lane " + std::to_string(l), &roadObject);
      At(start, lane.start);
      GameObject& end = scene.CreateObject("End", &start);
      At(end, lane.end);
      auto& curve = start.AddComponent<traffic::LaneBezierHandler>();
      curve.IsStartPoint = true;
      curve.EndPoint = &end;
      for (std::size_t k = 0; k < lane.controls.size(); ++k) {
        GameObject& control = scene.CreateObject("Bezier " + std::to_string(k), &start);
        At(control, lane.controls[k]);
        curve.BezierPoints.push_back(&control);
      }
      const LaneWaitFlags flags = WaitFlagsOf(plan, {int(r), int(l)});
      curve.IsIntersection = road.IsIntersection();
      curve.WaitForClearIntersection = flags.waitForClearIntersection;
      curve.DontWaitForThisLane = flags.dontWaitForThisLane;
      curves[r].push_back(&curve);
    }
  }

  // Baked: the links, the cached points, length and headings, and the records of map 0.
  traffic::MapTrafficData map;
  map.RoadData.reserve(plan.roads.size());
  for (std::size_t r = 0; r < plan.roads.size(); ++r) {
    const Road& road = plan.roads[r];
    traffic::TrafficRoadData records;
    records.RoadObj = roadObjects[r];
    records.IntersectionID = road.intersectionId;
    records.Lanes.reserve(road.lanes.size());
    for (std::size_t l = 0; l < road.lanes.size(); ++l) {
      const Lane& lane = road.lanes[l];
      traffic::LaneBezierHandler& curve = *curves[r][l];
      curve.UpdateCachedPoints();
      curve.GetLength(kLengthSamples, true);
      curve.BakeCachedDirections();
      traffic::TrafficLaneData laneRecord;
      laneRecord.StartLane = &curve.Object();
      laneRecord.EndLane = curve.EndPoint;
      laneRecord.Bezier = &curve;
      laneRecord.RoadID = int(r);
      laneRecord.WaitForClearIntersection = curve.WaitForClearIntersection;
      laneRecord.DontWaitForThisLane = curve.DontWaitForThisLane;
      for (const LaneLink& next : lane.next) {
        laneRecord.JointLanes.emplace_back(next.road, next.lane);
        // A link to no lane gets no start point here; the check below names it.
        const bool known = next.road >= 0 && next.road < int(curves.size()) && next.lane >= 0 &&
                           next.lane < int(curves[std::size_t(next.road)].size());
        if (known) {
          const auto* following = curves[std::size_t(next.road)][std::size_t(next.lane)];
          curve.JointLanes.push_back(&following->Object());
        }
      }
      laneRecord.JointLaneCount = int(laneRecord.JointLanes.size());
      records.Lanes.push_back(std::move(laneRecord));
    }
    records.LaneCount = int(records.Lanes.size());
    map.RoadData.push_back(std::move(records));
  }
  map.RoadCount = int(map.RoadData.size());

  const std::vector<std::string> problems = traffic::CheckTrafficMap(map);
  if (problems.empty()) {
    manager.TrafficData.push_back(std::move(map));
  } else {
    for (const std::string& problem : problems) engine::log::Error(problem);
    engine::log::Error("traffic: the city's lane network failed its check (" +
                       std::to_string(problems.size()) + " problems); no traffic will drive");
  }
  return manager;
}

}  // namespace content::city
