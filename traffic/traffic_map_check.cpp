/*
 * Walks a map's roads, their lanes and the lanes' links, adds a line of text for a mismatch it
 * finds and goes on, so one run can report several. Loops and index checks use the real list
 * sizes, not the stored counts, since those counts are themselves under test. The map is only
 * read; acting on the result is left to the caller.
 */
#include "traffic/traffic_map_check.h"

#include <cstdio>

namespace traffic {

namespace {

std::string Where(int road, int lane) {
  return "traffic: road " + std::to_string(road) + " lane " + std::to_string(lane) + ": ";
}

// Rounds to two decimals, so a gap of 0.054 m, over the default tolerance of 0.05, reads as 0.05.
// Text beyond 31 characters is cut, not overrun.
std::string Metres(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value));
  return text;
}

}  // namespace

std::vector<std::string> CheckTrafficMap(const MapTrafficData& map, float jointTolerance) {
  std::vector<std::string> problems;
  const int roads = int(map.RoadData.size());
  if (map.RoadCount != roads)
    problems.push_back("traffic: the map counts " + std::to_string(map.RoadCount) +
                       " roads but holds " + std::to_string(roads));
  // Null for an id outside the lists. The negative test must precede the cast, which would turn -1
  // into a huge index.
  const auto laneAt = [&](int road, int lane) -> const TrafficLaneData* {
    if (road < 0 || road >= roads) return nullptr;
    const auto& lanes = map.RoadData[std::size_t(road)].Lanes;
    return lane >= 0 && lane < int(lanes.size()) ? &lanes[std::size_t(lane)] : nullptr;
  };

  for (int r = 0; r < roads; ++r) {
    const TrafficRoadData& road = map.RoadData[std::size_t(r)];
    const int lanes = int(road.Lanes.size());
    if (road.LaneCount != lanes)
      problems.push_back("traffic: road " + std::to_string(r) + ": counts " +
                         std::to_string(road.LaneCount) + " lanes but holds " +
                         std::to_string(lanes));
    // The movement and spawn code tests only the sign, so -2 would pass there for an ordinary
    // road.
    if (road.IntersectionID < -1)
      problems.push_back("traffic: road " + std::to_string(r) + ": intersection id " +
                         std::to_string(road.IntersectionID) + " is neither -1 nor an id");
    for (int l = 0; l < lanes; ++l) {
      const TrafficLaneData& lane = road.Lanes[std::size_t(l)];
      if (lane.RoadID != r)
        problems.push_back(Where(r, l) + "says it belongs to road " + std::to_string(lane.RoadID));
      if (lane.JointLaneCount != int(lane.JointLanes.size()))
        problems.push_back(Where(r, l) + "counts " + std::to_string(lane.JointLaneCount) +
                           " joint lanes but holds " + std::to_string(lane.JointLanes.size()));
      if (lane.TotalActiveAIVehicles != int(lane.ActiveAIVehicles.size()))
        problems.push_back(Where(r, l) + "counts " + std::to_string(lane.TotalActiveAIVehicles) +
                           " vehicles but holds " + std::to_string(lane.ActiveAIVehicles.size()));
      const LaneBezierHandler* curve = lane.Bezier.Get();
      if (!curve) {
        problems.push_back(Where(r, l) + "has no lane curve");
        // Without a curve there is no end point to measure the links from, so they stay unchecked.
        continue;
      }
      // Negated so that NaN is reported along with zero and negative lengths.
      if (!(curve->CachedLength > 0))
        problems.push_back(Where(r, l) + "has no baked length");
      const engine::Vec3 end = curve->GetPosition(1, true);
      for (std::size_t j = 0; j < lane.JointLanes.size(); ++j) {
        const JointLaneData& joint = lane.JointLanes[j];
        const std::string link = "joint lane " + std::to_string(j) + " (road " +
                                 std::to_string(joint.RoadID) + " lane " +
                                 std::to_string(joint.LaneID) + ")";
        const TrafficLaneData* next = laneAt(joint.RoadID, joint.LaneID);
        if (!next) {
          problems.push_back(Where(r, l) + link + " does not exist");
          continue;
        }
        if (!next->Bezier) continue;  // reported at that lane
        const float gap = glm::distance(end, next->Bezier->GetPosition(0, true));
        // With a tolerance of 0.05, an end at x = 10 and a start at 10.04 pass; a start at 10.2 is
        // reported as 0.20 m. The negation also catches a NaN gap.
        if (!(gap <= jointTolerance))
          problems.push_back(Where(r, l) + link + " starts " + Metres(gap) +
                             " m from this lane's end");
      }
    }
  }
  return problems;
}

}  // namespace traffic
