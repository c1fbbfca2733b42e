// A traffic car knocked off its lane drives as a physical car on its wheel colliders: on a flat
// floor it pulls away, turns the way it steers and brakes when the throttle opposes its motion.
// A passive one (the StopBecomePhysical action) gets no wheel commands at all.
#include <cmath>

#include "ai_car_scene.h"

namespace traffic::testing {
namespace {

class DrivingTest : public AICarScene {
 protected:
  void KnockOff(ActionWhenHit action = ActionWhenHit::SmartAIDynamicallyRejoin) {
    manager->TrafficActionWhenHit = action;
    Floor();
    MakeCar();
    handler->SetWheelCollidersActive(false);  // as in its lane
    handler->DetachVehicleFromRails();
    // These cases set the inputs by hand: no drive back takes them over after its delay.
    handler->StopAllRoutines();
    Seconds(1);  // settles on its springs
  }
  Vec3 Position() const { return car->GetTransform().Position(); }
  // Degrees, positive to the right of +z.
  float Heading() const { return engine::FixDegrees(car->GetTransform().EulerAngles().y); }
  float ForwardSpeed() const { return glm::dot(body->Velocity(), car->GetTransform().Forward()); }
};

TEST_F(DrivingTest, SettlesOnItsWheelsOnceOffItsLane) {
  KnockOff();
  for (auto* w : wheels) EXPECT_TRUE(w->IsGrounded());
  EXPECT_NEAR(Position().y, 0, 0.1f) << "the tyres stand on the floor";
  EXPECT_LT(glm::length(body->Velocity()), 0.2f);
}

TEST_F(DrivingTest, FullThrottlePullsItAwayStraightAhead) {
  KnockOff();
  handler->Inputs.InputAcceleration = 1;
  Seconds(3);
  EXPECT_GT(Position().z, 10);
  EXPECT_NEAR(Position().x, 0, 0.5f);
  EXPECT_NEAR(Heading(), 0, 3);
  EXPECT_GT(handler->Inputs.Speed, 15) << "mph";
  EXPECT_NEAR(handler->Inputs.Speed, ForwardSpeed() * 2.23694f, 2);
  EXPECT_LT(engine::Angle(car->GetTransform().Up(), Vec3(0, 1, 0)), 10) << "stays upright";
}

struct TurnCase {
  float steer;
  float side;  // +1: turns right
};

class TurnTest : public DrivingTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TurnsTheWayItSteers) {
  KnockOff();
  handler->Inputs.InputAcceleration = 0.5f;
  handler->Inputs.InputHorizontal = GetParam().steer;
  Seconds(1.5);
  const float side = GetParam().side;
  EXPECT_GT(side * Heading(), 20);
  EXPECT_LT(side * Heading(), 170);
  EXPECT_GT(side * Position().x, 0.5f);
  EXPECT_LT(engine::Angle(car->GetTransform().Up(), Vec3(0, 1, 0)), 10);
}

INSTANTIATE_TEST_SUITE_P(Both, TurnTest,
                         ::testing::Values(TurnCase{1, 1}, TurnCase{-1, -1}));

TEST_F(DrivingTest, ThrottleAgainstTheMotionBrakesItAndThenBacksItUp) {
  KnockOff();
  handler->Inputs.InputAcceleration = 1;
  Seconds(3);
  const float fast = ForwardSpeed();
  ASSERT_GT(fast, 6);
  handler->Inputs.InputAcceleration = -0.5f;
  Seconds(1);
  EXPECT_LT(ForwardSpeed(), fast * 0.5f);
  Seconds(4);
  EXPECT_LT(ForwardSpeed(), -0.5f) << "once stopped, it reverses";
}

TEST_F(DrivingTest, APassiveCarGetsNoWheelCommands) {
  KnockOff(ActionWhenHit::StopBecomePhysical);
  handler->Inputs.InputAcceleration = 1;
  Seconds(2);
  for (auto* w : wheels) EXPECT_EQ(w->motorTorque, 0);
  EXPECT_LT(glm::length(body->Velocity()), 0.2f);
}

TEST_F(DrivingTest, AWreckHoldsItsRearWheelsBraked) {
  KnockOff();
  handler->Inputs.InputAcceleration = 1;
  Seconds(2);
  handler->DamageVehicle(1.6f);
  Seconds(0.1);
  EXPECT_FLOAT_EQ(wheels[2]->brakeTorque, 5500);
  EXPECT_FLOAT_EQ(wheels[0]->brakeTorque, 0) << "the handbrake holds the rear only";
  EXPECT_EQ(wheels[2]->motorTorque, 0);
}

}  // namespace
}  // namespace traffic::testing
