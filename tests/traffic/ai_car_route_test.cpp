// A traffic car planning its way back on the navigation mesh: a straight road 14 m wide with
// kerbs of open ground on both sides, the route planned over many frames with its points kept a
// quarter of the road's width from an edge, followed corner by corner to the rejoin; a car or a
// destination with no road near it, which leaves the car waiting as a free body; and the routes
// planned where rays find less than they look for, with the lines the planner logs.
#include <memory>
#include <string>
#include <vector>

#include "ai_car_scene.h"
#include "engine/physics/layers.h"
#include "traffic/navigation_mesh.h"

namespace traffic::testing {
namespace {

constexpr int kRoadLayer = 12;
constexpr float kHalfRoad = 7;

class RouteTest : public AICarScene {
 protected:
  RouteTest() {
    engine::LayerNames::SetLayerName(kRoadLayer, "Road");
    ground = &Floor();  // the open ground beside the road, off the mesh
    // The road: a slab on the road layer, its top a hair above the ground, along z.
    road = &scene.CreateObject("Road");
    road->SetLayer(kRoadLayer);
    road->GetTransform().SetPosition(Vec3(0, -0.49f, 90));
    road->AddComponent<engine::BoxCollider>().SetSize({2 * kHalfRoad, 1, 220});
    auto mesh = std::make_shared<NavigationMesh>();
    const std::vector<Vec3> vertices = {
        {-kHalfRoad, 0, -20}, {-kHalfRoad, 0, 200}, {kHalfRoad, 0, 200}, {kHalfRoad, 0, -20}};
    const std::vector<int> triangles = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->Build(vertices, triangles));
    manager->NavMesh = mesh;
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  }
  // The car, on the road unless it is put elsewhere, knocked off its lane with its lane position
  // at `lane`.
  void KnockOff(Vec3 lane, Vec3 carAt = Vec3(-3.5f, 0, 0)) {
    MakeCar(carAt);
    body->SetCenterOfMass(Vec3(0, -0.3f, 0));
    record->LastTargetPosition = lane;
    Seconds(0.2);
    handler->DebugBringOffRoad();
  }
  // Frames until the planning in progress has stored its route; false if none came in time.
  bool PlanRoute() {
    for (int frames = 0; frames < 2000 && !handler->PathData.HasPathGenerated; ++frames) Steps(1);
    return handler->PathData.HasPathGenerated;
  }
  // The route planner's own error lines logged so far.
  std::vector<std::string> Errors(const engine::CaptureLog& log) const {
    std::vector<std::string> lines;
    for (const auto& line : log.Lines())
      if (line.level == engine::LogLevel::Error) lines.push_back(line.text);
    return lines;
  }

  GameObject* ground = nullptr;
  GameObject* road = nullptr;
};

TEST_F(RouteTest, TheRouteIsPlannedOverManyFramesAndKeepsToTheRoad) {
  KnockOff(Vec3(3.5f, 0, 80));
  Seconds(2);  // the rejoin delay
  int frames = 0;
  while (!handler->PathData.HasPathGenerated && frames < 2000) {
    Steps(1);
    ++frames;
  }
  ASSERT_TRUE(handler->PathData.HasPathGenerated);
  EXPECT_GT(frames, 20) << "a few queries a frame, never the whole plan at once";
  const std::vector<Vec3>& route = handler->PathData.GeneratedPath;
  ASSERT_GE(route.size(), 3u) << "points every 20 m or less, then the destination";
  EXPECT_LT(glm::distance(route.back(), Vec3(3.5f, 0, 80)), 0.1f) << "ends under the destination";
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    // A quarter of the drivable width (the mesh keeps a car's radius from each kerb) from an
    // edge: about 3 m either side of the middle.
    EXPECT_NEAR(std::abs(route[i].x), 3, 0.75f) << "point " << i;
    EXPECT_GE(route[i].z, -5);
    EXPECT_LE(route[i].z, 80);
  }
}

TEST_F(RouteTest, TheCarFollowsItsRouteAndRejoinsAtItsLanePosition) {
  KnockOff(Vec3(3.5f, 0, 80));
  double t = 0;
  while (!record->IsOnRoad && t < 40) {
    Steps(1);
    t += engine::Time::kFixedStep;
    ASSERT_LT(std::abs(car->GetTransform().Position().x), kHalfRoad + 3) << "keeps near the road";
  }
  EXPECT_TRUE(record->IsOnRoad) << "rejoined after " << t << " s";
  EXPECT_LT(glm::distance(car->GetTransform().Position(), Vec3(3.5f, 0, 80)), 5);
  EXPECT_TRUE(body->IsKinematic());
}

TEST_F(RouteTest, WithNoWayToItsLanePositionTheCarWaitsAndKeepsTrying) {
  KnockOff(Vec3(180, 0, 0));  // open ground, 170 m from the road
  Seconds(10);
  EXPECT_FALSE(handler->PathData.HasPathGenerated);
  EXPECT_FALSE(record->IsOnRoad) << "a free body, waiting";
  EXPECT_EQ(handler->Inputs.InputAcceleration, 0);
  EXPECT_EQ(scene.RoutineCount(), 1u) << "one try pending at a time";
  record->LastTargetPosition = Vec3(3.5f, 0, 40);  // its lane position is reachable again
  Seconds(2.5);
  EXPECT_TRUE(handler->PathData.HasPathGenerated) << "a later try found the way";
  Seconds(10);
  EXPECT_TRUE(record->IsOnRoad) << "and drove it";
}

// Without the mesh under the car or under its lane position there is no route: the car waits, a
// free body, says nothing, and tries again after each rejoin delay from where it then stands
// towards where its lane position then is.
TEST_F(RouteTest, WithoutTheMeshAtEitherEndTheCarWaitsQuietlyAndTriesAgain) {
  const struct {
    const char* what;
    Vec3 car, lane;
  } cases[] = {
      {"the car on open ground 150 m from the road", {150, 0, 0}, {3.5f, 0, 40}},
      {"its lane position on open ground 170 m from the road", {-3.5f, 0, 0}, {180, 0, 0}},
      {"no ground at all under its lane position", {-3.5f, 0, 0}, {3.5f, 0, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (car) scene.DestroyImmediate(*car);
    engine::CaptureLog log;
    KnockOff(c.lane, c.car);
    Seconds(10);
    EXPECT_FALSE(handler->PathData.HasPathGenerated);
    EXPECT_FALSE(record->IsOnRoad);
    EXPECT_EQ(handler->Inputs.InputAcceleration, 0);
    EXPECT_EQ(scene.RoutineCount(), 1u) << "one try pending at a time";
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
    // Both ends on the road again: a later try finds the way.
    body->GetTransform().SetPosition(Vec3(-3.5f, 0.5f, 0));
    body->SetVelocity(Vec3(0));
    record->LastTargetPosition = Vec3(3.5f, 0, 40);
    Seconds(2.1);
    EXPECT_TRUE(PlanRoute());
  }
}

// Routes that come out short of the usual: the planner keeps what it can and logs what it had to
// leave out.
enum class World { AsBuilt, NoRoadLayer, NoGround };

TEST_F(RouteTest, WhatThePlannerCannotFindItLeavesOutAndLogs) {
  const Vec3 lane(3.5f, 0, 80);
  const struct {
    const char* what;
    World world;
    Vec3 destination;
    bool roadPoints, destinationPoint;  // points along the road; the destination's ground last
    const char* error;                  // a line logged at least once, or none
  } cases[] = {
      {"everything in place", World::AsBuilt, lane, true, true, nullptr},
      // The densified points keep their places on the mesh.
      {"no surface on the road layer", World::NoRoadLayer, lane, true, true, nullptr},
      // Its ground is found from 5 m above within 100 m, but not from 3 m above within 50.
      {"the lane position 60 m above the road", World::AsBuilt, lane + Vec3(0, 60, 0), true, false,
        "Failed to raycast final point. Final point not added to path list!"},
      // The probes round each edge point find no ground, so no side of the road to measure from.
      {"no ground for the rays but under the lane position", World::NoGround, lane, false, true, "Failed to hit ground alignment raycast!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::CaptureLog log;
    road->SetLayer(c.world == World::NoRoadLayer ? 0 : kRoadLayer);
    if (c.world == World::NoGround) {
      // Rays pass through the road now; only a pad under the lane position stops them.
      scene.DestroyImmediate(*ground);
      road->SetLayer(engine::kIgnoreRaycastLayer);
      GameObject& pad = scene.CreateObject("Pad");
      pad.GetTransform().SetPosition(lane + Vec3(0, -0.49f, 0));
      pad.AddComponent<engine::BoxCollider>().SetSize({1, 1, 1});
    }
    KnockOff(c.destination);
    Seconds(2);
    ASSERT_TRUE(PlanRoute());
    std::vector<Vec3> route = handler->PathData.GeneratedPath;
    const bool endsThere = !route.empty() && glm::distance(route.back(), lane) < 0.1f;
    EXPECT_EQ(endsThere, c.destinationPoint);
    if (endsThere) route.pop_back();
    if (c.roadPoints) {
      EXPECT_GE(route.size(), 2u);
    } else {
      EXPECT_EQ(route.size(), 0u) << "only the destination's ground";
    }
    for (std::size_t i = 0; i < route.size(); ++i)
      EXPECT_NEAR(std::abs(route[i].x), 3, 0.75f) << "point " << i;
    const std::vector<std::string> errors = Errors(log);
    if (c.error) {
      EXPECT_FALSE(errors.empty()) << "no \"" << c.error << "\"";
      for (const std::string& e : errors) EXPECT_EQ(e, c.error);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{});
    }
    scene.DestroyImmediate(*car);
  }
}

TEST_F(RouteTest, AMeshNotBuiltLeavesTheStraightDriveBack) {
  manager->NavMesh = std::make_shared<NavigationMesh>();
  KnockOff(Vec3(-3.5f, 0, 30));
  Seconds(2.5);
  ASSERT_TRUE(handler->PathData.HasPathGenerated) << "the route is its lane position at once";
  EXPECT_EQ(handler->PathData.GeneratedPath, std::vector<Vec3>{Vec3(-3.5f, 0, 30)});
}

}  // namespace
}  // namespace traffic::testing
