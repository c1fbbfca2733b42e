// A traffic car planning its way back on the navigation mesh: a straight road 14 m wide with
// kerbs of open ground on both sides, the route planned over many frames with its points kept a
// quarter of the road's width from an edge, followed corner by corner to the rejoin; and a
// destination with no road near it, which leaves the car waiting as a free body.
#include <memory>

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
    Floor();  // the open ground beside the road, off the mesh
    // The road: a slab on the road layer, its top a hair above the ground, along z.
    GameObject& road = scene.CreateObject("Road");
    road.SetLayer(kRoadLayer);
    road.GetTransform().SetPosition(Vec3(0, -0.49f, 90));
    road.AddComponent<engine::BoxCollider>().SetSize({2 * kHalfRoad, 1, 220});
    auto mesh = std::make_shared<NavigationMesh>();
    const std::vector<Vec3> vertices = {
        {-kHalfRoad, 0, -20}, {-kHalfRoad, 0, 200}, {kHalfRoad, 0, 200}, {kHalfRoad, 0, -20}};
    const std::vector<int> triangles = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->Build(vertices, triangles));
    manager->NavMesh = mesh;
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  }
  // The car on the road, knocked off its lane with its lane position at `lane`.
  void KnockOff(Vec3 lane) {
    MakeCar(Vec3(-3.5f, 0, 0));
    body->SetCenterOfMass(Vec3(0, -0.3f, 0));
    record->LastTargetPosition = lane;
    Seconds(0.2);
    handler->DebugBringOffRoad();
  }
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

TEST_F(RouteTest, AMeshNotBuiltLeavesTheStraightDriveBack) {
  manager->NavMesh = std::make_shared<NavigationMesh>();
  KnockOff(Vec3(-3.5f, 0, 30));
  Seconds(2.5);
  ASSERT_TRUE(handler->PathData.HasPathGenerated) << "the route is its lane position at once";
  EXPECT_EQ(handler->PathData.GeneratedPath, std::vector<Vec3>{Vec3(-3.5f, 0, 30)});
}

}  // namespace
}  // namespace traffic::testing
