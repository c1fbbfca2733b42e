// Which of the lane manager's two passes does which work: UpdateCalculationsOn picks the pass
// that moves the vehicles along their lanes, UpdateMovementOn the one that places them where
// the movement put them, each PerFrame or PerPhysicsStep, in any pairing. With
// ShortRoadOptimization the placement walk of a road ends at its first far vehicle, in either
// pass. The map is SmallCity of traffic_fixture.h; road 0's lane 0 is walked before its lane 1.
#include <gtest/gtest.h>

#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

using Mode = TrafficLaneManager::UpdateModes;

// A far vehicle on road 0 lane 0 and a near one on lane 1, neither re-sorted soon.
class UpdateSettings : public TrafficScene {
 protected:
  UpdateSettings() {
    manager->SetActiveMap(0);
    Monitor({1000, 0, 1000});
    manager->SpawnRandomTrafficVehicle(0, 1);  // vehicle 0
    manager->SpawnRandomTrafficVehicle(0, 0);  // vehicle 1
    EXPECT_EQ(manager->TotalAIVehicles, 2);
    AIVehicleLaneData& near = NearSlot();
    AIVehicleLaneData& far = LaneOf(0, 0).ActiveAIVehicles[0];
    player->GetTransform().SetPosition(
        LaneOf(0, 1).Bezier->GetPosition(near.VehicleProgress, true) + Vec3(10, 0, 0));
    scene.RunFrame(0.02f);  // sorts and places them as the game's first frame does
    far.CalculationMode = 3;
    near.CalculationMode = 0;
    far.TimeUntilNextDistanceCheck = near.TimeUntilNextDistanceCheck = 100;
  }
  AIVehicleLaneData& NearSlot() { return LaneOf(0, 1).ActiveAIVehicles[0]; }
  VehicleTrafficData& NearCar() { return manager->GetCarData()[0]; }

  struct Done {
    bool moved, placed;
  };
  // Runs one pass on its own and tells whether it moved the near vehicle along its lane and
  // whether it put its body back from where the test left it.
  template <typename Pass>
  Done Run(Pass pass) {
    const float progress = NearSlot().VehicleProgress;
    const Vec3 away(500, 0, 500);
    NearCar().VehicleBody->GetTransform().SetPosition(away);
    pass();
    return {NearSlot().VehicleProgress != progress,
            NearCar().VehicleBody->GetTransform().Position() != away};
  }
};

TEST_F(UpdateSettings, EachPassDoesTheWorkItIsGivenAndShortRoadsStopAtAFarVehicle) {
  const struct {
    Mode calculations, movement;
    bool shortRoads;
    Done frame, step;  // what the per-frame pass and the per-physics-step pass did
  } cases[] = {
      {Mode::PerFrame, Mode::PerFrame, false, {true, true}, {false, false}},
      {Mode::PerFrame, Mode::PerPhysicsStep, false, {true, false}, {false, true}},
      {Mode::PerPhysicsStep, Mode::PerFrame, false, {false, true}, {true, false}},
      {Mode::PerPhysicsStep, Mode::PerPhysicsStep, false, {false, false}, {true, true}},
      // The far vehicle on lane 0 ends the walk before the near one is placed; it still moves.
      {Mode::PerFrame, Mode::PerFrame, true, {true, false}, {false, false}},
      {Mode::PerFrame, Mode::PerPhysicsStep, true, {true, false}, {false, false}},
      {Mode::PerPhysicsStep, Mode::PerFrame, true, {false, false}, {true, false}},
      {Mode::PerPhysicsStep, Mode::PerPhysicsStep, true, {false, false}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "calculations " << int(c.calculations) << ", movement " << int(c.movement)
                 << ", short roads " << c.shortRoads);
    manager->UpdateCalculationsOn = c.calculations;
    manager->UpdateMovementOn = c.movement;
    manager->ShortRoadOptimization = c.shortRoads;
    const Done frame = Run([&] { manager->Update(); });
    EXPECT_EQ(frame.moved, c.frame.moved) << "per frame";
    EXPECT_EQ(frame.placed, c.frame.placed) << "per frame";
    const Done step = Run([&] { manager->FixedUpdate(); });
    EXPECT_EQ(step.moved, c.step.moved) << "per physics step";
    EXPECT_EQ(step.placed, c.step.placed) << "per physics step";
  }
}

}  // namespace
}  // namespace traffic::testing
