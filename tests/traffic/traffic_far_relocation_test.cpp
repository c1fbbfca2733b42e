// What becomes of a vehicle that turns far, by the manager's ActionWhenFar, and the relocation
// near the player: a hidden free spot in the band inside the far distance, a bounded number per
// frame, ahead of the player first, never in the main camera's view unless a building hides it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/physics/collider.h"
#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

// The player stands on road 0 at z = 300 facing +z (north); relocated vehicles go 160 to 260 m
// from it. The scene has no graphics tier: vehicles beyond about 115 m are far (the lowest's).
//
//   road 0, ordinary:   lane 0 (0,0,0) -> (0,0,1000) north, lane 1 (4,0,1000) -> (4,0,0) south
//   road 1, ordinary:   lane 0 (-200,0,0) -> (-200,0,1000): a parallel street, out of view
//   road 2, ordinary:   lane 0 (3000,0,0) -> (3000,0,1000): far away, where vehicles spawn
//   road 3, intersection 0: lane 0 (0,0,495) -> (10,0,505), in the band: never a spot
std::vector<RoadSpec> RelocationCity() {
  return {
      {-1, {{{0, 0, 0}, {0, 0, 1000}, {}}, {{4, 0, 1000}, {4, 0, 0}, {}}}},
      {-1, {{{-200, 0, 0}, {-200, 0, 1000}, {}}}},
      {-1, {{{3000, 0, 0}, {3000, 0, 1000}, {}}}},
      {0, {{{0, 0, 495}, {10, 0, 505}, {}}}},
  };
}
constexpr Vec3 kPlayerAt{0, 0, 300};
constexpr int kFarRoad = 2;

class FarVehicles : public TrafficScene {
 protected:
  FarVehicles() : TrafficScene(RelocationCity()) {
    manager->SetActiveMap(0);
    Monitor(kPlayerAt);
  }
  // Spawns `count` vehicles on the far road: each turns far (mode 3) at once.
  void SpawnFar(int count) {
    for (int attempt = 0; attempt < 5000 && manager->TotalAIVehicles < count; ++attempt)
      manager->SpawnRandomTrafficVehicle(kFarRoad, 0);
    ASSERT_EQ(manager->TotalAIVehicles, count);
  }
  struct Place {
    int road = -1, lane = -1;
    const AIVehicleLaneData* slot = nullptr;
  };
  Place Find(int id) {
    for (int r = 0; r < Map().RoadCount; ++r)
      for (int l = 0; l < Map().RoadData[std::size_t(r)].LaneCount; ++l)
        for (const AIVehicleLaneData& slot : LaneOf(r, l).ActiveAIVehicles)
          if (slot.VehicleID == id) return {r, l, &slot};
    return {};
  }
  Vec3 SpotOf(const Place& at) {
    return LaneOf(at.road, at.lane).Bezier->GetPosition(at.slot->VehicleProgress, true);
  }
  Vec3 BodyOf(int id) {
    return manager->GetCarData()[std::size_t(id)].VehicleBody->GetTransform().Position();
  }
  static float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  engine::Camera& AddCamera() {
    GameObject& eye = scene.CreateObject("Camera");
    eye.SetTag("MainCamera");
    eye.GetTransform().SetPosition(kPlayerAt + Vec3(0, 3, -8));
    return eye.AddComponent<engine::Camera>();
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) scene.RunFrame(0.02f);
  }
};

TEST_F(FarVehicles, EachActionWhenFarPutsAFarVehicleWhereItSays) {
  const struct {
    ActionWhenFar action;
    bool underground, relocated;
  } cases[] = {
      {ActionWhenFar::MoveInactiveUnderground, true, false},
      {ActionWhenFar::DisableVehicleObject, false, false},
      {ActionWhenFar::RelocateNearMonitored, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.action));
    manager->DespawnAllTraffic();
    while (manager->IsDespawning()) scene.RunFrame(0.02f);
    player->GetTransform().SetPosition(kPlayerAt);
    manager->TrafficActionWhenFar = c.action;
    SpawnFar(1);
    const int id = int(manager->GetCarData().size()) - 1;
    RunFrames(3);
    const Place at = Find(id);
    ASSERT_NE(at.slot, nullptr);
    EXPECT_EQ(at.road != kFarRoad, c.relocated);
    EXPECT_EQ(at.slot->CalculationMode, 3);
    EXPECT_EQ(BodyOf(id) == Vec3(0, -10000, 0), c.underground);
    ExpectRecordsConsistent();
    if (!c.relocated) continue;
    const Vec3 spot = SpotOf(at);
    // It has driven on for up to three steps since (0.9 m at full speed).
    const float d = Flat(spot, kPlayerAt);
    EXPECT_GE(d, TrafficLaneManager::kRelocationInner - 1.0f);
    EXPECT_LE(d, TrafficLaneManager::kRelocationOuter + 1.0f);
    EXPECT_EQ(Map().RoadData[std::size_t(at.road)].IntersectionID, -1);
    // The player comes near: at its next distance check it is simulated and stands there.
    player->GetTransform().SetPosition(spot + Vec3(20, 0, 0));
    RunFrames(30);
    const Place later = Find(id);
    EXPECT_LT(later.slot->CalculationMode, 3);
    EXPECT_LT(Flat(BodyOf(id), SpotOf(later)), 1.0f) << "its body stands on its lane";
  }
}

TEST_F(FarVehicles, AFewAreMovedEachFrameAheadOfThePlayerFirstOnFreeSpots) {
  manager->TrafficActionWhenFar = ActionWhenFar::RelocateNearMonitored;
  constexpr int kCount = 12;  // fewer than the free spots ahead
  SpawnFar(kCount);
  EXPECT_EQ(manager->PendingRelocations(), kCount);
  int frames = 0;
  while (manager->RelocatedVehicles() < kCount && frames < 200) {
    const int before = manager->RelocatedVehicles();
    RunFrames(1);
    ++frames;
    EXPECT_LE(manager->RelocatedVehicles() - before, TrafficLaneManager::kRelocationsPerFrame);
    ExpectRecordsConsistent();
  }
  ASSERT_EQ(manager->RelocatedVehicles(), kCount) << "within " << frames << " frames";
  EXPECT_GE(frames, kCount / TrafficLaneManager::kRelocationsPerFrame);

  int ahead = 0;
  std::vector<std::pair<const TrafficLaneData*, float>> taken;
  for (int id = 0; id < kCount; ++id) {
    const Place at = Find(id);
    ASSERT_NE(at.slot, nullptr);
    if (SpotOf(at).z > kPlayerAt.z) ++ahead;
    const TrafficLaneData& lane = LaneOf(at.road, at.lane);
    const float length = lane.Bezier->GetLength(10, false);
    for (const auto& [other, progress] : taken)
      if (other == &lane) {
        EXPECT_GE(std::fabs(progress - at.slot->VehicleProgress) * length,
                  manager->DistanceBetweenVehicles * 0.99f)
            << "two vehicles put within a stopping distance of each other";
      }
    taken.emplace_back(&lane, at.slot->VehicleProgress);
  }
  EXPECT_GE(ahead, kCount - 2) << "the player faces north and no camera looks";
}

TEST_F(FarVehicles, NoVehicleIsPutWhereTheMainCameraSeesIt) {
  manager->TrafficActionWhenFar = ActionWhenFar::RelocateNearMonitored;
  manager->OcclusionLayer = engine::LayerMask::Of(0);
  const struct {
    const char* what;
    bool wall;  // across the player's road ahead, hiding it from the camera
  } cases[] = {{"open view", false}, {"a building ahead", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manager->DespawnAllTraffic();
    while (manager->IsDespawning()) scene.RunFrame(0.02f);
    engine::Camera& camera = AddCamera();
    GameObject* wall = nullptr;
    if (c.wall) {
      wall = &scene.CreateObject("Building");
      wall->GetTransform().SetPosition({0, 10, 360});
      wall->AddComponent<engine::BoxCollider>().SetSize({60, 20, 10});
      physics.SyncTransforms();
    }
    SpawnFar(10);
    RunFrames(30);
    int aheadOnOwnRoad = 0;
    for (int id = 0; id < 10; ++id) {
      const Place at = Find(id);
      ASSERT_NE(at.slot, nullptr);
      if (at.road == kFarRoad) continue;  // still waiting for a spot
      const Vec3 spot = SpotOf(at);
      if (at.road == 0 && spot.z > kPlayerAt.z) ++aheadOnOwnRoad;
      if (!c.wall) {
        EXPECT_FALSE(camera.ViewFrustum().Contains(spot + Vec3(0, 1.2f, 0)))
            << "vehicle " << id << " at " << spot.x << ", " << spot.z;
      }
    }
    EXPECT_EQ(aheadOnOwnRoad > 0, c.wall) << "the road ahead is taken only where hidden";
    ExpectRecordsConsistent();
    scene.Destroy(camera.Object());
    if (wall) scene.Destroy(*wall);
    RunFrames(1);
  }
}

TEST_F(FarVehicles, AVehicleThatFindsNoSpotWaitsUndergroundAndTriesAgain) {
  manager->TrafficActionWhenFar = ActionWhenFar::RelocateNearMonitored;
  // No lane passes within the band of a player out at sea.
  player->GetTransform().SetPosition({-2000, 0, -2000});
  SpawnFar(1);
  RunFrames(60);
  EXPECT_EQ(Find(0).road, kFarRoad);
  EXPECT_EQ(BodyOf(0), Vec3(0, -10000, 0));
  EXPECT_EQ(manager->RelocatedVehicles(), 0);
  EXPECT_EQ(manager->PendingRelocations(), 0) << "queued again at its next distance check only";
  player->GetTransform().SetPosition(kPlayerAt);
  RunFrames(60);  // past its next distance check
  EXPECT_NE(Find(0).road, kFarRoad);
  ExpectRecordsConsistent();
}

}  // namespace
}  // namespace traffic::testing
