// The car-AI kit's closed route: distances wrap round the loop, a straight route runs along its
// segments, a smoothed one still passes through every waypoint, and a route of fewer than two
// waypoints says so once and answers usable values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "packages/waypoint_circuit.h"
#include "tests/engine/core/math_expect.h"

namespace packages {
namespace {

using engine::Vec3;
using engine::test::VecNear;

class WaypointCircuitTest : public ::testing::Test {
 protected:
  WaypointCircuitTest() { engine::log::SetStderrEnabled(false); }
  ~WaypointCircuitTest() override { engine::log::SetStderrEnabled(true); }

  // A route object with one child per point, in order.
  WaypointCircuit& Route(const std::vector<Vec3>& points, bool smooth,
                         const std::string& name = "Route") {
    engine::GameObject& route = scene.CreateObject(name);
    for (std::size_t i = 0; i < points.size(); ++i)
      scene.CreateObject("Waypoint " + std::to_string(i), &route)
          .GetTransform()
          .SetPosition(points[i]);
    auto& circuit = route.AddComponent<WaypointCircuit>();
    circuit.smoothRoute = smooth;
    return circuit;
  }
  // A 100 m square, counter-clockwise seen from above: east, north, west, south.
  WaypointCircuit& Square(bool smooth) {
    return Route({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}}, smooth);
  }

  engine::CaptureLog log;
  engine::Scene scene;
};

TEST_F(WaypointCircuitTest, AStraightRouteRunsAlongItsSegmentsAndDistancesWrap) {
  WaypointCircuit& square = Square(false);
  EXPECT_FLOAT_EQ(square.Length(), 400);
  EXPECT_EQ(square.WaypointCount(), 4);
  struct Case {
    float dist;
    Vec3 position, direction;
  };
  for (const Case& c : std::vector<Case>{{0, {0, 0, 0}, {1, 0, 0}},
                                         {50, {50, 0, 0}, {1, 0, 0}},
                                         {150, {100, 0, 50}, {0, 0, 1}},
                                         {399, {0, 0, 1}, {0, 0, -1}},
                                         {450, {50, 0, 0}, {1, 0, 0}},     // once round and on
                                         {-50, {0, 0, 50}, {0, 0, -1}},    // back from the start
                                         {-850, {0, 0, 50}, {0, 0, -1}},
                                         {1200, {0, 0, 0}, {1, 0, 0}}}) {
    const RoutePoint p = square.GetRoutePoint(c.dist);
    EXPECT_TRUE(VecNear(p.position, c.position, 1e-3f)) << c.dist;
    EXPECT_TRUE(VecNear(p.direction, c.direction, 1e-3f)) << c.dist;
  }
  EXPECT_TRUE(VecNear(square.GetRoutePosition(std::nanf("")), {0, 0, 0}));
}

TEST_F(WaypointCircuitTest, ASmoothRoutePassesThroughEveryWaypointAndRoundsTheCorners) {
  WaypointCircuit& smooth = Square(true);
  const Vec3 corners[] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(smooth.WaypointDistance(i), 100.0f * float(i));
    EXPECT_TRUE(VecNear(smooth.GetRoutePosition(100.0f * float(i)), corners[i], 1e-3f)) << i;
    EXPECT_TRUE(VecNear(smooth.GetRoutePosition(100.0f * float(i) + 400), corners[i], 1e-3f));
  }
  // Between two corners the curve bows out of the square and heads on smoothly: no kink at a
  // waypoint, the direction just before and just after it nearly the same.
  EXPECT_LT(smooth.GetRoutePosition(50).z, -1.0f);
  const RoutePoint before = smooth.GetRoutePoint(99.8f), after = smooth.GetRoutePoint(100.1f);
  EXPECT_GT(glm::dot(before.direction, after.direction), 0.99f);
  EXPECT_NEAR(glm::length(before.direction), 1.0f, 1e-4f);
}

TEST_F(WaypointCircuitTest, AListOfWaypointsComesBeforeTheChildrenAndRebuildReadsThemAgain) {
  WaypointCircuit& square = Square(false);
  engine::GameObject& a = scene.CreateObject("A");
  engine::GameObject& b = scene.CreateObject("B");
  b.GetTransform().SetPosition({0, 0, 30});
  square.waypoints = {engine::ObjectRef(&a), engine::ObjectRef(&b)};
  square.Rebuild();
  EXPECT_FLOAT_EQ(square.Length(), 60);  // there and back
  EXPECT_TRUE(VecNear(square.GetRoutePosition(45), {0, 0, 15}));
  EXPECT_NEAR(square.NearestDistance({3, 0, 10}), 10, 1e-3f);

  b.GetTransform().SetPosition({0, 0, 40});
  EXPECT_FLOAT_EQ(square.Length(), 60) << "positions are read once";
  square.Rebuild();
  EXPECT_FLOAT_EQ(square.Length(), 80);
}

TEST_F(WaypointCircuitTest, FewerThanTwoWaypointsAreLoggedOnceAndAnswerSafely) {
  struct Case {
    std::vector<Vec3> points;
    Vec3 answer;
  };
  // The route is moved to (7, 0, 9) before the first question; a waypoint moves with it.
  for (const Case& c : std::vector<Case>{{{}, {7, 0, 9}}, {{{5, 0, 5}}, {12, 0, 14}}}) {
    SCOPED_TRACE(c.points.size());
    log.Clear();
    WaypointCircuit& route = Route(c.points, true, "Short Route");
    route.GetTransform().SetPosition({7, 0, 9});
    EXPECT_EQ(route.Length(), 0);
    const RoutePoint p = route.GetRoutePoint(12);
    EXPECT_TRUE(VecNear(p.position, c.answer));
    EXPECT_TRUE(VecNear(p.direction, route.GetTransform().Forward()));
    EXPECT_TRUE(VecNear(route.GetRoutePosition(-3), c.answer));
    EXPECT_EQ(route.NearestDistance({1, 2, 3}), 0);
    EXPECT_EQ(log.Count("WaypointCircuit 'Short Route': " + std::to_string(c.points.size()) +
                        " waypoint(s), a route needs at least two"),
              1);
    scene.DestroyImmediate(route.Object());
  }
}

}  // namespace
}  // namespace packages
