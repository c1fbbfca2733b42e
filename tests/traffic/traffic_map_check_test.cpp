// The check a lane network passes before the lane manager gets it: a sound two-road loop, then
// one fault at a time, each reported with the road and lane it is in.
#include "traffic/traffic_map_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace traffic {
namespace {

using engine::Vec3;

// Each test breaks its own copy.
class Loop {
 public:
  // Builds the smallest map that passes the check: road 0 ends at (10,0,0), where road 1 starts,
  // and road 1 ends at the origin, where road 0 starts, so both joins have a gap of zero.
  Loop() {
    // Stays off for as long as a Loop exists; the destructor switches it on again, whatever it was
    // before.
    engine::log::SetStderrEnabled(false);
    // Road 0: one lane east from (0,0,0) to (10,0,0). Road 1 (an intersection): a lane back
    // from (10,0,0) to the start, curved through (5,0,5).
    map.RoadData.resize(2);
    // The counts are stored beside the vectors and the check compares the two, so resizing alone
    // would itself be a fault.
    map.RoadCount = 2;
    map.RoadData[1].IntersectionID = 0;
    AddLane(0, Vec3(0), Vec3(10, 0, 0), false, {1, 0});
    AddLane(1, Vec3(10, 0, 0), Vec3(0), true, {0, 0});
  }
  ~Loop() { engine::log::SetStderrEnabled(true); }

  // Adds a lane with one joint lane and keeps every stored count in step, so that the only fault
  // in a map is the one a test puts there.
  void AddLane(int road, Vec3 start, Vec3 end, bool curved, JointLaneData next) {
    engine::GameObject& s = scene.CreateObject("Lane");
    s.GetTransform().SetPosition(start);
    engine::GameObject& e = scene.CreateObject("End", &s);
    e.GetTransform().SetPosition(end);
    auto& curve = s.AddComponent<LaneBezierHandler>();
    curve.IsStartPoint = true;
    curve.EndPoint = &e;
    if (curved) {
      engine::GameObject& c = scene.CreateObject("Bezier 0", &s);
      c.GetTransform().SetPosition(Vec3(5, 0, 5));
      curve.BezierPoints.push_back(&c);
    }
    // The points are read once the end object and any bend are in place. GetLength is called for
    // its side effect of filling CachedLength, since a lane left at 0 is reported as having no
    // baked length.
    curve.UpdateCachedPoints();
    curve.GetLength(10, true);
    TrafficLaneData lane;
    lane.Bezier = &curve;
    lane.RoadID = road;
    lane.JointLanes.push_back(next);
    lane.JointLaneCount = 1;
    TrafficRoadData& r = map.RoadData[std::size_t(road)];
    r.Lanes.push_back(std::move(lane));
    r.LaneCount = int(r.Lanes.size());
  }

  TrafficLaneData& Lane(int road, int lane) {
    return map.RoadData[std::size_t(road)].Lanes[std::size_t(lane)];
  }

  // Declared before the map and so destroyed after it: the lanes refer to curves that sit on
  // objects of this scene.
  engine::Scene scene;
  MapTrafficData map;
};

// The temporary Loop lives to the end of the full expression, so the curves still exist while the
// check runs.
TEST(MapCheck, ASoundLoopPasses) { EXPECT_TRUE(CheckTrafficMap(Loop().map).empty()); }

// Exactly one line per fault also rules out follow-on reports: when road 1 lane 0 loses its curve,
// road 0 lane 0, which leads onto it, must not be reported for a gap as well.
TEST(MapCheck, EachFaultIsOneLineNamingItsRoadAndLane) {
  const struct {
    const char* what;
    std::function<void(Loop&)> breakIt;
    std::string line;
  } cases[] = {
      {"road count", [](Loop& m) { m.map.RoadCount = 3; },
       "traffic: the map counts 3 roads but holds 2"},
      {"lane count", [](Loop& m) { m.map.RoadData[1].LaneCount = 2; },
       "traffic: road 1: counts 2 lanes but holds 1"},
      {"intersection id", [](Loop& m) { m.map.RoadData[0].IntersectionID = -2; },
       "traffic: road 0: intersection id -2 is neither -1 nor an id"},
      {"own road", [](Loop& m) { m.Lane(1, 0).RoadID = 0; },
       "traffic: road 1 lane 0: says it belongs to road 0"},
      {"joint count", [](Loop& m) { m.Lane(0, 0).JointLaneCount = 2; },
       "traffic: road 0 lane 0: counts 2 joint lanes but holds 1"},
      {"vehicle count", [](Loop& m) { m.Lane(0, 0).TotalActiveAIVehicles = 1; },
       "traffic: road 0 lane 0: counts 1 vehicles but holds 0"},
      {"missing road", [](Loop& m) { m.Lane(0, 0).JointLanes[0].RoadID = 5; },
       "traffic: road 0 lane 0: joint lane 0 (road 5 lane 0) does not exist"},
      {"missing lane", [](Loop& m) { m.Lane(1, 0).JointLanes[0].LaneID = -1; },
       "traffic: road 1 lane 0: joint lane 0 (road 0 lane -1) does not exist"},
      {"gap", [](Loop& m) { m.Lane(0, 0).Bezier->SetPoint(3, Vec3(10, 0, 1.5f)); },
       "traffic: road 0 lane 0: joint lane 0 (road 1 lane 0) starts 1.50 m from this lane's end"},
      {"no curve", [](Loop& m) { m.Lane(1, 0).Bezier.Reset(); },
       "traffic: road 1 lane 0: has no lane curve"},
      {"no length", [](Loop& m) { m.Lane(1, 0).Bezier->CachedLength = 0; },
       "traffic: road 1 lane 0: has no baked length"},
  };
  for (const auto& c : cases) {
    Loop fresh;
    c.breakIt(fresh);
    const auto problems = CheckTrafficMap(fresh.map);
    // An ASSERT, because problems[0] is read next and an empty result has no such element. A
    // failure here ends the test, so later rows are not tried.
    ASSERT_EQ(problems.size(), 1u) << c.what;
    EXPECT_EQ(problems[0], c.line) << c.what;
  }
}

// The same 0.04 m gap passes with the default tolerance and fails at 0.01 m, which shows that the
// argument is used. With the 1.5 m row above, this puts the default somewhere from 0.04 m to below
// 1.5 m.
TEST(MapCheck, AGapWithinTheToleranceIsContinuous) {
  Loop loop;
  loop.Lane(0, 0).Bezier->SetPoint(3, Vec3(10, 0, 0.04f));
  EXPECT_TRUE(CheckTrafficMap(loop.map).empty());
  EXPECT_EQ(CheckTrafficMap(loop.map, 0.01f).size(), 1u);
}

TEST(MapCheck, ADeadEndIsAllowed) {
  Loop loop;
  loop.Lane(1, 0).JointLanes.clear();
  // The count has to follow the cleared list; left at 1 it would be reported as a mismatch and
  // hide what is tested here.
  loop.Lane(1, 0).JointLaneCount = 0;
  EXPECT_TRUE(CheckTrafficMap(loop.map).empty());
}

}  // namespace
}  // namespace traffic
