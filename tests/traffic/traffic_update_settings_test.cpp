// Which of the lane manager's two passes does which work: UpdateCalculationsOn picks the pass
// that moves the vehicles along their lanes, UpdateMovementOn the one that places them where
// the movement put them, each PerFrame or PerPhysicsStep, in any pairing; a vehicle knocked off
// its lane gets its physics driving in the physics step whatever they say. With
// ShortRoadOptimization the placement walk of a road ends at its first far vehicle, in either
// pass, and in the physics step the vehicles after it are not driven either. The map is
// SmallCity of traffic_fixture.h; road 0's lane 0 is walked before its lane 1.
#include <gtest/gtest.h>

#include "engine/physics/rigidbody.h"
#include "tests/traffic/traffic_fixture.h"

namespace traffic::testing {
namespace {

using Mode = TrafficLaneManager::UpdateModes;

// A far vehicle on road 0 lane 0; on lane 1 a near one and one knocked off its lane; none of
// them re-sorted soon.
class UpdateSettings : public TrafficScene {
 protected:
  UpdateSettings() {
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    manager->SetActiveMap(0);
    Monitor({1000, 0, 1000});
    manager->SpawnRandomTrafficVehicle(0, 1);  // vehicle 0
    manager->SpawnRandomTrafficVehicle(0, 0);  // vehicle 1
    for (int attempt = 0; attempt < 100 && manager->TotalAIVehicles < 3; ++attempt)
      manager->SpawnRandomTrafficVehicle(0, 1);  // vehicle 2
    EXPECT_EQ(manager->TotalAIVehicles, 3);
    AIVehicleLaneData& far = LaneOf(0, 0).ActiveAIVehicles[0];
    player->GetTransform().SetPosition(
        LaneOf(0, 1).Bezier->GetPosition(NearSlot().VehicleProgress, true) + Vec3(10, 0, 0));
    scene.RunFrame(0.02f);  // sorts and places them as the game's first frame does
    far.CalculationMode = 3;
    NearSlot().CalculationMode = 0;
    LaneOf(0, 1).ActiveAIVehicles[1].CalculationMode = 1;
    for (TrafficLaneData* lane : {&LaneOf(0, 0), &LaneOf(0, 1)})
      for (AIVehicleLaneData& slot : lane->ActiveAIVehicles) slot.TimeUntilNextDistanceCheck = 100;
    VehicleTrafficData& off = manager->GetCarData()[2];
    off.IsOnRoad = false;
    off.VehicleBody->SetKinematic(false);
    off.VehicleBody->SetUseGravity(false);
  }
  AIVehicleLaneData& NearSlot() { return LaneOf(0, 1).ActiveAIVehicles[0]; }
  VehicleTrafficData& NearCar() { return manager->GetCarData()[0]; }

  struct Done {
    bool moved, placed, drove;
  };
  // Runs one pass on its own and tells whether it moved the near vehicle along its lane,
  // whether it put its body back from where the test left it, and whether the vehicle off its
  // lane had its physics driving (which notes the body's motion for RestoreAIVelocity).
  template <typename Pass>
  Done Run(Pass pass) {
    const float progress = NearSlot().VehicleProgress;
    const Vec3 away(500, 0, 500);
    NearCar().VehicleBody->GetTransform().SetPosition(away);
    engine::Rigidbody& off = *manager->GetCarData()[2].VehicleBody;
    const Vec3 motion(float(++passes), 0, 0);  // a new one each time
    off.SetVelocity(motion);
    pass();
    off.SetVelocity(Vec3(0));
    manager->GetCarData()[2].CarHandler->RestoreAIVelocity();
    return {NearSlot().VehicleProgress != progress,
            NearCar().VehicleBody->GetTransform().Position() != away, off.Velocity() == motion};
  }
  int passes = 0;
};

TEST_F(UpdateSettings, EachPassDoesTheWorkItIsGivenAndShortRoadsStopAtAFarVehicle) {
  const struct {
    Mode calculations, movement;
    bool shortRoads;
    Done frame, step;  // what the per-frame pass and the per-physics-step pass did
  } cases[] = {
      {Mode::PerFrame, Mode::PerFrame, false, {true, true, false}, {false, false, true}},
      {Mode::PerFrame, Mode::PerPhysicsStep, false, {true, false, false}, {false, true, true}},
      {Mode::PerPhysicsStep, Mode::PerFrame, false, {false, true, false}, {true, false, true}},
      {Mode::PerPhysicsStep, Mode::PerPhysicsStep, false, {false, false, false}, {true, true, true}},
      // The far vehicle on lane 0 ends the walk before lane 1: the near one still moves, but
      // neither it nor the one off its lane is placed or driven.
      {Mode::PerFrame, Mode::PerFrame, true, {true, false, false}, {false, false, false}},
      {Mode::PerFrame, Mode::PerPhysicsStep, true, {true, false, false}, {false, false, false}},
      {Mode::PerPhysicsStep, Mode::PerFrame, true, {false, false, false}, {true, false, false}},
      {Mode::PerPhysicsStep, Mode::PerPhysicsStep, true, {false, false, false}, {true, false, false}},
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
    EXPECT_EQ(frame.drove, c.frame.drove) << "per frame";
    const Done step = Run([&] { manager->FixedUpdate(); });
    EXPECT_EQ(step.moved, c.step.moved) << "per physics step";
    EXPECT_EQ(step.placed, c.step.placed) << "per physics step";
    EXPECT_EQ(step.drove, c.step.drove) << "per physics step";
  }
}

}  // namespace
}  // namespace traffic::testing
