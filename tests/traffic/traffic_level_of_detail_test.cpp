// Ground alignment of on-lane vehicles: rays onto the road layer within the frame's budget,
// the smoothed height and tilt on a sloped road, and the settings that limit or switch off
// the rays. The map is in movement_fixture.h (roads 7 and 8).
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, AVehicleWhoseRaysNeverFindTheRoadKeepsToTheLaneHeightUpright) {
  // Nothing under road 8 for the rays to hit: no ground is known to blend towards.
  const int id = Put(8, 0, 0.3f);
  player->GetTransform().SetPosition({3010, 50, 35});
  for (int frame = 0; frame < 30; ++frame) scene.RunFrame(kStep);
  const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  ASSERT_EQ(Find(id).slot->CalculationMode, 0);
  EXPECT_GT(car.TimeSinceLastValidRaycast, 0.0f);
  EXPECT_EQ(car.LastTargetPosition.y, 50.0f);
  EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), engine::Vec3Up()), 0.01f);
}

class GroundAlignment : public Movement {
 protected:
  GroundAlignment() {
    // A ramp rising 5 degrees towards +z under road 7, on its own layer: 0.5 m up at the lane
    // start, below the ground rays' start (10 m above the lane) all along it.
    GameObject& ramp = scene.CreateObject("Ramp");
    ramp.SetLayer(kRampLayer);
    ramp.GetTransform().SetPosition(kRampCentre);
    ramp.GetTransform().SetRotation(engine::QuatFromEuler({-5, 0, 0}));
    ramp.AddComponent<engine::BoxCollider>().SetSize({40, 2, 300});
    normal = ramp.GetTransform().Up();
    top = kRampCentre + normal;  // half the thickness up
    manager->RoadLayer = engine::LayerMask::Of(kRampLayer);
    physics.SyncTransforms();
  }
  float SurfaceAt(Vec3 p) const {
    return top.y - (normal.x * (p.x - top.x) + normal.z * (p.z - top.z)) / normal.y;
  }
  static constexpr int kRampLayer = 9;
  static constexpr Vec3 kRampCentre{2000, 3.87f, 50};
  Vec3 normal, top;
};

TEST_F(GroundAlignment, NearVehiclesRideTheSlopedRoadWithinTheRayBudget) {
  std::vector<int> ids;
  for (float p : {0.05f, 0.2f, 0.35f, 0.5f, 0.65f}) ids.push_back(Put(7, 0, p));
  player->GetTransform().SetPosition({2015, 0, 40});
  const int frames = 90;
  int rays = 0;
  for (int frame = 0; frame < frames; ++frame) {
    scene.RunFrame(kStep);
    rays += manager->RaycastsCast();
    EXPECT_LE(manager->RaycastsCast(), int(ids.size()));
  }
  int moving = 0;
  for (int id : ids) {
    const AIVehicleLaneData& slot = *Find(id).slot;
    ASSERT_LT(slot.CalculationMode, 3);
    if (slot.VehicleSpeed <= 0) continue;  // stopped vehicles are not re-aligned
    ++moving;
    const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    const Vec3 target = car.LastTargetPosition;
    EXPECT_GT(target.y, 1.0f) << "on the ramp, above the lane's own height";
    EXPECT_NEAR(target.y, SurfaceAt(target), 0.5f) << "vehicle " << id;
    EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), normal), 0.5f);
    EXPECT_LE(car.TimeSinceLastValidRaycast, 7 * kStep);
    EXPECT_LT(glm::distance(car.VehicleBody->GetTransform().Position(), target), 0.5f);
  }
  EXPECT_GT(moving, 0);
  // No vehicle is probed at every step: the near ones about every other step, the others less.
  EXPECT_LE(rays, frames * int(ids.size()) / 2 + int(ids.size()));
  EXPECT_GT(rays, frames / 2);
}

TEST_F(GroundAlignment, RaysCanBeSwitchedOffOrLimitedToLevelOfDetailChanges) {
  const struct {
    const char* what;
    bool never, onlyWhenActivated;
    bool followsRamp;
  } cases[] = {
      {"never: the lane's own height", true, false, false},
      {"only at the change into the detailed modes", false, true, false},
      {"budgeted rays", false, false, true},
  };
  for (const auto& c : cases) {
    Clear();
    manager->NeverRaycast = c.never;
    manager->OnlyRaycastWhenActivated = c.onlyWhenActivated;
    const int id = Put(7, 0, 0.3f);
    player->GetTransform().SetPosition({2015, 0, 40});
    for (int frame = 0; frame < 60; ++frame) scene.RunFrame(kStep);
    const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    const Vec3 target = car.LastTargetPosition;
    if (c.never) {
      EXPECT_EQ(target.y, 0.0f) << c.what;
      EXPECT_LT(engine::Angle(car.VehicleObj->GetTransform().Up(), engine::Vec3Up()), 0.01f);
    } else if (!c.followsRamp) {
      // The height of the one ray at the mode change, where the vehicle then stood.
      EXPECT_EQ(target.y, car.RaycastYPoint) << c.what;
      EXPECT_GT(SurfaceAt(target) - target.y, 0.8f) << c.what << ": it has driven up since";
    } else {
      EXPECT_NEAR(target.y, SurfaceAt(target), 0.5f) << c.what;
    }
  }
}


// Whether anything of the physics world stands where a vehicle's transform is.
bool SomethingAt(engine::PhysicsWorld& physics, Vec3 at) {
  physics.SyncTransforms();
  return physics.Raycast(at + Vec3(0, 5, 0), engine::Vec3Down(), 10);
}

TEST_F(Movement, AFarVehicleHasNoBodyInThePhysicsWorldAndGetsItBackWhereItsLaneHasTakenIt) {
  const struct {
    const char* what;
    ActionWhenFar action;
  } cases[] = {
      {"parked underground", ActionWhenFar::MoveInactiveUnderground},
      {"left where it is", ActionWhenFar::DisableVehicleObject},
      {"waiting for a spot near the player", ActionWhenFar::RelocateNearMonitored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    manager->TrafficActionWhenFar = c.action;
    const int id = Put(4, 0, 0.2f);  // (0, 0, 280), heading +z on a 300 m lane
    const VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    player->GetTransform().SetPosition({250, 0, 280});
    scene.RunFrame(kStep);
    ASSERT_EQ(Find(id).slot->CalculationMode, 3);
    EXPECT_EQ(physics.BodyCount(), 0);
    EXPECT_FALSE(SomethingAt(physics, car.VehicleObj->GetTransform().Position()));
    ExpectRecordsConsistent();

    // The player comes within 30 m of where the lane will have taken it by the next check
    // (from 250 m away, too near for the relocation to take it elsewhere first).
    const float progress = Find(id).slot->VehicleProgress;
    player->GetTransform().SetPosition({10, 0, 220 + 300 * progress + 10});
    float last = progress;
    int frames = 0;
    while (Find(id).slot->CalculationMode == 3 && frames < 60) {
      scene.RunFrame(kStep);
      ++frames;
      EXPECT_GT(Find(id).slot->VehicleProgress, last) << "its slot drives on while far";
      last = Find(id).slot->VehicleProgress;
      ExpectRecordsConsistent();
    }
    const AIVehicleLaneData& slot = *Find(id).slot;
    ASSERT_LT(slot.CalculationMode, 3);
    EXPECT_EQ(physics.BodyCount(), 1);
    EXPECT_TRUE(car.VehicleBody->IsKinematic());
    EXPECT_NEAR(slot.VehicleSpeed, 1.0f, 1e-5f) << "it comes back at its lane speed";
    // Where its slot is, on the lane, heading along it.
    const Vec3 onLane = LaneOf(4, 0).Bezier->GetPosition(slot.VehicleProgress, true);
    const Vec3 at = car.VehicleBody->GetTransform().Position();
    EXPECT_LT(glm::distance(Vec3(at.x, 0, at.z), onLane), 0.5f);
    EXPECT_GT(car.VehicleObj->GetTransform().Forward().z, 0.99f);
    EXPECT_TRUE(SomethingAt(physics, at)) << "its collider is back where it stands";

    // On from there at the lane's speed: no jump.
    for (int frame = 0; frame < 5; ++frame) {
      const Vec3 before = car.VehicleBody->GetTransform().Position();
      scene.RunFrame(kStep);
      const float moved = glm::distance(car.VehicleBody->GetTransform().Position(), before);
      EXPECT_NEAR(moved, TrafficLaneManager::kFullSpeed * kStep, 0.05f) << "frame " << frame;
      // Its body is built where it stands, not swept there from where it was while far (the
      // step that builds it moves it no further).
      const float speed = glm::length(car.VehicleBody->Velocity());
      EXPECT_LE(speed, TrafficLaneManager::kFullSpeed + 0.5f) << "frame " << frame;
      if (frame > 0) {
        EXPECT_NEAR(speed, TrafficLaneManager::kFullSpeed, 0.5f) << "frame " << frame;
      }
      ExpectRecordsConsistent();
    }

    // Far again, it leaves the world again.
    player->GetTransform().SetPosition(kFarAway);
    for (int frame = 0; frame < 300 && Find(id).slot->CalculationMode != 3; ++frame)
      scene.RunFrame(kStep);
    EXPECT_EQ(Find(id).slot->CalculationMode, 3);
    EXPECT_EQ(physics.BodyCount(), 0);
    ExpectRecordsConsistent();
  }
}

TEST_F(Movement, AFreeCarThatDrivesFarIsPutBackOnItsLaneWithoutABodyAndComesBackKinematic) {
  const int id = Put(4, 0, 0.1f);
  player->GetTransform().SetPosition({5, 0, 250});
  scene.RunFrame(kStep);
  ASSERT_LT(Find(id).slot->CalculationMode, 3);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  manager->TrafficActionWhenHit = ActionWhenHit::StopBecomePhysical;
  car.CarHandler->DetachVehicleFromRails();
  ASSERT_FALSE(car.IsOnRoad);
  scene.RunFrame(kStep);
  EXPECT_FALSE(car.VehicleBody->IsKinematic());

  player->GetTransform().SetPosition(kFarAway);
  for (int frame = 0; frame < 400 && !car.IsOnRoad; ++frame) scene.RunFrame(kStep);
  ASSERT_TRUE(car.IsOnRoad);
  EXPECT_EQ(physics.BodyCount(), 0);
  ExpectRecordsConsistent();

  player->GetTransform().SetPosition(LaneOf(4, 0).Bezier->GetPosition(
      Find(id).slot->VehicleProgress, true));
  for (int frame = 0; frame < 60 && Find(id).slot->CalculationMode == 3; ++frame)
    scene.RunFrame(kStep);
  ASSERT_LT(Find(id).slot->CalculationMode, 3);
  EXPECT_EQ(physics.BodyCount(), 1);
  EXPECT_TRUE(car.VehicleBody->IsKinematic());
  EXPECT_FALSE(car.VehicleBody->UseGravity());
  ExpectRecordsConsistent();
}

}  // namespace
}  // namespace traffic::testing
