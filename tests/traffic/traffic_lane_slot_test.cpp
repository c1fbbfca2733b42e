// A vehicle's slot handed on at a lane end: the new slot on the following lane keeps the
// vehicle, its speed factor and its calculation mode, and starts afresh at progress 0 with no
// timers and no blockage. The map is in movement_fixture.h.
#include <gtest/gtest.h>

#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, AVehicleMovingOnToAFollowingLaneKeepsItsIdSpeedAndModeAndNothingElse) {
  const struct {
    const char* what;
    Vec3 player;
    int mode;
  } cases[] = {
      {"far", kFarAway, 3},
      {"near", {34, 0, 0}, 1},  // 30 m beside the end of road 0 lane 1, out of its band
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const int id = Put(0, 1, 0.999f, 0.8f);
    player->GetTransform().SetPosition(c.player);
    AIVehicleLaneData& old = *Find(id).slot;
    manager->UpdateAICalculationMode(old, LaneOf(0, 1), LaneOf(0, 1).Bezier->GetPosition(1, true));
    ASSERT_EQ(old.CalculationMode, c.mode);
    old.TimeUntilNextProgressCheck = 3;  // no blockage check this step: the speed stays 0.8
    old.TimeUntilNextDistanceCheck = 4;
    old.TimeUntilHornCanBeUsedAgain = 2;
    old.LastBlockageReason = BlockageType::AI;

    manager->UpdateAIMovement(Map().RoadData[0], kStep);  // only the road it leaves
    EXPECT_TRUE(LaneOf(0, 1).ActiveAIVehicles.empty());
    EXPECT_EQ(LaneOf(0, 1).TotalActiveAIVehicles, 0);
    const Place at = Find(id);
    ASSERT_NE(at.slot, nullptr);
    EXPECT_TRUE(at.road == 2 || at.road == 3) << at.road;
    const AIVehicleLaneData& slot = *at.slot;
    EXPECT_EQ(slot.VehicleID, id);
    EXPECT_EQ(slot.VehicleProgress, 0.0f);
    EXPECT_EQ(slot.VehicleSpeed, 0.8f);
    EXPECT_EQ(slot.CalculationMode, c.mode);
    EXPECT_EQ(slot.TimeUntilNextProgressCheck, 0.0f);
    EXPECT_EQ(slot.TimeUntilNextDistanceCheck, 0.0f);
    EXPECT_EQ(slot.TimeUntilHornCanBeUsedAgain, 0.0f);
    EXPECT_EQ(slot.LastBlockageReason, BlockageType::None);
    ExpectRecordsConsistent();
  }
}

}  // namespace
}  // namespace traffic::testing
