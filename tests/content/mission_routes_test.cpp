// The mission routes on the generated city: loops that keep to the road surface on the right-hand
// side, through several intersections, the same for the same seed, with the escort and blocker
// routes' zones where a car can use them; and the triggers placed along a route stay on it when
// their mission copy is moved.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "mission_city.h"

namespace content {
namespace {

using engine::Vec2;
using engine::Vec3;

// How far inside the road surface (the union of the roads' slabs, kerb to kerb) a point is;
// negative outside it.
float InsideRoads(const city::CityPlan& plan, Vec3 p) {
  // Starts far below any real depth, so the first road replaces it; a plan without roads would
  // return -1e9.
  float best = -1e9f;
  const float half = city::kRoadWidth * 0.5f;
  // Only the first `ordinaryRoads` entries of plan.roads count, so those have to stand at the
  // front of the list.
  for (int r = 0; r < plan.ordinaryRoads; ++r) {
    const city::Road& road = plan.roads[std::size_t(r)];
    const Vec3 a = plan.nodes[std::size_t(road.from)].position;
    const Vec3 b = plan.nodes[std::size_t(road.to)].position;
    // The slab is an axis-aligned box, which fits only roads running along x or z. The y of these
    // Vec2 values holds the world's z.
    const Vec2 lo = Vec2(std::min(a.x, b.x), std::min(a.z, b.z)) - Vec2(half);
    const Vec2 hi = Vec2(std::max(a.x, b.x), std::max(a.z, b.z)) + Vec2(half);
    // The smallest of the four edge gaps is the depth in one slab, and the largest over the roads
    // is the depth in their union. With a half width of 5, a road from (0, 0) to (100, 0) covers z
    // from -5 to 5; the point (50, 3) has gaps 55, 55, 8 and 2, so its depth is 2. Where slabs
    // overlap at a junction the deeper one counts, so crossing from one to another is not leaving
    // the road.
    best = std::max(best, std::min({p.x - lo.x, hi.x - p.x, p.z - lo.y, hi.y - p.z}));
  }
  return best;
}

float NearestNode(const city::CityPlan& plan, Vec3 p) {
  float best = 1e9f;
  for (const city::Node& n : plan.nodes) best = std::min(best, glm::distance(n.position, p));
  return best;
}

// The seed is the test parameter, and each test gets a newly built city and routes for it.
class MissionRoutesTest : public ::testing::TestWithParam<std::uint32_t>,
                          public testing::MissionCity {
 protected:
  MissionRoutesTest() : MissionCity(GetParam()) {}
};

TEST_P(MissionRoutesTest, FiveDistinctLoopsKeepToTheRoadsOnTheRightThroughSeveralIntersections) {
  ASSERT_EQ(routes.size(), 5u);
  std::set<std::pair<int, int>> starts;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("route " + std::to_string(k));
    packages::WaypointCircuit& route = Circuit(k);
    ASSERT_GE(route.WaypointCount(), 20);
    const Vec3 start = route.GetRoutePosition(0);
    // Starts are compared by whole metres, so two routes beginning in the same metre square count
    // as one and fail the size check at the end.
    starts.insert({int(start.x), int(start.z)});
    // The position at full length has to meet the one at zero, or the route would not close into a
    // loop.
    EXPECT_TRUE(glm::distance(route.GetRoutePosition(route.Length()), start) < 1e-2f);
    EXPECT_GE(JunctionsAlong(route, *plan).size(), 4u);

    for (const engine::ObjectRef& w : route.Waypoints()) {
      const Vec3 p = w->GetTransform().Position();
      EXPECT_NEAR(p.y, city::kGroundY, 1e-3f);
      EXPECT_GT(InsideRoads(*plan, p), 2.0f) << "waypoint at " << p.x << ", " << p.z;
    }
    int leftOfCentre = 0;
    for (float d = 0; d < route.Length(); d += 1) {
      // The smoothed line is walked metre by metre, as it can leave the road between waypoints
      // that are well inside it. It is allowed to come a little nearer the edge, 1.5 m against 2 m
      // for the waypoints.
      const packages::RoutePoint at = route.GetRoutePoint(d);
      ASSERT_GT(InsideRoads(*plan, at.position), 1.5f) << "at " << d << " of " << route.Length();
      // On the straights, the right-hand half of the road: the centre line (a line of nodes)
      // lies to the left.
      if (NearestNode(*plan, at.position) < city::kJunctionReach + 2) continue;
      // A quarter turn to the right seen from above, with y up: heading (0, 0, 1) gives (1, 0, 0).
      const Vec3 right(at.direction.z, 0, -at.direction.x);
      // The centre line of the nearest road running the route's way.
      float offset = 1e9f;
      for (int r = 0; r < plan->ordinaryRoads; ++r) {
        const city::Road& road = plan->roads[std::size_t(r)];
        const Vec3 a = plan->nodes[std::size_t(road.from)].position;
        const Vec3 b = plan->nodes[std::size_t(road.to)].position;
        const Vec3 along = glm::normalize(b - a);
        // Keeps roads within about 26 degrees of the heading. The absolute value is needed because
        // a road's from-to order may run against the route.
        if (std::abs(glm::dot(along, at.direction)) < 0.9f) continue;
        // Distance along the road to the foot of the perpendicular; beyond either end this road is
        // not the one being driven.
        const float t = glm::dot(at.position - a, along);
        if (t < 0 || t > glm::distance(a, b)) continue;
        // Positive on the right of the centre line, negative on the left. The road with the
        // smallest distance to either side is kept, so a parallel street further away does not
        // decide the result.
        const float side = glm::dot(at.position - (a + along * t), right);
        if (std::abs(side) < std::abs(offset)) offset = side;
      }
      // Also counts points less than half a metre to the right, so the car's line needs a clear
      // margin. A point with no matching road keeps 1e9 and is not counted.
      leftOfCentre += offset < 0.5f;
    }
    EXPECT_EQ(leftOfCentre, 0) << "every straight metre on the right of the centre line";
  }
  EXPECT_EQ(starts.size(), 5u) << "five different routes";
}

TEST_P(MissionRoutesTest, TheSameSeedGivesTheSameRoutes) {
  // Needs no physics: the second set of routes is built from a plan made afresh from the seed,
  // without the rest of the world. Positions then have to match exactly, with no tolerance.
  engine::Scene other(engine::Services{});
  engine::GameObject& otherWorld = other.CreateObject("World");
  const city::CityPlan again = city::MakeCityPlan(GetParam());
  const auto copies = BuildMissionRoutes(otherWorld, again);
  for (int k = 0; k < 5; ++k) {
    const auto& a = Circuit(k).Waypoints();
    const auto& b = copies[std::size_t(k)]->GetComponent<packages::WaypointCircuit>()->Waypoints();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(a[i]->GetTransform().Position(), b[i]->GetTransform().Position());
  }
}

TEST_P(MissionRoutesTest, TheEscortRoutesZonesLieOnStraightsBeforeTheirFinishOrBlockers) {
  const MissionRouteLayout& escort = Layout(1);
  const float escortLength = Circuit(1).Length();
  EXPECT_GE(escort.slowZones.size(), 2u);
  EXPECT_LE(escort.slowZones.size(), 3u);
  EXPECT_NEAR(escort.finish, 0.85f * escortLength, 1e-2f);
  const MissionRouteLayout& blocked = Layout(2);
  ASSERT_EQ(blocked.blockerSpots.size(), 2u);
  ASSERT_EQ(blocked.stopZones.size(), 2u);
  EXPECT_NEAR(blocked.finish, 0.9f * Circuit(2).Length(), 1e-2f);
  EXPECT_LT(blocked.blockerSpots[1], blocked.finish);

  struct Zone {
    int route;
    float centre, length;
  };
  std::vector<Zone> zones;
  for (float d : escort.slowZones) zones.push_back({1, d, kSlowZoneSize.z});
  for (std::size_t i = 0; i < 2; ++i) {
    zones.push_back({2, blocked.stopZones[i], kStopZoneSize.z});
    // Stop zones are stored by their middle, so the far end is half a length on. The blocker has
    // to stand past that end, but less than 15 m past it.
    const float end = blocked.stopZones[i] + kStopZoneSize.z * 0.5f;
    EXPECT_GT(blocked.blockerSpots[i], end) << "the car stops before the blocker";
    EXPECT_LT(blocked.blockerSpots[i] - end, 15.0f);
  }
  for (const Zone& z : zones) {
    packages::WaypointCircuit& route = Circuit(z.route);
    // Headings at both ends of the zone may differ by about 8 degrees at most, which a bend inside
    // it would exceed.
    const Vec3 from = route.GetRoutePoint(z.centre - z.length * 0.5f).direction;
    const Vec3 to = route.GetRoutePoint(z.centre + z.length * 0.5f).direction;
    EXPECT_GT(glm::dot(from, to), 0.99f) << "route " << z.route << " at " << z.centre;
    EXPECT_GT(NearestNode(*plan, route.GetRoutePosition(z.centre)), city::kJunctionReach);
  }
  for (int k : {0, 3, 4}) {
    EXPECT_TRUE(Layout(k).slowZones.empty() && Layout(k).stopZones.empty());
    // A negative finish means the route has none.
    EXPECT_LT(Layout(k).finish, 0);
  }
}

TEST_P(MissionRoutesTest, TriggersStandOnTheirRouteWhereverTheirMissionCopyIsPut) {
  engine::GameObject& mission = scene.CreateObject("Mission");
  PlaceMissionTriggers(mission, *routes[2]);
  const MissionRouteLayout& layout = Layout(2);
  ASSERT_EQ(mission.ChildCount(), 3u);
  // The copy is moved after its template built it, as a placed copy is.
  mission.GetTransform().SetPosition(Vec3(500, 0, -300));
  mission.GetTransform().SetEulerAngles(Vec3(0, 40, 0));
  // The triggers are checked only after a frame has run on the moved mission. The expected places
  // come from the route, which did not move, so triggers that had simply been carried along would
  // be hundreds of metres off.
  scene.RunFrame(1.0f / 60);
  const float expected[] = {layout.stopZones[0], layout.stopZones[1], layout.finish};
  const char* tags[] = {"BrakeZone", "BrakeZone", "Finish"};
  for (std::size_t i = 0; i < 3; ++i) {
    engine::GameObject& trigger = mission.Child(i);
    EXPECT_EQ(trigger.Tag(), tags[i]);
    auto* box = trigger.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsTrigger());
    const Vec3 on = Circuit(2).GetRoutePosition(expected[i]);
    EXPECT_LT(glm::distance(trigger.GetTransform().Position(), on), 1e-2f);
  }

  engine::GameObject& stranger = scene.CreateObject("NotARoute");
  // An object without a route layout adds nothing: the mission keeps its three triggers and the
  // log names both objects.
  PlaceMissionTriggers(mission, stranger);
  EXPECT_EQ(mission.ChildCount(), 3u);
  EXPECT_TRUE(
      log.Contains("content: 'NotARoute' is no mission route; mission 'Mission' gets no triggers"));
}

// Each of the four tests runs once per seed, making sixteen runs.
INSTANTIATE_TEST_SUITE_P(Seeds, MissionRoutesTest, ::testing::Values(1u, 7u, 42u, 20240u));

}  // namespace
}  // namespace content
