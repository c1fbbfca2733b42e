// Ground alignment of on-lane vehicles: rays onto the road layer within the frame's budget,
// the smoothed height and tilt on a sloped road, and the settings that limit or switch off
// the rays; then what each tier of detail does and skips: the rays by mode, the turn onto the
// lane, the re-alignment at a mode-2 distance check, the controller's share of the pass. The map
// is in movement_fixture.h (roads 4, 7 and 8).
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

// ------------------------------------------------------------ what each tier does and skips

namespace traffic::testing {
namespace {

// The ground rays an on-lane vehicle's alignment may cast, by its mode, the time since its last
// hit and the frame's budget: within the budget about one per mode + 1 steps; past it a second
// budget's worth for mode 0 alone; any vehicle overdue (six steps, five while no ray has been
// cast this frame) gets one anyway; a far vehicle none.
TEST_F(Movement, GroundRaysAreRationedByTheVehiclesTier) {
  const struct {
    const char* what;
    int mode;
    float stepsSinceHit;
    int detailed;  // vehicles in modes 0 to 2: the budget is a fifth of them * 1.75, rounded up
    int castBefore;
    bool ray;
  } cases[] = {
      {"mode 1 waits two steps", 1, 1.5f, 3, 0, false},
      {"mode 1 after two steps", 1, 2.5f, 3, 0, true},
      {"mode 2 waits three steps", 2, 2.5f, 3, 0, false},
      {"mode 2 after three steps", 2, 3.5f, 3, 0, true},
      {"mode 0 takes the second budget", 0, 1.5f, 3, 2, true},
      {"mode 1 gets no second budget", 1, 2.5f, 3, 2, false},
      {"mode 2 past both budgets, overdue", 2, 6.5f, 3, 4, true},
      {"mode 2 past the budget, not overdue", 2, 5.5f, 3, 2, false},
      {"no budget, overdue after five steps", 2, 5.5f, 0, 0, true},
      {"no budget, not overdue", 1, 4.5f, 0, 0, false},
      {"mode 3 never casts", 3, 100, 3, 0, false},
  };
  manager->UpdateCalculationsOn = UpdateModes::PerPhysicsStep;  // Update only sets the budget
  manager->UpdateMovementOn = UpdateModes::PerPhysicsStep;
  const int probeId = Put(4, 0, 0.5f), fillerId = Put(4, 0, 0.2f);
  VehicleTrafficData& probe = manager->GetCarData()[std::size_t(probeId)];
  VehicleTrafficData& filler = manager->GetCarData()[std::size_t(fillerId)];
  AIVehicleLaneData& probeSlot = *Find(probeId).slot;
  AIVehicleLaneData& fillerSlot = *Find(fillerId).slot;
  fillerSlot.CalculationMode = 0;
  const Vec3 at{0, 0, 370};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manager->CalcMode0Count = c.detailed;
    manager->CalcMode1Count = manager->CalcMode2Count = 0;
    manager->Update();
    for (int i = 0; i < c.castBefore; ++i)
      manager->AlignToRoad(filler, LaneOf(4, 0), fillerSlot, at, kStep, true);
    ASSERT_EQ(manager->RaycastsCast(), c.castBefore);
    probeSlot.CalculationMode = c.mode;
    probe.TimeSinceLastValidRaycast = c.stepsSinceHit * kStep;
    manager->AlignToRoad(probe, LaneOf(4, 0), probeSlot, at, kStep, false);
    EXPECT_EQ(manager->RaycastsCast() - c.castBefore, c.ray ? 1 : 0)
        << "budget " << manager->RaycastBudget();
  }
}

// The frame's ray budget at the tier the game ships at: two rays for every five vehicles in modes
// 0 to 2, rounded up (the lowest tier allows 1.75); far vehicles do not count.
TEST_F(ShippedTier, TheRayBudgetIsTwoForEveryFiveDetailedVehicles) {
  const struct {
    int mode0, mode1, mode2, mode3, budget;
  } cases[] = {{0, 0, 0, 9, 0}, {1, 0, 0, 0, 1}, {5, 0, 0, 3, 2}, {4, 2, 2, 50, 4},
               {10, 0, 0, 0, 4}, {6, 4, 3, 0, 6}, {20, 0, 0, 0, 8}};
  Put(4, 0, 0.5f);  // the passes run only with a vehicle
  for (const auto& c : cases) {
    manager->CalcMode0Count = c.mode0;
    manager->CalcMode1Count = c.mode1;
    manager->CalcMode2Count = c.mode2;
    manager->CalcMode3Count = c.mode3;
    scene.RunFrame(kStep);
    EXPECT_EQ(manager->RaycastBudget(), c.budget) << c.mode0 << " " << c.mode1 << " " << c.mode2;
  }
}

// A step's alignment of an on-lane vehicle: modes 0 to 2 turn it towards the lane's heading by
// ten times the step and cast their rays; mode 3 is left as it stands, however forced, and only
// notes where the lane has it.
TEST_F(Movement, OnlyTheSimulatedTiersAreTurnedOntoTheirLane) {
  const struct {
    int mode;
    float yawAfter;  // from 90 degrees off the lane's heading, after one 0.02 s step
    int rays;
  } cases[] = {{0, 72, 1}, {1, 72, 1}, {2, 72, 1}, {3, 90, 0}};
  const int id = Put(4, 0, 0.5f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  AIVehicleLaneData& slot = *Find(id).slot;
  engine::Transform& transform = car.VehicleObj->GetTransform();
  const Vec3 wanted{0, 3, 370};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    slot.CalculationMode = c.mode;
    transform.SetPosition({5, 5, 5});
    transform.SetRotation(engine::QuatFromEuler({0, 90, 0}));
    const int before = manager->RaycastsCast();
    manager->AlignToRoad(car, LaneOf(4, 0), slot, wanted, kStep, true);
    EXPECT_NEAR(engine::DeltaAngle(0, transform.EulerAngles().y), c.yawAfter, 0.01f);
    EXPECT_EQ(manager->RaycastsCast() - before, c.rays);
    EXPECT_EQ(transform.Position(), Vec3(5, 5, 5)) << "the placement moves it, not the alignment";
    if (c.mode == 3) {
      EXPECT_EQ(car.LastTargetPosition, wanted);
    }
  }
}

// At a distance check that finds the vehicle in the mode it had, nothing is switched; only a
// mode 2 vehicle in its lane is set on its lane again (it is not aligned between its checks, as
// a stopped vehicle is not), snapped to the lane's heading and place.
TEST_F(Movement, AnUnchangedModeRealignsOnlyAModeTwoVehicleInItsLane) {
  const Vec3 lanePoint{0, 0, 370};  // road 4 at progress 0.5
  const struct {
    const char* what;
    Vec3 playerOffset;
    bool onLane;
    int mode;
    bool realigned;
  } cases[] = {
      {"mode 2 in its lane", {114, 0, 0}, true, 2, true},
      {"mode 1 in its lane", {60, 0, 0}, true, 1, false},
      {"mode 0 in its lane", {10, 0, 0}, true, 0, false},
      {"mode 2 off its lane", {114, 0, 0}, false, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const int id = Put(4, 0, 0.5f);
    VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    AIVehicleLaneData& slot = *Find(id).slot;
    player->GetTransform().SetPosition(lanePoint + c.playerOffset);
    manager->UpdateAICalculationMode(slot, LaneOf(4, 0), lanePoint);
    ASSERT_EQ(slot.CalculationMode, c.mode);
    const engine::Rigidbody& body = *car.VehicleBody;
    const bool kinematic = body.IsKinematic(), collisions = body.DetectCollisions();

    car.IsOnRoad = c.onLane;
    engine::Transform& transform = car.VehicleObj->GetTransform();
    transform.SetRotation(engine::QuatFromEuler({0, 90, 0}));
    car.LastTargetPosition = {7, 7, 7};
    manager->UpdateAICalculationMode(slot, LaneOf(4, 0), lanePoint);
    EXPECT_EQ(slot.CalculationMode, c.mode);
    EXPECT_EQ(body.IsKinematic(), kinematic) << "nothing switched";
    EXPECT_EQ(body.DetectCollisions(), collisions);
    const float yaw = engine::DeltaAngle(0, transform.EulerAngles().y);
    if (c.realigned) {
      EXPECT_NEAR(yaw, 0, 0.01f);
      EXPECT_EQ(car.LastTargetPosition, lanePoint);
    } else {
      EXPECT_NEAR(yaw, 90, 0.01f);
      EXPECT_EQ(car.LastTargetPosition, Vec3(7, 7, 7));
    }
  }
}

// The movement pass runs a vehicle's controller (its impact timer, lights and burning, its drive
// back when knocked off) in modes 0 to 2; a far vehicle's controller is not run at all.
TEST_F(Movement, TheControllerRunsInTheSimulatedTiersOnly) {
  const Vec3 lanePoint{0, 0, 370};
  const struct {
    Vec3 playerOffset;
    int mode;
    bool runs;
  } cases[] = {{{10, 0, 0}, 0, true}, {{60, 0, 0}, 1, true}, {{114, 0, 0}, 2, true},
               {{300, 0, 0}, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Clear();
    const int id = Put(4, 0, 0.5f, 0.0f);  // standing: its place and distance stay put
    const AICarHandler& handler = *manager->GetCarData()[std::size_t(id)].CarHandler;
    player->GetTransform().SetPosition(lanePoint + c.playerOffset);
    manager->UpdateAICalculationMode(*Find(id).slot, LaneOf(4, 0), lanePoint);
    ASSERT_EQ(Find(id).slot->CalculationMode, c.mode);
    const float before = handler.TimeSinceImpact();
    for (int frame = 0; frame < 10; ++frame) scene.RunFrame(kStep);
    EXPECT_NEAR(handler.TimeSinceImpact() - before, c.runs ? 10 * kStep : 0.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace traffic::testing
