// The city's lane network as the traffic gets it: one lane object per plan lane, map 0 in the
// plan's order with baked lengths and headings, turning paths that give way to the paths they
// cross, and a broken network refused with its road and lane named.
#include "content/city/lane_network.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "traffic/lane_bezier_handler.h"
#include "traffic/traffic_lane_manager.h"
#include "traffic/traffic_map_check.h"

namespace content::city {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr std::uint32_t kSeeds[] = {1, 2, 7, 42, 0xdeadbeef};

class LaneNetwork : public ::testing::Test {
 protected:
  LaneNetwork() { engine::log::SetStderrEnabled(false); }
  ~LaneNetwork() override { engine::log::SetStderrEnabled(true); }

  traffic::TrafficLaneManager& Build(const CityPlan& plan) {
    return BuildLaneNetwork(scene.CreateObject("World"), plan);
  }

  engine::CaptureLog log;
  engine::Scene scene;
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& where) {
  EXPECT_LT(glm::distance(actual, expected), tolerance) << where;
}

TEST_F(LaneNetwork, EveryPlanLaneBecomesABakedLaneOfMapZeroInThePlansOrder) {
  for (std::uint32_t seed : kSeeds) {
    engine::Scene fresh;
    const CityPlan plan = MakeCityPlan(seed);
    auto& manager = BuildLaneNetwork(fresh.CreateObject("World"), plan);
    ASSERT_EQ(manager.TrafficData.size(), 1u) << "seed " << seed;
    const traffic::MapTrafficData& map = manager.TrafficData[0];
    ASSERT_EQ(map.RoadCount, int(plan.roads.size()));
    EXPECT_TRUE(traffic::CheckTrafficMap(map).empty());
    for (int r = 0; r < map.RoadCount; ++r) {
      const Road& road = plan.roads[r];
      const traffic::TrafficRoadData& records = map.RoadData[r];
      EXPECT_EQ(records.IntersectionID, road.intersectionId);
      ASSERT_EQ(records.LaneCount, int(road.lanes.size()));
      EXPECT_EQ(records.RoadObj->Path(), "World/TrafficLanes/Road " + std::to_string(r));
      for (int l = 0; l < records.LaneCount; ++l) {
        const std::string where = "seed " + std::to_string(seed) + " road " +
                                  std::to_string(r) + " lane " + std::to_string(l);
        const Lane& lane = road.lanes[l];
        const traffic::TrafficLaneData& record = records.Lanes[l];
        traffic::LaneBezierHandler& curve = *record.Bezier;
        EXPECT_EQ(record.RoadID, r);
        EXPECT_EQ(record.StartLane.Get(), &curve.Object());
        EXPECT_EQ(record.EndLane.Get(), curve.EndPoint.Get());
        EXPECT_EQ(curve.Object().Parent(), records.RoadObj.Get());
        EXPECT_EQ(curve.EndPoint->Parent(), &curve.Object());
        ASSERT_EQ(curve.BezierPoints.size(), lane.controls.size()) << where;
        EXPECT_EQ(curve.IsIntersection, road.IsIntersection());

        // Where the plan says, along the whole curve.
        EXPECT_EQ(curve.GetPosition(0, true), lane.start) << where;
        EXPECT_EQ(curve.GetPosition(1, true), lane.end) << where;
        for (float t : {0.25f, 0.5f, 0.75f})
          ExpectNear(curve.GetPosition(t, true), lane.PointAt(t), 1e-3f, where);

        // Baked: the length (a straight lane exactly) and the six headings.
        const float chord = glm::distance(lane.start, lane.end);
        if (lane.controls.empty())
          EXPECT_NEAR(curve.CachedLength, chord, 1e-3f) << where;
        else
          EXPECT_GE(curve.CachedLength, chord - 1e-3f) << where;
        for (int k = 0; k < 6; ++k) {
          const float t = float(k) * 0.2f;
          ExpectNear(curve.GetDirection(t) * engine::Vec3Forward(), lane.DirectionAt(t), 1e-4f,
                     where);
        }

        // The links, in the plan's order, each continuing where this lane ends.
        ASSERT_EQ(record.JointLaneCount, int(lane.next.size())) << where;
        ASSERT_EQ(curve.JointLanes.size(), lane.next.size()) << where;
        for (std::size_t j = 0; j < lane.next.size(); ++j) {
          const traffic::JointLaneData& joint = record.JointLanes[j];
          EXPECT_EQ(joint.RoadID, lane.next[j].road);
          EXPECT_EQ(joint.LaneID, lane.next[j].lane);
          const auto& next = *map.RoadData[joint.RoadID].Lanes[joint.LaneID].Bezier;
          EXPECT_EQ(curve.JointLanes[j].Get(), &next.Object());
          EXPECT_LE(glm::distance(curve.GetPosition(1, true), next.GetPosition(0, true)),
                    traffic::kJointLaneTolerance)
              << where;
        }
      }
    }
  }
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

TEST_F(LaneNetwork, ALargeTownPassesTheSameChecks) {
  const CityPlan plan = MakeCityPlan(9, 30);
  traffic::TrafficLaneManager& manager = Build(plan);
  ASSERT_EQ(manager.TrafficData.size(), 1u);
  EXPECT_EQ(manager.TrafficData[0].RoadCount, int(plan.roads.size()));
  EXPECT_TRUE(traffic::CheckTrafficMap(manager.TrafficData[0]).empty());
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

// Whether two flat polylines cross away from their ends (lanes that merge into one end point,
// or fan out from one start, touch there without crossing).
bool Cross(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
  const auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
  for (std::size_t i = 0; i + 1 < a.size(); ++i)
    for (std::size_t j = 0; j + 1 < b.size(); ++j) {
      const Vec2 p = a[i], r = a[i + 1] - a[i], q = b[j], s = b[j + 1] - b[j];
      const float d = cross(r, s);
      if (std::abs(d) < 1e-9f) continue;
      const float t = cross(q - p, s) / d, u = cross(q - p, r) / d;
      const float ta = (float(i) + t) / float(a.size() - 1);
      const float tb = (float(j) + u) / float(b.size() - 1);
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1 && ta > 0.02f && ta < 0.98f && tb > 0.02f &&
          tb < 0.98f)
        return true;
    }
  return false;
}

std::vector<Vec2> Flat(const Lane& lane) {
  std::vector<Vec2> points;
  for (int k = 0; k <= 40; ++k) {
    const Vec3 p = lane.PointAt(float(k) / 40);
    points.push_back(Vec2(p.x, p.z));
  }
  return points;
}

TEST_F(LaneNetwork, CrossingTurningPathsNeverHaveRightOfWayTogether) {
  // One occupied path keeps a vehicle out of the other when either of them waits for a clear
  // intersection and the other is not a lane nobody waits for; right turns are let go.
  for (std::uint32_t seed : kSeeds) {
    const CityPlan plan = MakeCityPlan(seed);
    // The ordinary road each turning path is entered from.
    std::vector<std::vector<int>> approach(plan.roads.size());
    for (int r = 0; r < plan.ordinaryRoads; ++r)
      for (const Lane& lane : plan.roads[r].lanes)
        for (const LaneLink& next : lane.next) {
          auto& from = approach[next.road];
          if (int(from.size()) <= next.lane) from.resize(next.lane + 1, -1);
          from[next.lane] = r;
        }
    int crossings = 0;
    for (int r = plan.ordinaryRoads; r < int(plan.roads.size()); ++r) {
      const Road& junction = plan.roads[r];
      for (int a = 0; a < int(junction.lanes.size()); ++a)
        for (int b = a + 1; b < int(junction.lanes.size()); ++b) {
          const Lane &la = junction.lanes[a], &lb = junction.lanes[b];
          // From the same approach the vehicles are already spaced along one road.
          if (approach[r][a] == approach[r][b]) continue;
          if (!Cross(Flat(la), Flat(lb))) continue;
          ++crossings;
          const LaneWaitFlags fa = WaitFlagsOf(plan, {r, a}), fb = WaitFlagsOf(plan, {r, b});
          const bool excluded = (fa.waitForClearIntersection && !fb.dontWaitForThisLane) ||
                                (fb.waitForClearIntersection && !fa.dontWaitForThisLane);
          const bool rightTurn = la.turn == Turn::Right || lb.turn == Turn::Right;
          EXPECT_TRUE(excluded || rightTurn)
              << "seed " << seed << " intersection road " << r << ": lanes " << a << " and " << b;
        }
    }
    EXPECT_GT(crossings, 0) << seed;
  }
}

TEST_F(LaneNetwork, OnlyTurningPathsGiveWayAndEachInOneWay) {
  const CityPlan plan = MakeCityPlan(1);
  for (int r = 0; r < int(plan.roads.size()); ++r) {
    const Road& road = plan.roads[r];
    for (int l = 0; l < int(road.lanes.size()); ++l) {
      const LaneWaitFlags flags = WaitFlagsOf(plan, {r, l});
      EXPECT_FALSE(flags.waitForClearIntersection && flags.dontWaitForThisLane);
      if (!road.IsIntersection()) {
        EXPECT_EQ(flags, LaneWaitFlags{});
      } else if (plan.nodes[road.from].roads.size() == 2 || road.lanes[l].turn == Turn::Right) {
        // Nothing crosses at a corner, and a right turn goes when it likes.
        EXPECT_TRUE(flags.dontWaitForThisLane);
      }
    }
  }
}

TEST_F(LaneNetwork, ABrokenNetworkIsRefusedWithItsRoadAndLaneNamed) {
  CityPlan plan = MakeCityPlan(1);
  // An ordinary lane that stops short of its turning paths, and one linked to no lane at all.
  Lane& shortLane = plan.roads[3].lanes[1];
  shortLane.end -= glm::normalize(shortLane.end - shortLane.start) * 1.5f;
  plan.roads[5].lanes[2].next.push_back({5, 9});
  traffic::TrafficLaneManager& manager = Build(plan);

  EXPECT_TRUE(manager.TrafficData.empty());
  const LaneLink first = plan.roads[3].lanes[1].next[0];
  EXPECT_TRUE(log.Contains("traffic: road 3 lane 1: joint lane 0 (road " +
                           std::to_string(first.road) + " lane " + std::to_string(first.lane) +
                           ") starts 1.50 m from this lane's end"));
  const std::string missing = "traffic: road 5 lane 2: joint lane " +
                              std::to_string(plan.roads[5].lanes[2].next.size() - 1) +
                              " (road 5 lane 9) does not exist";
  EXPECT_TRUE(log.Contains(missing));
  const auto lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().level, engine::LogLevel::Error);
  EXPECT_NE(lines.back().text.find("no traffic will drive"), std::string::npos);
  // The lanes are still there to look at; only the traffic is refused.
  EXPECT_NE(scene.Find("World/TrafficLanes/Road 3/Lane 1"), nullptr);
}

TEST_F(LaneNetwork, TheWorldCarriesTheNetworkAndItsManager) {
  GameObject& world = scene.CreateObject("World");
  GameObject& camera = scene.CreateObject("Main Camera");
  const CityPlan& plan = BuildWorld(world, camera, 1);
  GameObject* lanes = scene.Find("World/TrafficLanes");
  ASSERT_NE(lanes, nullptr);
  auto* manager = lanes->GetComponent<traffic::TrafficLaneManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(scene.Get<traffic::TrafficLaneManager>(), manager);
  ASSERT_EQ(manager->TrafficData.size(), 1u);
  EXPECT_EQ(lanes->ChildCount(), plan.roads.size());
}

}  // namespace
}  // namespace content::city
