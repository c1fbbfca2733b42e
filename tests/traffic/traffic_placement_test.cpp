// The placement of a vehicle by the manager's pass: at the place the movement pass found for it,
// plus its lane-change offset while it changes lane or may move off the road, unless it is
// parked underground. The map is traffic_fixture.h's.
#include <gtest/gtest.h>

#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

class Placement : public TrafficScene {};

TEST_F(Placement, APlacedVehicleTakesItsLaneChangeOffsetOnlyWhileChangingOrAllowedOffTheRoad) {
  const Vec3 underground(0, -10000, 0);
  const Vec3 offset(3, 0, 0);
  const struct {
    const char* what;
    bool onRoad, changingLane, allowedOffRoad, fromUnderground, withOffset;
  } cases[] = {
      {"on its lane", true, false, false, false, false},
      {"changing lane", true, true, false, false, true},
      {"changing lane, parked underground", true, true, false, true, false},
      {"allowed off the road", false, false, true, false, true},
  };
  manager->SetActiveMap(0);
  Monitor({1000, 0, 1000});
  manager->SpawnRandomTrafficVehicle(0, 0);
  ASSERT_EQ(manager->TotalAIVehicles, 1);
  AIVehicleLaneData& slot = LaneOf(0, 0).ActiveAIVehicles[0];
  player->GetTransform().SetPosition(LaneOf(0, 0).Bezier->GetPosition(slot.VehicleProgress, true) +
                                     Vec3(10, 0, 0));
  VehicleTrafficData& car = manager->GetCarData()[0];
  scene.RunFrame(0.02f);
  ASSERT_EQ(slot.CalculationMode, 0);
  slot.TimeUntilNextDistanceCheck = 100;  // it stays detailed and is not put back on its lane
  for (const auto& c : cases) {
    car.IsOnRoad = c.onRoad;
    car.IsChangingLane = c.changingLane;
    car.IsAllowedOffRoadMovement = c.allowedOffRoad;
    car.LaneChangePositionOffset = offset;
    car.VehicleBody->GetTransform().SetPosition(c.fromUnderground ? underground : Vec3(7, 7, 7));
    scene.RunFrame(0.02f);
    const Vec3 expected =
        car.LastTargetPosition + (c.withOffset ? car.LaneChangePositionOffset : Vec3(0));
    EXPECT_LT(glm::distance(car.VehicleBody->GetTransform().Position(), expected), 1e-4f)
        << c.what;
  }
}

}  // namespace
}  // namespace traffic::testing
