// A vehicle's calculation mode by its distance from the player, on the lowest graphics tier
// (the test scene has no app, so its tier is 0 and the squared limits are a third of 1000,
// 20000 and 40000): the mode, the time to its next distance check, how its body is set up, where
// it is put, and the counters; then the same limits at the tier the game ships at, where they are
// not shrunk. The map is in movement_fixture.h.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

// The four rigidbody switches that a mode change sets, compared one by one with the vehicle's
// body.
struct Body {
  bool kinematic, gravity, collisions, interpolated;
};
constexpr Body kParked{true, false, false, false};
// This has the same values as kParked. The two states differ in where the vehicle stands, which
// Placed checks, not in the body's switches.
constexpr Body kOnLaneNoContact{true, false, false, false};
constexpr Body kOnLane{true, false, true, false};
constexpr Body kOnLaneNear{true, false, true, true};
// Off its lane the vehicle belongs to the physics simulation: it is not kinematic, it falls and it
// collides, in each of modes 0 to 2.
constexpr Body kFree{false, true, true, true};

// Where the vehicle is after the call: still at the spot the test put it, at the lane point, or at
// the fixed place far below the map.
enum class Placed { Unmoved, OnLane, Underground };

// The rows run in order on one vehicle, and each starts from the mode the row before it left.
// Moving a row changes what it tests: on a lane, coming nearer places the vehicle on the lane,
// while a limit row keeps the mode it had and so must leave the vehicle alone.
TEST_F(Movement, TheModeFollowsTheSquaredDistanceAndSetsTheBodyUpForIt) {
  const Vec3 lanePoint{0, 0, 370};  // road 4 at progress 0.5
  const Vec3 elsewhere{7, 7, 7};
  // The offsets reach the limits exactly: 114^2 + 18^2 = 13320, 78^2 + 24^2 = 6660,
  // 18^2 + 3^2 = 333.
  const struct {
    const char* what;
    bool onLane;
    Vec3 playerOffset;
    int mode;
    // Seconds until the next check, as returned by the call. Leaving the lane lengthens it to 3 in
    // modes 1 and 2, while modes 0 and 3 give the same value on and off the lane.
    float nextCheck;
    Body body;
    Placed put;
  } cases[] = {
      {"on the mode 3 limit", true, {114, 0, 18}, 3, 0.5f, kParked, Placed::Unmoved},
      {"just inside it", true, {114, 0, 17.9f}, 2, 0.2f, kOnLaneNoContact, Placed::OnLane},
      {"on the mode 2 limit", true, {78, 0, 24}, 2, 0.2f, kOnLaneNoContact, Placed::Unmoved},
      {"just inside it", true, {78, 0, 23.9f}, 1, 0.05f, kOnLane, Placed::OnLane},
      {"on the mode 1 limit", true, {18, 0, 3}, 1, 0.05f, kOnLane, Placed::Unmoved},
      {"just inside it", true, {18, 0, 2.9f}, 0, 5.0f, kOnLaneNear, Placed::OnLane},
      {"far again", true, {500, 0, 0}, 3, 0.5f, kParked, Placed::Underground},
      {"off its lane, mode 2", false, {114, 0, 17.9f}, 2, 3.0f, kFree, Placed::Unmoved},
      {"off its lane, mode 1", false, {78, 0, 23.9f}, 1, 3.0f, kFree, Placed::Unmoved},
      {"off its lane, mode 0", false, {18, 0, 2.9f}, 0, 5.0f, kFree, Placed::Unmoved},
      {"off its lane, far", false, {114, 0, 18}, 3, 0.5f, kParked, Placed::Underground},
  };
  const int id = Put(4, 0, 0.5f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  AIVehicleLaneData& slot = *Find(id).slot;
  // The first row expects an unmoved vehicle, which holds only if it is already in mode 3 when the
  // loop starts.
  ASSERT_EQ(slot.CalculationMode, 3) << "spawned far from the player";
  engine::Transform& transform = car.VehicleObj->GetTransform();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    car.IsOnRoad = c.onLane;
    // Distance counts from the lane point passed to the call, not from the vehicle's transform. In
    // the mode 1 limit row the player is about 18 m from the lane point but over 360 m from the
    // transform at (7, 7, 7).
    player->GetTransform().SetPosition(lanePoint + c.playerOffset);
    // The vehicle is put off the lane and turned 90 degrees before every call, so a snap to the
    // lane, with its heading of 0, shows in both position and rotation.
    transform.SetPosition(elsewhere);
    transform.SetRotation(engine::QuatFromEuler({0, 90, 0}));
    const int before = slot.CalculationMode;

    EXPECT_FLOAT_EQ(manager->UpdateAICalculationMode(slot, LaneOf(4, 0), lanePoint), c.nextCheck);
    // A wrong mode stops the test here, since the rows after it would start from the wrong state.
    ASSERT_EQ(slot.CalculationMode, c.mode);
    // With one vehicle on the map the counters must add up to one, so a change of mode has to take
    // it out of the old count as well as add it to the new.
    const int counts[] = {manager->CalcMode0Count, manager->CalcMode1Count,
                          manager->CalcMode2Count, manager->CalcMode3Count};
    for (int m = 0; m < 4; ++m) EXPECT_EQ(counts[m], m == c.mode ? 1 : 0) << "mode " << m;

    const engine::Rigidbody& body = *car.VehicleBody;
    EXPECT_EQ(body.IsKinematic(), c.body.kinematic);
    EXPECT_EQ(body.UseGravity(), c.body.gravity);
    EXPECT_EQ(body.DetectCollisions(), c.body.collisions);
    EXPECT_EQ(body.GetInterpolation() == engine::Interpolation::Interpolate,
              c.body.interpolated);

    const Vec3 at = transform.Position();
    if (c.put == Placed::OnLane) {
      // Snapped at once (a step of one second) to the lane's heading and place.
      EXPECT_LT(glm::distance(at, lanePoint), 1e-3f);
      EXPECT_EQ(car.LastTargetPosition, lanePoint);
      // DeltaAngle compares across the wrap, so a heading read back as 359.999 still counts as 0.
      EXPECT_NEAR(engine::DeltaAngle(transform.EulerAngles().y, 0), 0, 0.01f);
    } else if (c.put == Placed::Underground) {
      // The whole position is replaced, x and z included, so nothing of the old place is kept.
      EXPECT_EQ(at, Vec3(0, -10000, 0));
    } else {
      EXPECT_EQ(at, elsewhere) << "from mode " << before;
    }
  }
}

// At tier 1 the squared limits are 1000, 20000 and 40000 themselves (about 31.6, 141.4 and 200 m):
// each limit belongs to the farther mode, a hair inside it to the nearer one.
TEST_F(ShippedTier, TheModeBandsAreTheFullSquaredDistances) {
  // The offsets use whole numbers so that the squares are exact: 140^2 + 20^2 = 20000 stays in
  // mode 2, while 140^2 + 19.9^2 = 19996.01 falls into mode 1. The two "lowest tier" rows reuse
  // offsets from the test above, 13316.41 and 332.41 squared, and land one mode nearer here.
  const Vec3 lanePoint{0, 0, 370};  // road 4 at progress 0.5
  const struct {
    const char* what;
    Vec3 playerOffset;
    int mode;
    float nextCheck;
  } cases[] = {
      {"on the mode 3 limit, 200 m", {200, 0, 0}, 3, 0.5f},
      {"just inside it", {199.9f, 0, 0}, 2, 0.2f},
      {"on the mode 2 limit", {140, 0, 20}, 2, 0.2f},
      {"just inside it", {140, 0, 19.9f}, 1, 0.05f},
      {"where the lowest tier has mode 2", {114, 0, 17.9f}, 1, 0.05f},
      {"on the mode 1 limit", {30, 0, 10}, 1, 0.05f},
      {"just inside it", {30, 0, 9.9f}, 0, 5.0f},
      {"where the lowest tier has mode 1", {18, 0, 2.9f}, 0, 5.0f},
      {"far again", {500, 0, 0}, 3, 0.5f},
  };
  const int id = Put(4, 0, 0.5f);
  AIVehicleLaneData& slot = *Find(id).slot;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player->GetTransform().SetPosition(lanePoint + c.playerOffset);
    EXPECT_FLOAT_EQ(manager->UpdateAICalculationMode(slot, LaneOf(4, 0), lanePoint), c.nextCheck);
    ASSERT_EQ(slot.CalculationMode, c.mode);
    const int counts[] = {manager->CalcMode0Count, manager->CalcMode1Count,
                          manager->CalcMode2Count, manager->CalcMode3Count};
    for (int m = 0; m < 4; ++m) EXPECT_EQ(counts[m], m == c.mode ? 1 : 0) << "mode " << m;
  }
}

TEST_F(Movement, WithoutAMonitoredTransformEveryVehicleIsFar) {
  const int id = Put(4, 0, 0.5f);
  AIVehicleLaneData& slot = *Find(id).slot;
  // The player stands 2 m away and stays there, so the vehicle is first brought to mode 0. The
  // later jump to mode 3 can then come only from clearing the monitored transforms.
  player->GetTransform().SetPosition({0, 0, 372});
  manager->UpdateAICalculationMode(slot, LaneOf(4, 0), {0, 0, 370});
  ASSERT_EQ(slot.CalculationMode, 0);
  manager->ClearMonitoredTransforms();
  EXPECT_FLOAT_EQ(manager->UpdateAICalculationMode(slot, LaneOf(4, 0), {0, 0, 370}), 0.5f);
  EXPECT_EQ(slot.CalculationMode, 3);
  EXPECT_EQ(manager->CalcMode3Count, 1);
  EXPECT_EQ(manager->CalcMode0Count, 0);
}

TEST_F(Movement, AFrozenFarVehicleWhoseBodyIsGoneGetsANewOneAsItComesNear) {
  manager->TrafficActionWhenFar = ActionWhenFar::DisableVehicleObject;
  const int id = Put(4, 0, 0.5f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  scene.Destroy(*car.VehicleBody);
  // Destroy takes effect during a frame, so one has to run before the handle to the body reads as
  // empty.
  scene.RunFrame(kStep);
  ASSERT_FALSE(car.VehicleBody);
  AIVehicleLaneData& slot = *Find(id).slot;
  // The squared distance is 13316.41, just under the mode 3 limit, so this call takes the vehicle
  // from mode 3 to 2, the step at which the body is replaced.
  player->GetTransform().SetPosition(Vec3(0, 0, 370) + Vec3(114, 0, 17.9f));
  manager->UpdateAICalculationMode(slot, LaneOf(4, 0), {0, 0, 370});
  ASSERT_EQ(slot.CalculationMode, 2);
  ASSERT_TRUE(car.VehicleBody);
  // The new body must sit on the same vehicle object and already carry the mode 2 setup, without
  // contacts and kinematic, rather than a fresh body's defaults.
  EXPECT_EQ(&car.VehicleBody->Object(), car.VehicleObj.Get());
  EXPECT_FALSE(car.VehicleBody->DetectCollisions());
  EXPECT_TRUE(car.VehicleBody->IsKinematic());
}

TEST_F(Movement, OnlyANearVehicleSpinsItsWheelsByItsSpeed) {
  const struct {
    Vec3 playerOffset;
    int mode;
    // Full speed turns a wheel 360 degrees a second, so 0.1 s gives 36, and half speed gives 18.
    // At 50 m the squared distance of 2500 lies between 333 and 6660, which is mode 1, where the
    // wheels stand still.
    float speed, degrees;  // turned in one 0.1 s alignment
  } cases[] = {{{10, 0, 0}, 0, 1.0f, 36}, {{10, 0, 0}, 0, 0.5f, 18}, {{50, 0, 0}, 1, 1.0f, 0}};
  for (const auto& c : cases) {
    // Each case starts with no traffic and the player far off, so the new vehicle spawns far away
    // and the update below has to bring it to the mode under test.
    Clear();
    const Vec3 lanePoint{0, 0, 370};
    const int id = Put(4, 0, 0.5f, c.speed);
    VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    AIVehicleLaneData& slot = *Find(id).slot;
    player->GetTransform().SetPosition(lanePoint + c.playerOffset);
    manager->UpdateAICalculationMode(slot, LaneOf(4, 0), lanePoint);
    ASSERT_EQ(slot.CalculationMode, c.mode);
    ASSERT_FALSE(car.Wheels.empty());
    const engine::Transform& wheel = car.Wheels[0]->GetTransform();
    // The heading is read after the mode update, because that call snaps the vehicle to the lane
    // and turns the wheels with it. Read earlier, the angle would mix that turn with the spin.
    const Vec3 before = wheel.Forward();
    manager->AlignToRoad(car, LaneOf(4, 0), slot, lanePoint, 0.1f, false);
    // Angle has no sign, so this checks how far the wheel turned, not which way.
    EXPECT_NEAR(engine::Angle(before, wheel.Forward()), c.degrees, 0.05f) << "mode " << c.mode;
    EXPECT_NEAR(engine::Angle(wheel.Right(), car.VehicleObj->GetTransform().Right()), 0, 0.05f)
        << "about its own axle";
  }
}

}  // namespace
}  // namespace traffic::testing
