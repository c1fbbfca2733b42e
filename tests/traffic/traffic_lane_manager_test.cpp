// The lane manager's own operations: the spark pool, choosing the map, closing roads, the
// monitored transforms, and the two passes that place the vehicles on their lanes.
#include "traffic/traffic_lane_manager.h"

#include <gtest/gtest.h>

#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

using Manager = TrafficScene;

TEST_F(Manager, FiveSilentSparksPlayInStrictRotation) {
  // The fixture sets HitParticle before EndLoad, and the pool is already full here without a call
  // to CreateSparkPool from the test.
  ASSERT_EQ(manager->SparkPool.size(), 5u);
  for (const SparkData& spark : manager->SparkPool) {
    ASSERT_TRUE(spark.Particle);
    EXPECT_FALSE(spark.Particle->IsPlaying());
  }
  // Filling the pool again adds five more, but only the first five take turns.
  manager->CreateSparkPool();
  ASSERT_EQ(manager->SparkPool.size(), 10u);

  // The impact number goes into x, so an entry's position tells which impact it played last.
  // Impacts 0 to 4 land on entries 0 to 4; impact 5 wraps round and overwrites the x of entry 0,
  // which gives 5, 1, 2, 3, 4.
  for (int impact = 0; impact < 6; ++impact) manager->ActivateSparkAt(Vec3(float(impact), 0, 7));
  // The sixth impact restarted entry 0.
  const float expectedX[] = {5, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) {
    const SparkData& spark = manager->SparkPool[std::size_t(i)];
    EXPECT_EQ(spark.Obj->GetTransform().Position(), Vec3(expectedX[i], 0, 7)) << "entry " << i;
    EXPECT_TRUE(spark.Particle->IsPlaying()) << "entry " << i;
  }
  // The rotation wraps at five, not at the pool's size. With ten entries in turn, the sixth impact
  // would have played entry 5 instead of restarting entry 0.
  for (std::size_t i = 5; i < 10; ++i) EXPECT_FALSE(manager->SparkPool[i].Particle->IsPlaying());
}

TEST_F(Manager, WithoutASparkTemplateThereIsNoPoolAndImpactsShowNothing) {
  // This manager joins a scene that is already loaded and its HitParticle stays unset, so there is
  // nothing to fill a pool from.
  TrafficLaneManager& bare = scene.CreateObject("Bare").AddComponent<TrafficLaneManager>();
  EXPECT_TRUE(bare.SparkPool.empty());
  bare.ActivateSparkAt(Vec3(1, 2, 3));  // nothing to play, nothing breaks
  EXPECT_EQ(scene.Get<TrafficLaneManager>(), manager) << "the first manager keeps the place";
}

TEST_F(Manager, SetActiveMapReopensItsRoadsAndRefusesAMapItDoesNotHold) {
  manager->SetActiveMap(0);
  EXPECT_EQ(manager->ActiveMap(), 0);
  manager->CloseRoad(0);
  manager->CloseIntersection(1);
  // Activating the map that is already active is not a no-op: it clears the closed flag of road 0
  // and of road 4, the one road of intersection 1.
  manager->SetActiveMap(0);
  for (const TrafficRoadData& road : Map().RoadData) EXPECT_FALSE(road.RoadClosed);
  EXPECT_TRUE(log.Lines().empty());

  // The fixture holds a single map, so 0 is the only valid index, and 1 is the first one past the
  // end.
  for (int bad : {-1, 1, 7}) {
    // Each round starts from a valid map, so the -1 below shows that a refused index drops the map
    // that was active. The log is cleared after this call, so the one line counted belongs to the
    // refusal.
    manager->SetActiveMap(0);
    log.Clear();
    manager->SetActiveMap(bad);
    EXPECT_EQ(manager->ActiveMap(), -1) << bad;
    EXPECT_EQ(manager->ActiveMapData(), nullptr) << bad;
    ASSERT_EQ(log.Lines().size(), 1u) << bad;
    EXPECT_NE(log.Lines()[0].text.find("no map " + std::to_string(bad)), std::string::npos);
  }
  // With no map active nothing spawns and the road operations change nothing.
  Monitor({1000, 0, 1000});
  // SpawnNearPlayer spawns on this same lane with the player at this same point once map 0 is
  // active, so here it is the missing map that stops the spawn.
  manager->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  // ActiveMapData() is null at this point. These two calls have no expectation of their own: they
  // only have to return.
  manager->CloseIntersection(0);
  manager->ResetAllClosedRoads();
}

TEST_F(Manager, ANetworkThatFailedItsCheckLeavesNoMapToMakeActive) {
  // With the list empty even index 0 is out of range, so it is refused like any other bad index.
  manager->TrafficData.clear();
  manager->SetActiveMap(0);
  EXPECT_EQ(manager->ActiveMap(), -1);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(Manager, ClosingRoadsAndIntersectionsAndReopeningThem) {
  manager->SetActiveMap(0);
  // Collects the closed roads in ascending order, so the result can be compared with a plain
  // sorted list.
  const auto closed = [&] {
    std::vector<int> ids;
    for (int r = 0; r < Map().RoadCount; ++r)
      if (Map().RoadData[std::size_t(r)].RoadClosed) ids.push_back(r);
    return ids;
  };
  manager->CloseRoad(2);
  EXPECT_EQ(closed(), std::vector<int>({2}));
  // Closings add up: road 2, closed on its own above, stays closed beside the roads of the
  // intersection.
  manager->CloseIntersection(0);  // roads 1 and 3
  EXPECT_EQ(closed(), std::vector<int>({1, 2, 3}));
  manager->CloseIntersection(5);  // no such intersection
  EXPECT_EQ(closed(), std::vector<int>({1, 2, 3}));
  manager->CloseRoad(42);
  // The count covers the whole test, so it also shows that the unknown intersection 5 was ignored
  // without a log line.
  EXPECT_EQ(log.Lines().size(), 1u) << "a road the map does not have is logged";
  EXPECT_EQ(closed(), std::vector<int>({1, 2, 3}));
  manager->ResetAllClosedRoads();
  EXPECT_TRUE(closed().empty());
}

TEST_F(Manager, AClosedRoadRefusesVehiclesUntilItIsReopened) {
  manager->SetActiveMap(0);
  // No vehicle is spawned in this test, so the lanes stay empty and the answers below change only
  // with the closing and reopening of the roads.
  const AIVehicleLaneData arriving(0, 1.0f, 1.0f, 0);
  TrafficLaneData& box = manager->GetLane({1, 0});
  TrafficLaneData& street = manager->GetLane({2, 0});
  // GetLane hands out the map's own record, not a copy. Both references are used again after the
  // map has been reactivated.
  EXPECT_EQ(&box, &LaneOf(1, 0));
  EXPECT_TRUE(manager->CanJoinLane(box, arriving, 0.5f, true));
  EXPECT_TRUE(manager->CanJoinLane(street, arriving, 0.5f, true));
  // The two lanes are closed by different routes, road 1 through its intersection and road 2 by
  // its index, and joining must refuse both.
  manager->CloseIntersection(0);
  manager->CloseRoad(2);
  EXPECT_FALSE(manager->CanJoinLane(box, arriving, 0.5f, true));
  EXPECT_FALSE(manager->CanJoinLane(street, arriving, 0.5f, true));
  manager->SetActiveMap(0);
  EXPECT_TRUE(manager->CanJoinLane(box, arriving, 0.5f, true));
  EXPECT_TRUE(manager->CanJoinLane(street, arriving, 0.5f, true));
}

TEST_F(Manager, MonitoredTransformsCountEveryEntry) {
  GameObject& other = scene.CreateObject("Other");
  manager->AddMonitoredTransform(player);
  // The same object may be entered twice and counts twice, so the total below is 2 + 1 = 3.
  manager->AddMonitoredTransform(player);
  manager->AddMonitoredTransform(&other);
  EXPECT_EQ(manager->MonitoredTransformCount(), 3);
  manager->RemoveMonitoredTransform(player);  // both entries
  EXPECT_EQ(manager->MonitoredTransformCount(), 1);
  // Removing an object that has no entry left changes nothing.
  manager->RemoveMonitoredTransform(player);
  EXPECT_EQ(manager->MonitoredTransformCount(), 1);
  manager->ClearMonitoredTransforms();
  EXPECT_EQ(manager->MonitoredTransformCount(), 0);
}

// One vehicle on road 0 lane 0 with the player beside it, so that it is detailed and placed.
class Passes : public TrafficScene {
 protected:
  // Spawns the vehicle while the player is over a kilometre away, then moves the player to 10 m
  // beside it. The distance check of the next frame then finds it near and gives it a detailed
  // mode.
  VehicleTrafficData& SpawnNearPlayer() {
    manager->SetActiveMap(0);
    Monitor({1000, 0, 1000});
    manager->SpawnRandomTrafficVehicle(0, 0);
    EXPECT_EQ(manager->TotalAIVehicles, 1);
    AIVehicleLaneData& slot = LaneOf(0, 0).ActiveAIVehicles[0];
    player->GetTransform().SetPosition(LaneOf(0, 0).Bezier->GetPosition(slot.VehicleProgress, true) +
                                       Vec3(10, 0, 0));
    return manager->GetCarData()[0];
  }
  // Reads the progress at the time of the call, so after a frame this is the place the vehicle has
  // advanced to, not the one its body was put at.
  Vec3 PlaceOnLane(int road, int lane, std::size_t slot = 0) {
    const TrafficLaneData& l = LaneOf(road, lane);
    return l.Bezier->GetPosition(l.ActiveAIVehicles[slot].VehicleProgress, true);
  }
  Vec3 PositionOf(VehicleTrafficData& car) { return car.VehicleBody->GetTransform().Position(); }
  // The placement puts a vehicle where the movement pass found it, before that pass advanced
  // it by at most one 0.02 s step at full speed (15 m/s).
  static constexpr float kOneStep = 15.0f * 0.02f + 1e-3f;
  float FromItsPlace(VehicleTrafficData& car, int road, int lane) {
    return glm::distance(PositionOf(car), PlaceOnLane(road, lane));
  }
};

TEST_F(Passes, AVehicleIsPlacedAtItsPlaceOnItsLaneOnlyWhileThePassesMayRun) {
  VehicleTrafficData& car = SpawnNearPlayer();
  EXPECT_EQ(PositionOf(car), Vec3(0, -10000, 0)) << "parked until the first pass";
  scene.RunFrame(0.02f);
  EXPECT_EQ(LaneOf(0, 0).ActiveAIVehicles[0].CalculationMode, 0);
  EXPECT_EQ(manager->CalcMode0Count, 1);
  EXPECT_EQ(manager->CalcMode3Count, 0);
  EXPECT_LE(FromItsPlace(car, 0, 0), kOneStep);

  const Vec3 away(500, 0, 500);
  const struct {
    const char* what;
    // Plain function pointers: the lambdas below capture nothing, so the manager and the player
    // are passed in.
    void (*stop)(TrafficLaneManager&);
    void (*resume)(TrafficLaneManager&, GameObject&);
  } cases[] = {
      {"no monitored transform", [](TrafficLaneManager& m) { m.ClearMonitoredTransforms(); },
       [](TrafficLaneManager& m, GameObject& p) { m.AddMonitoredTransform(&p); }},
      {"no active map", [](TrafficLaneManager& m) { m.SetActiveMap(3); },
       [](TrafficLaneManager& m, GameObject&) { m.SetActiveMap(0); }},
  };
  for (const auto& c : cases) {
    // Map 3 does not exist in the fixture, so that case stops the passes through a refused index.
    // The vehicle keeps its lane record in both cases, which is why it can return to its lane
    // after the resume.
    c.stop(*manager);
    car.VehicleBody->GetTransform().SetPosition(away);
    scene.RunFrame(0.02f);
    EXPECT_EQ(PositionOf(car), away) << c.what;
    c.resume(*manager, *player);
    scene.RunFrame(0.02f);
    EXPECT_LE(FromItsPlace(car, 0, 0), kOneStep) << c.what;
  }
}

TEST_F(Passes, TheRayBudgetCountsTheDetailedVehiclesOnly) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  manager->SpawnRandomTrafficVehicle(0, 0);
  const struct {
    int mode0, mode1, mode2, mode3, budget;
  } cases[] = {{0, 0, 0, 9, 0}, {1, 0, 0, 0, 1}, {5, 0, 0, 3, 2}, {4, 3, 3, 50, 4}, {20, 0, 0, 0, 7}};
  // The counts are written by hand, and the frame takes its budget from them. At 0.35 rays a
  // vehicle, 1 gives 0.35, so 1; 5 give 1.75, so 2; 4 + 3 + 3 give 3.5, so 4; 20 give exactly 7.
  // Mode 3 vehicles add nothing, however many there are.
  for (const auto& c : cases) {
    manager->CalcMode0Count = c.mode0;
    manager->CalcMode1Count = c.mode1;
    manager->CalcMode2Count = c.mode2;
    manager->CalcMode3Count = c.mode3;
    scene.RunFrame(0.02f);
    // The lowest graphics tier: 1.75 rays for every five detailed vehicles, rounded up.
    EXPECT_EQ(manager->RaycastBudget(), c.budget) << c.mode0 << " " << c.mode1 << " " << c.mode2;
  }
}

TEST_F(Passes, FarVehiclesAreNotPlacedAndWithShortRoadsNeitherIsAnythingAfterThem) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  manager->SpawnRandomTrafficVehicle(0, 1);  // road 0: lane 1 is walked after lane 0
  manager->SpawnRandomTrafficVehicle(0, 0);
  ASSERT_EQ(manager->TotalAIVehicles, 2);
  // Vehicle 1, on lane 0, is far; vehicle 0, on lane 1, is near. Neither is re-sorted soon.
  AIVehicleLaneData& far = LaneOf(0, 0).ActiveAIVehicles[0];
  AIVehicleLaneData& near = LaneOf(0, 1).ActiveAIVehicles[0];
  far.CalculationMode = 3;
  near.CalculationMode = 0;
  // The player is over a kilometre away, so a distance check during the test would turn the near
  // vehicle far and undo the modes set by hand.
  far.TimeUntilNextDistanceCheck = near.TimeUntilNextDistanceCheck = 100;
  VehicleTrafficData& farCar = manager->GetCarData()[1];
  VehicleTrafficData& nearCar = manager->GetCarData()[0];

  const Vec3 away(500, 0, 500);
  // Without the option the far vehicle alone is skipped and the walk goes on to lane 1. With it
  // the walk ends at the far vehicle on lane 0, so the near one on lane 1 is not reached and stays
  // where it was put.
  for (bool shortRoads : {false, true}) {
    manager->ShortRoadOptimization = shortRoads;
    farCar.VehicleBody->GetTransform().SetPosition(away);
    nearCar.VehicleBody->GetTransform().SetPosition(away);
    scene.RunFrame(0.02f);
    EXPECT_EQ(PositionOf(farCar), away);
    EXPECT_EQ(PositionOf(nearCar) == away, shortRoads) << "short roads " << shortRoads;
  }
}

TEST_F(Passes, InThePhysicsStepAVehicleWithoutItsBodyEndsThePlacementOfEveryRoadAfterIt) {
  manager->UpdateMovementOn = UpdateModes::PerPhysicsStep;
  manager->UpdateCalculationsOn = UpdateModes::PerPhysicsStep;
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  manager->SpawnRandomTrafficVehicle(0, 0);
  manager->SpawnRandomTrafficVehicle(2, 0);
  ASSERT_EQ(manager->TotalAIVehicles, 2);
  // Both some 30 m from the player: within the detailed modes.
  LaneOf(0, 0).ActiveAIVehicles[0].VehicleProgress = 0.95f;
  // Progress is a fraction of the lane: 0.95 of road 0 is z = 285 and 0.05 of road 2 is z = 320 +
  // 15 = 335. From the player at (20, 0, 310) both are about 32 m away.
  LaneOf(2, 0).ActiveAIVehicles[0].VehicleProgress = 0.05f;
  player->GetTransform().SetPosition({20, 0, 310});
  scene.RunFrame(0.02f);
  VehicleTrafficData& first = manager->GetCarData()[0];
  VehicleTrafficData& second = manager->GetCarData()[1];
  // A far vehicle is not placed at all, so in mode 3 the last check of this test would hold for
  // the wrong reason.
  ASSERT_LT(LaneOf(2, 0).ActiveAIVehicles[0].CalculationMode, 3);
  EXPECT_LE(FromItsPlace(second, 2, 0), kOneStep);

  const Vec3 away(500, 0, 500);
  // The control run: with both bodies present, the second vehicle is brought back to its lane.
  // Only the loss of the first body differs in the run after it.
  second.VehicleBody->GetTransform().SetPosition(away);
  scene.RunFrame(0.02f);
  EXPECT_LE(FromItsPlace(second, 2, 0), kOneStep) << "placed in the physics step";

  scene.Destroy(*first.VehicleBody);
  // One frame passes with the body gone before the second vehicle is moved away, so the frame that
  // is checked begins without it.
  scene.RunFrame(0.02f);
  second.VehicleBody->GetTransform().SetPosition(away);
  scene.RunFrame(0.02f);
  EXPECT_EQ(PositionOf(second), away) << "road 2 comes after the vehicle without a body";
}

TEST_F(Passes, AVehicleKnockedOffItsLaneIsNotPlaced) {
  VehicleTrafficData& car = SpawnNearPlayer();
  scene.RunFrame(0.02f);
  // Only the flag changes. The vehicle keeps its record in slot 0 of the lane, which PlaceOnLane
  // reads below.
  car.IsOnRoad = false;
  const Vec3 away(500, 0, 500);
  car.VehicleBody->GetTransform().SetPosition(away);
  scene.RunFrame(0.02f);
  EXPECT_NE(PositionOf(car), PlaceOnLane(0, 0));
}

}  // namespace
}  // namespace traffic::testing
