// Spawning traffic: where a vehicle may appear, what records it gets, the fill that stops when
// the network is full, and the despawn that clears everything over a few frames.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

using Spawn = TrafficScene;

// Vehicles per calculation mode, 0 to 3, as the manager counts them.
std::array<int, 4> ModeCounts(const TrafficLaneManager& m) {
  // The index is the mode number, so {0, 0, 0, 1} reads as a single vehicle in mode 3.
  return {m.CalcMode0Count, m.CalcMode1Count, m.CalcMode2Count, m.CalcMode3Count};
}

TEST_F(Spawn, AForcedSpawnPutsOneVehicleOnThatLaneWithItsRecordsAndItsReducedMass) {
  manager->SetActiveMap(0);
  // Far from the lanes, so that closeness to a monitored transform cannot refuse the spawn.
  Monitor({1000, 0, 1000});
  // Naming the road and the lane removes the random choice; -1 for either leaves it to the
  // manager.
  manager->SpawnRandomTrafficVehicle(0, 1);

  ASSERT_EQ(manager->TotalAIVehicles, 1);
  ASSERT_EQ(manager->GetCarData().size(), 1u);
  const TrafficLaneData& lane = LaneOf(0, 1);
  ASSERT_EQ(lane.TotalActiveAIVehicles, 1);
  const AIVehicleLaneData& slot = lane.ActiveAIVehicles[0];
  // The ID matches the vehicle's index in GetCarData, so the first vehicle is 0.
  EXPECT_EQ(slot.VehicleID, 0);
  EXPECT_EQ(slot.VehicleSpeed, 1.0f);
  EXPECT_EQ(slot.CalculationMode, 3) << "assigned at once, from the lane start far away";
  EXPECT_EQ(manager->CalcMode3Count, 1);
  ExpectRecordsConsistent();

  const VehicleTrafficData& car = manager->GetCarData()[0];
  ASSERT_TRUE(car.VehicleObj);
  EXPECT_EQ(car.VehicleObj->Name(), "Sedan");
  const auto* refs = car.VehicleObj->GetComponent<VehicleRefData>();
  EXPECT_EQ(car.VehicleBody.Get(), refs->Body.Get());
  EXPECT_EQ(car.CarHandler.Get(), refs->CarHandlerScript.Get());
  EXPECT_EQ(car.HornAudio.Get(), refs->HornAudio.Get());
  EXPECT_EQ(car.Wheels.size(), 2u);
  EXPECT_TRUE(car.IsOnRoad);
  // 1000 / 6000 leaves the vehicle a sixth of its template's mass. The tolerance allows for float
  // rounding.
  EXPECT_NEAR(car.VehicleBody->Mass(), kTemplateMass * 1000.0f / 6000.0f, 1e-3f);
  // Far away it is parked underground, kinematic and without collisions.
  EXPECT_TRUE(car.VehicleBody->IsKinematic());
  EXPECT_FALSE(car.VehicleBody->DetectCollisions());
  EXPECT_EQ(car.VehicleBody->GetTransform().Position(), Vec3(0, -10000, 0));
}

TEST_F(Spawn, RefusedSpawnsChangeNothing) {
  // The logged flag separates two kinds of refusal: an intersection road is turned down quietly,
  // while an index outside the map is reported.
  const struct {
    const char* what;
    int road, lane;
    bool logged;
  } cases[] = {
      {"an intersection road", 1, 0, false},
      {"another intersection road", 4, -1, false},
      {"a road the map does not have", 6, 0, true},
      {"a lane the road does not have", 0, 2, true},
  };
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  for (const auto& c : cases) {
    // Without this, lines from an earlier case would count towards the next one.
    log.Clear();
    // Repeated so that a spawn which gets through only now and then would still be noticed.
    for (int attempt = 0; attempt < 20; ++attempt) manager->SpawnRandomTrafficVehicle(c.road, c.lane);
    EXPECT_EQ(manager->TotalAIVehicles, 0) << c.what;
    // The count alone could hide a vehicle object that was created and then left behind.
    EXPECT_EQ(scene.FindByName("Sedan"), nullptr) << c.what;
    EXPECT_EQ(log.Lines().empty(), !c.logged) << c.what;
  }
}

TEST_F(Spawn, NoLaneStartingNearAMonitoredTransformGetsAVehicle) {
  manager->SetActiveMap(0);
  // 30 m from the start of road 0 lane 0, far from the start of lane 1 at z = 300.
  Monitor({-30, 0, 0});
  // The distance is measured from the lane's start and not from the random place along it, so none
  // of the 200 tries may succeed, even for a spot far down the lane.
  for (int attempt = 0; attempt < 200; ++attempt) manager->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(LaneOf(0, 0).TotalActiveAIVehicles, 0);
  // One try is enough: this lane is empty and starts about 300 m from the monitored point.
  manager->SpawnRandomTrafficVehicle(0, 1);
  EXPECT_EQ(LaneOf(0, 1).TotalActiveAIVehicles, 1);
}

TEST_F(Spawn, RandomSpawnsKeepToOrdinaryRoadsSpacedApartAndAwayFromThePlayer) {
  manager->SetActiveMap(0);
  Monitor({0, 0, 330});  // beside the start of road 2 and the end of road 0 lane 0
  // Far more tries than the lanes have room for, so that the spacing rule is really put under
  // pressure.
  for (int attempt = 0; attempt < 3000; ++attempt) manager->SpawnRandomTrafficVehicle(-1, -1);
  // The checks in the loop below would pass trivially on an empty network.
  ASSERT_GT(manager->TotalAIVehicles, 15);
  ExpectRecordsConsistent();

  for (const TrafficRoadData& road : Map().RoadData)
    for (const TrafficLaneData& lane : road.Lanes) {
      // Any number from 0 up marks an intersection road, which must have stayed empty.
      if (road.IntersectionID >= 0) {
        EXPECT_EQ(lane.TotalActiveAIVehicles, 0) << "road " << lane.RoadID;
        continue;
      }
      if (lane.TotalActiveAIVehicles == 0) continue;
      EXPECT_GE(glm::distance(lane.Bezier->GetPosition(0, true), player->GetTransform().Position()),
                50.0f)
          << "road " << lane.RoadID;
      // Turns the spacing from metres into a share of the lane, the unit of VehicleProgress. With
      // 10 m on a lane 300 m long, d is about 0.033.
      const float d = manager->DistanceBetweenVehicles / lane.Bezier->GetLength(10, false);
      // Compares every pair and not just neighbours in the list, so the check does not depend on
      // the slots being sorted by progress.
      for (std::size_t a = 0; a < lane.ActiveAIVehicles.size(); ++a)
        for (std::size_t b = a + 1; b < lane.ActiveAIVehicles.size(); ++b)
          EXPECT_GE(std::abs(lane.ActiveAIVehicles[a].VehicleProgress -
                             lane.ActiveAIVehicles[b].VehicleProgress),
                    d);
    }
  EXPECT_EQ(LaneOf(2, 0).TotalActiveAIVehicles, 0) << "road 2 starts 10 m from the player";
}

TEST_F(Spawn, TheFillStopsWhenTheNetworkHasNoRoomLeft) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  // Three ordinary roads hold fewer than a hundred cars ten metres apart.
  const int added = manager->FillTraffic(100);
  // A range and not an exact count, because the random places decide how many gaps remain too
  // small to use.
  EXPECT_GT(added, 30);
  EXPECT_LT(added, 100);
  EXPECT_EQ(manager->TotalAIVehicles, added);
  ExpectRecordsConsistent();
  // Asked for fewer than it holds, it adds nothing.
  EXPECT_EQ(manager->FillTraffic(10), 0);
}

TEST_F(Spawn, TheFillOverFramesAddsNoMoreThanItsShareAFrameAndFinishes) {
  const struct {
    const char* what;
    int spawnsPerFrame;
    float secondsPerFrame;
    int wanted;
    int mostAFrame;
  } cases[] = {
      // Only the count limits each frame; the first share is added in the frame that starts.
      {"four a frame", 4, 1.0f, 30, 4},
      // However slow its attempts, it makes one a frame and gets there.
      {"no time to spare", 200, 0.0f, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the network left by the previous case. In the first case there is nothing to
    // despawn, and the wait below ends at once.
    manager->DespawnAllTraffic();
    while (manager->IsDespawning()) scene.RunFrame(1.0f / 60.0f);
    manager->SetActiveMap(0);
    // Drops what the previous case registered before the same point is monitored again.
    manager->ClearMonitoredTransforms();
    Monitor({1000, 0, 1000});
    manager->FillSpawnsPerFrame = c.spawnsPerFrame;
    manager->FillSecondsPerFrame = c.secondsPerFrame;
    manager->StartFillTraffic(c.wanted);
    EXPECT_TRUE(manager->IsFilling());
    // The first share is added inside StartFillTraffic, before any frame has run.
    EXPECT_GE(manager->TotalAIVehicles, 1);
    EXPECT_LE(manager->TotalAIVehicles, c.mostAFrame);
    float progress = manager->FillProgress();
    // Progress is the share of the wanted total: 4 vehicles out of 30 give about 0.133.
    EXPECT_NEAR(progress, float(manager->TotalAIVehicles) / float(c.wanted), 1e-5f);
    int frames = 0;
    // The cap of 500 frames turns a fill that never ends into a failed check instead of a hang.
    while (manager->IsFilling() && frames < 500) {
      const int before = manager->TotalAIVehicles;
      scene.RunFrame(1.0f / 60.0f);
      ++frames;
      EXPECT_LE(manager->TotalAIVehicles - before, c.mostAFrame) << "frame " << frames;
      EXPECT_GE(manager->FillProgress(), progress);
      progress = manager->FillProgress();
      ExpectRecordsConsistent();
    }
    EXPECT_FALSE(manager->IsFilling());
    EXPECT_EQ(manager->TotalAIVehicles, c.wanted);
    // The least number of frames the limit allows after the first share, in integer division: (30
    // - 4) / 4 gives 6, and (6 - 1) / 1 gives 5.
    EXPECT_GE(frames, (c.wanted - c.mostAFrame) / c.mostAFrame);
    EXPECT_EQ(manager->FillProgress(), 1.0f);
  }
}

TEST_F(Spawn, AFillOverFramesEndsWhenTheNetworkIsFullAndADespawnStopsIt) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  manager->FillSpawnsPerFrame = 5;
  manager->StartFillTraffic(1000);  // more than three roads hold
  for (int frame = 0; frame < 200 && manager->IsFilling(); ++frame) scene.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(manager->IsFilling()) << "a streak of refusals ends it";
  EXPECT_LT(manager->TotalAIVehicles, 100);
  // A full bar means the fill is over, not that it reached its target: fewer than 100 of the 1000
  // were placed.
  EXPECT_EQ(manager->FillProgress(), 1.0f);
  ExpectRecordsConsistent();

  // A fill still running when the traffic is despawned adds nothing to the emptied lanes.
  manager->DespawnAllTraffic();
  while (manager->IsDespawning()) scene.RunFrame(1.0f / 60.0f);
  // Twenty at five a frame cannot be done in the first share, so the fill is still running when
  // the despawn comes.
  manager->StartFillTraffic(20);
  ASSERT_TRUE(manager->IsFilling());
  manager->DespawnAllTraffic();
  // The fill must end within the call itself, before another frame can add to it.
  EXPECT_FALSE(manager->IsFilling());
  while (manager->IsDespawning()) scene.RunFrame(1.0f / 60.0f);
  // Extra frames in which a fill that had survived would give itself away.
  for (int frame = 0; frame < 10; ++frame) scene.RunFrame(1.0f / 60.0f);
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  ExpectRecordsConsistent();
}

// Three ordinary roads whose lanes are shorter than the distance between vehicles: one car
// each and not one more.
class TinyLanes : public TrafficScene {
 protected:
  // Each road is given as its intersection number followed by its lanes. A lane is 5 m long, so 10
  // m of spacing comes to a progress of 2, more than the whole range from 0 to 1, and a second car
  // never fits.
  TinyLanes()
      : TrafficScene({{-1, {{{0, 0, 0}, {0, 0, 5}, {}}}},
                      {0, {{{0, 0, 10}, {0, 0, 15}, {}}}},
                      {-1, {{{9, 0, 0}, {9, 0, 5}, {}}, {{18, 0, 0}, {18, 0, 5}, {}}}}}) {}
};

TEST_F(TinyLanes, AFullNetworkEndsTheFillAndTakesNoMore) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  // One car for the single lane of the first road and two for the lanes of the last. The middle
  // road belongs to intersection 0 and gets none.
  EXPECT_EQ(manager->FillTraffic(100), 3);
  ExpectRecordsConsistent();
  // No try can succeed now, so the call has to give up by itself to return at all.
  EXPECT_EQ(manager->FillTraffic(100), 0);
  EXPECT_EQ(manager->TotalAIVehicles, 3);
}

class IntersectionsOnly : public TrafficScene {
 protected:
  // The lanes are 300 m long, so only their intersection numbers, 0 and 1, can keep vehicles out,
  // not a lack of room.
  IntersectionsOnly()
      : TrafficScene({{0, {{{0, 0, 0}, {0, 0, 300}, {}}}}, {1, {{{9, 0, 0}, {9, 0, 300}, {}}}}}) {}
};

TEST_F(IntersectionsOnly, AMapOfIntersectionRoadsNeverGetsAVehicleAndTheFillEnds) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  EXPECT_EQ(manager->FillTraffic(100), 0);
  EXPECT_EQ(manager->TotalAIVehicles, 0);
}

TEST_F(Spawn, WithoutAnActiveMapOrATemplateNothingSpawns) {
  Monitor({1000, 0, 1000});
  manager->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  manager->SetActiveMap(0);
  // The map is active by now, so the missing template is the only reason left for a refusal.
  manager->CarTemplates.clear();
  manager->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(manager->TotalAIVehicles, 0);
}

TEST_F(Spawn, ADespawnOf45VehiclesTakesVehicle0ThenTwentyAFrameAndClearsEveryLane) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  while (manager->TotalAIVehicles < 45) manager->SpawnRandomTrafficVehicle(-1, -1);
  // Copied before the despawn, which empties GetCarData. Each handle turns false once its object
  // is destroyed, and so shows which vehicles went in which frame.
  std::vector<engine::ObjectRef> cars;
  for (const VehicleTrafficData& car : manager->GetCarData()) cars.push_back(car.VehicleObj);

  manager->DespawnAllTraffic();
  // The total falls to zero inside the call, while the objects themselves last for up to three
  // more frames.
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  EXPECT_TRUE(manager->IsDespawning());
  // Destroys take effect at the end of a frame: vehicle 0 was queued inside the call.
  const std::size_t goneAfterFrame[] = {21, 41, 45};
  for (std::size_t gone : goneAfterFrame) {
    manager->SpawnRandomTrafficVehicle(0, 0);  // refused until the lanes are clear
    manager->DespawnAllTraffic();              // a second despawn does nothing
    scene.RunFrame(0.02f);
    for (std::size_t i = 0; i < cars.size(); ++i)
      EXPECT_EQ(bool(cars[i]), i >= gone) << "vehicle " << i << " after " << gone;
  }
  EXPECT_FALSE(manager->IsDespawning());
  EXPECT_TRUE(manager->GetCarData().empty());
  EXPECT_EQ(manager->TotalAIVehicles, 0);
  ExpectRecordsConsistent();
  for (const TrafficRoadData& road : Map().RoadData)
    for (const TrafficLaneData& lane : road.Lanes) EXPECT_TRUE(lane.ActiveAIVehicles.empty());
  EXPECT_EQ(ModeCounts(*manager), (std::array<int, 4>{0, 0, 0, 0})) << "no vehicle, nothing counted";

  // Traffic comes back after the despawn, and is counted from nothing.
  manager->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(manager->TotalAIVehicles, 1);
  // Mode 3 because the monitored point is still far away; the other counts show that nothing was
  // carried over from the 45.
  EXPECT_EQ(ModeCounts(*manager), (std::array<int, 4>{0, 0, 0, 1}));
  ExpectRecordsConsistent();
}

TEST_F(Spawn, ADespawnCutShortByTheManagerGoingAwayStillClearsTheLanes) {
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  while (manager->TotalAIVehicles < 30) manager->SpawnRandomTrafficVehicle(-1, -1);
  manager->DespawnAllTraffic();
  // With 30 vehicles, one is queued by the call and 29 would need two more frames. Switching the
  // object off ends that work, so the rest must be cleared immediately, which the checks before
  // the next frame confirm.
  manager->Object().SetActive(false);
  EXPECT_FALSE(manager->IsDespawning());
  EXPECT_TRUE(manager->GetCarData().empty());
  EXPECT_EQ(ModeCounts(*manager), (std::array<int, 4>{0, 0, 0, 0}));
  // Lets the queued destroys take effect before looking for leftover cars.
  scene.RunFrame(0.02f);
  EXPECT_EQ(scene.FindByName("Sedan"), nullptr);
  ExpectRecordsConsistent();
}

TEST_F(Spawn, DespawnWithoutVehiclesOrWithoutAMapDoesNothing) {
  // Tried first with no map and then with a map but no vehicles. IsDespawning must stay false in
  // both cases, or a loop waiting on it would run frames for nothing.
  manager->DespawnAllTraffic();
  EXPECT_FALSE(manager->IsDespawning());
  manager->SetActiveMap(0);
  manager->DespawnAllTraffic();
  EXPECT_FALSE(manager->IsDespawning());
}

}  // namespace
}  // namespace traffic::testing
