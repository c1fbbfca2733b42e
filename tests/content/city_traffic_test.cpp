// The real city's lane network filled with traffic as the game will fill it: a hundred cars
// around the spawn point, none on an intersection or on a lane that starts in view of the
// player, every car held by one lane slot, and all of them gone again after a despawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "tests/traffic/traffic_templates.h"
#include "traffic/traffic_lane_manager.h"

namespace content {
namespace {

using engine::Vec3;

class CityTraffic : public ::testing::Test {
 protected:
  CityTraffic() : scene(engine::Services{.random = &random, .physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    engine::GameObject& world = scene.CreateObject("World");
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    plan = &BuildWorld(world, camera, 1);
    manager = scene.Get<traffic::TrafficLaneManager>();
    anchor = &scene.CreateObject("TransformForTraffic");
    anchor->GetTransform().SetPosition(plan->spawn.position);
  }
  ~CityTraffic() override { engine::log::SetStderrEnabled(true); }

  void Fill() {
    manager->CarTemplates.push_back({&traffic::testing::CarTemplate()});
    manager->SetActiveMap(0);
    manager->AddMonitoredTransform(anchor);
    ASSERT_EQ(manager->FillTraffic(100), 100);
  }

  engine::Random random{3};
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  engine::Scene scene;
  const city::CityPlan* plan = nullptr;
  traffic::TrafficLaneManager* manager = nullptr;
  engine::GameObject* anchor = nullptr;
};

TEST_F(CityTraffic, AHundredCarsSpawnAroundTheSpawnPointAndADespawnTakesThemAllAway) {
  ASSERT_NE(manager, nullptr);
  manager->CarTemplates.push_back({&traffic::testing::CarTemplate()});
  manager->SetActiveMap(0);
  manager->AddMonitoredTransform(anchor);
  EXPECT_EQ(manager->FillTraffic(100), 100);
  ASSERT_EQ(manager->TotalAIVehicles, 100);

  std::vector<int> slots(100, 0);
  for (const traffic::TrafficRoadData& road : manager->ActiveMapData()->RoadData)
    for (const traffic::TrafficLaneData& lane : road.Lanes) {
      EXPECT_EQ(lane.TotalActiveAIVehicles, int(lane.ActiveAIVehicles.size()));
      if (lane.ActiveAIVehicles.empty()) continue;
      EXPECT_LT(road.IntersectionID, 0);
      EXPECT_GE(glm::distance(lane.Bezier->GetPosition(0, true), plan->spawn.position), 50.0f);
      for (const traffic::AIVehicleLaneData& slot : lane.ActiveAIVehicles) ++slots[slot.VehicleID];
    }
  EXPECT_EQ(slots, std::vector<int>(100, 1));

  // A second of traffic: the cars near the player are sorted into the detailed modes and stand
  // on their lanes; every car is counted in exactly one mode.
  for (int frame = 0; frame < 60; ++frame) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(manager->CalcMode0Count + manager->CalcMode1Count + manager->CalcMode2Count +
                manager->CalcMode3Count,
            100);
  EXPECT_GT(manager->CalcMode1Count + manager->CalcMode2Count, 0) << "some cars are near";
  int placed = 0;
  for (const traffic::TrafficRoadData& road : manager->ActiveMapData()->RoadData)
    for (const traffic::TrafficLaneData& lane : road.Lanes)
      for (const traffic::AIVehicleLaneData& slot : lane.ActiveAIVehicles) {
        if (slot.CalculationMode >= 3) continue;
        const auto& car = manager->GetCarData()[std::size_t(slot.VehicleID)];
        // Placed where the movement pass found it, one frame's advance at most behind.
        EXPECT_LT(glm::distance(car.VehicleObj->GetTransform().Position(),
                                lane.Bezier->GetPosition(slot.VehicleProgress, true)),
                  15.0f / 60.0f + 1e-3f);
        ++placed;
      }
  EXPECT_GT(placed, 0);

  manager->DespawnAllTraffic();
  for (int frame = 0; frame < 6; ++frame) scene.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(manager->IsDespawning());
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  EXPECT_TRUE(manager->GetCarData().empty());
  EXPECT_EQ(scene.FindByName("Sedan"), nullptr);
}

// A car is 4.2 m long; two slots of one lane nearer than that are two cars in one place.
constexpr float kCarLength = 4.2f;

TEST_F(CityTraffic, AMinuteOfTrafficKeepsItsSpacingItsRecordsAndNearlyEveryCarMoving) {
  Fill();
  manager->RoadLayer = engine::LayerMask::GetMask({"Road"});
  struct Seen {
    const traffic::TrafficLaneData* lane = nullptr;
    float progress = -1;
    float movedAt = 0;
  };
  std::vector<Seen> seen(100);
  float nearest = std::numeric_limits<float>::max();
  int overlaps = 0, laneChanges = 0;
  constexpr float dt = 1.0f / 60.0f;
  for (int frame = 1; frame <= 3600; ++frame) {
    scene.RunFrame(dt);
    const float now = float(frame) * dt;
    std::vector<int> slots(100, 0);
    for (const traffic::TrafficRoadData& road : manager->ActiveMapData()->RoadData)
      for (const traffic::TrafficLaneData& lane : road.Lanes) {
        ASSERT_EQ(lane.TotalActiveAIVehicles, int(lane.ActiveAIVehicles.size()));
        const float L = lane.Bezier->GetLength(10, false);
        const auto& list = lane.ActiveAIVehicles;
        for (std::size_t i = 0; i < list.size(); ++i) {
          const traffic::AIVehicleLaneData& a = list[i];
          ASSERT_GE(a.VehicleProgress, 0.0f);
          ASSERT_LE(a.VehicleProgress, 1.0f);
          ++slots[std::size_t(a.VehicleID)];
          Seen& s = seen[std::size_t(a.VehicleID)];
          if (s.lane != &lane || s.progress != a.VehicleProgress) {
            if (s.lane && s.lane != &lane) ++laneChanges;
            s = {&lane, a.VehicleProgress, now};
          }
          for (std::size_t j = i + 1; j < list.size(); ++j) {
            const float gap = std::abs(a.VehicleProgress - list[j].VehicleProgress) * L;
            nearest = std::min(nearest, gap);
            if (gap < kCarLength) ++overlaps;
          }
        }
      }
    ASSERT_EQ(slots, std::vector<int>(100, 1)) << "at " << now << " s";
  }
  EXPECT_EQ(overlaps, 0) << "nearest two cars of one lane: " << nearest << " m";
  EXPECT_GT(laneChanges, 100) << "cars pass on from lane to lane";
  int stillForHalfAMinute = 0, movingLately = 0;
  for (const Seen& s : seen) {
    if (s.movedAt < 30.0f) ++stillForHalfAMinute;
    if (s.movedAt > 50.0f) ++movingLately;
  }
  EXPECT_LE(stillForHalfAMinute, 5);
  EXPECT_GE(movingLately, 80);

  // The detailed cars that drive stand on the road surface their rays keep finding.
  int onTheRoad = 0;
  for (const traffic::TrafficRoadData& road : manager->ActiveMapData()->RoadData)
    for (const traffic::TrafficLaneData& lane : road.Lanes)
      for (const traffic::AIVehicleLaneData& slot : lane.ActiveAIVehicles) {
        if (slot.CalculationMode >= 3 || slot.VehicleSpeed <= 0) continue;
        const auto& car = manager->GetCarData()[std::size_t(slot.VehicleID)];
        EXPECT_LT(car.TimeSinceLastValidRaycast, 0.2f);
        EXPECT_NEAR(car.LastTargetPosition.y, city::kGroundY, 0.05f);
        ++onTheRoad;
      }
  EXPECT_GT(onTheRoad, 0);
}

}  // namespace
}  // namespace content
