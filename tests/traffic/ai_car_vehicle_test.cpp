// A traffic car's vehicle model, pass by pass: hazard lights, the wheel colliders switch, the
// inputs turned into drive demand, brakes, grip and steer, the drawn wheels, and the obstacle
// sensor's fan of sphere casts.
#include <cmath>
#include <limits>

#include "ai_car_scene.h"
#include "engine/core/math.h"

namespace traffic::testing {
namespace {

// Turns metres per second, the unit of the body's velocity, into the miles per hour the handler's
// speeds and thresholds use.
constexpr float kMph = 2.23694f;

// ---------------------------------------------------------------------------------- hazards

TEST_F(AICarScene, HazardLightsShowLitAtOnceAndThenChangeEverySecond) {
  MakeCar();
  EXPECT_TRUE(UnlitShown());
  handler->SetHazardsActive(true);
  EXPECT_TRUE(LitShown());
  EXPECT_EQ(hazardsOff->GetTransform().LocalPosition(), Vec3(0, -10000, 0));
  // The first change after switching on lands on the lit phase: nothing changes to the eye.
  Seconds(1.5);
  // Changes fall 1, 2 and 3 s after switching on: lit to lit, then unlit, then lit. The checks at
  // 1.5, 2.5 and 3.5 s each sit half a second from a change, so a frame more or less cannot alter
  // the result.
  EXPECT_TRUE(LitShown());
  Seconds(1.0);
  EXPECT_TRUE(UnlitShown());
  EXPECT_FALSE(LitShown());
  Seconds(1.0);
  EXPECT_TRUE(LitShown());
  handler->SetHazardsActive(false);
  EXPECT_TRUE(UnlitShown()) << "switched off, the unlit lights show at once";
  Seconds(3);
  EXPECT_TRUE(UnlitShown()) << "and stay";
}

TEST_F(AICarScene, HazardLightsStopBlinkingOnAWreck) {
  MakeCar();
  handler->SetHazardsActive(true);
  handler->DamageVehicle(1.6f);
  Seconds(3.5);
  EXPECT_TRUE(LitShown()) << "a destroyed car's lights no longer change";
}

// ---------------------------------------------------------------------------- wheel switch

TEST_F(AICarScene, WheelCollidersSwitchOnlyWhenTheirStateChanges) {
  MakeCar();
  // Switched off directly on the collider, so the handler does not know of it. Its next call asks
  // for the state it already holds and leaves the wheel off; only the later off and on calls reach
  // the colliders.
  wheels[0]->SetEnabled(false);
  handler->SetWheelCollidersActive(true);
  EXPECT_FALSE(wheels[0]->Enabled()) << "a new handler takes its wheels as on already";
  handler->SetWheelCollidersActive(false);
  for (auto* w : wheels) EXPECT_FALSE(w->Enabled());
  handler->SetWheelCollidersActive(true);
  for (auto* w : wheels) EXPECT_TRUE(w->Enabled());
}

// ------------------------------------------------------------------------ the vehicle model

// The car floats off its lane in the rejoin mode, with no floor and no gravity, moving forward
// at a set speed; each pass is one direct call after a frame of one physics step.
class VehicleModelTest : public AICarScene {
 protected:
  // Leaves the car ready for passes made by hand. The driver is disabled before the frame runs,
  // otherwise it would add passes of its own and the exact per-pass numbers in the tests would
  // shift. The off-lane state is written straight into the record.
  void Float(float mph, int drawnWheels = 4) {
    MakeCar(Vec3(0), drawnWheels);
    driver->enabled = false;
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    record->IsOnRoad = false;
    body->SetKinematic(false);
    body->SetUseGravity(false);
    Steps(1);
    // A shade under the speed, so the smoothed speed never rounds up past a threshold.
    body->SetVelocity(Vec3(0, 0, (mph - 0.01f) / kMph));
    // The speed is smoothed from pass to pass, so it starts at the target instead of climbing from
    // its old value. At 30 mph the body does 29.99, which keeps the case at the threshold from
    // crossing it.
    handler->Inputs.Speed = mph;
  }
  void Pass() { handler->TrafficAIUpdate(); }
  // The drawn wheel's heading in its parent, degrees, positive to the right.
  float WheelYaw(int i) const {
    const Vec3 f = drawn[std::size_t(i)]->GetTransform().LocalRotation() * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * 57.29578f;
  }
};

// The first case sets the handbrake; each of the others changes one value from it. Exactly 30 mph
// is not enough, and neither is a throttle of -0.99.
struct HandbrakeCase {
  float mph, throttle;
  bool handbrake;
};

class HandbrakeTest : public VehicleModelTest, public ::testing::WithParamInterface<HandbrakeCase> {};

TEST_P(HandbrakeTest, NeedsFullReverseThrottleAboveThirtyMph) {
  const HandbrakeCase c = GetParam();
  Float(c.mph);
  handler->Inputs.InputAcceleration = c.throttle;
  Pass();
  EXPECT_EQ(handler->Inputs.IsHandbrakeActive, c.handbrake) << c.mph << " mph, " << c.throttle;
  EXPECT_EQ(handler->Inputs.InputBrake, 1) << "full reverse throttle brakes either way";
  // The update pass works out the inputs and the fixed pass writes them to the wheel colliders, so
  // the torques can be checked only after both, in this order.
  handler->TrafficAIFixedUpdate();
  // The handbrake holds the rear wheels only; otherwise the counter-brake holds all four.
  EXPECT_EQ(wheels[0]->brakeTorque, c.handbrake ? 0.0f : 5500.0f);
  EXPECT_EQ(wheels[2]->brakeTorque, 5500.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandbrakeTest,
                         ::testing::Values(HandbrakeCase{40, -1, true},
                                           HandbrakeCase{30, -1, false},
                                           HandbrakeCase{40, -0.99f, false}));

TEST_F(VehicleModelTest, DriveDemandBuildsUpAndDropsToZeroOnAChangeOfDirection) {
  Float(0);
  handler->Inputs.InputAcceleration = 1;
  Pass();
  // Both values fit a demand that closes a tenth of its gap to 5500 in each pass: 0 + 550 = 550,
  // then 550 + 495 = 1045.
  EXPECT_FLOAT_EQ(handler->Inputs.WantedRPM, 550);
  Pass();
  EXPECT_FLOAT_EQ(handler->Inputs.WantedRPM, 1045);
  handler->Inputs.InputAcceleration = -1;
  Pass();
  // The pass that sees the throttle change sign only clears the demand; building up the other way
  // starts with the next one. Releasing the throttle also clears it in a single pass.
  EXPECT_EQ(handler->Inputs.WantedRPM, 0);
  Pass();
  EXPECT_FLOAT_EQ(handler->Inputs.WantedRPM, -550);
  handler->Inputs.InputAcceleration = 0;
  Pass();
  EXPECT_EQ(handler->Inputs.WantedRPM, 0);
}

TEST_F(VehicleModelTest, WheelsGetTheDemandHalfAtTheFrontAndFullAtTheBack) {
  Float(0);
  handler->Inputs.InputAcceleration = 1;
  Pass();
  handler->TrafficAIFixedUpdate();
  EXPECT_FLOAT_EQ(wheels[0]->motorTorque, 275);
  EXPECT_FLOAT_EQ(wheels[1]->motorTorque, 275);
  EXPECT_FLOAT_EQ(wheels[2]->motorTorque, 550);
  EXPECT_FLOAT_EQ(wheels[3]->motorTorque, 550);
  for (auto* w : wheels) {
    EXPECT_EQ(w->brakeTorque, 0);
    // MakeCar sets the forward stiffness to 1, so what remains is the division by the slip: a
    // smaller slip means more grip.
    EXPECT_FLOAT_EQ(w->forwardFriction.stiffness, 1 / handler->Config.Slip);
  }
}

TEST_F(VehicleModelTest, BrakingAgainstTheMotionGripsHarderAndServesOneRearWheelBeforeClearing) {
  Float(20);
  handler->Inputs.InputAcceleration = -0.5f;
  Pass();
  EXPECT_EQ(handler->Inputs.InputBrake, 1);
  EXPECT_FLOAT_EQ(handler->Config.Slip, 0.35f);
  handler->TrafficAIFixedUpdate();
  EXPECT_FLOAT_EQ(wheels[0]->brakeTorque, 5500);
  // The front wheels are written before the rear ones relax the slip, so they get exactly 1 /
  // 0.35, about 2.857.
  EXPECT_FLOAT_EQ(wheels[0]->sidewaysFriction.stiffness, 1 / 0.35f);
  EXPECT_FLOAT_EQ(wheels[2]->motorTorque, -275) << "the first rear wheel still gets the demand";
  EXPECT_EQ(wheels[3]->motorTorque, 0) << "the full brake cleared it for the second";
  EXPECT_EQ(handler->Inputs.WantedRPM, 0);
  // The grip relaxes back by 0.2 % of the gap per rear wheel above 1 mph.
  const float once = engine::Lerp(0.35f, 1, 0.002f);
  // Two rear wheels make two steps: 0.35 to 0.3513, then to about 0.3526. The amount depends on
  // the number of rear wheels, not only on time.
  EXPECT_FLOAT_EQ(handler->Config.Slip, engine::Lerp(once, 1, 0.002f));
}

TEST_F(VehicleModelTest, FrontWheelsSteerAtFiftyDegreesASecondToNinetyPercentOfTheLock) {
  Float(0);
  handler->Inputs.InputHorizontal = 1;
  Pass();
  handler->TrafficAIFixedUpdate();
  EXPECT_NEAR(wheels[0]->steerAngle, 1.0f, 1e-4f);
  // One step of 0.02 s gave 1 degree. Thirty more would make 31, so the angle has to stop at 18,
  // which is 0.9 of a 20 degree lock.
  for (int i = 0; i < 30; ++i) handler->TrafficAIFixedUpdate();
  EXPECT_FLOAT_EQ(wheels[0]->steerAngle, 18);
  EXPECT_FLOAT_EQ(wheels[1]->steerAngle, 18);
  EXPECT_EQ(wheels[2]->steerAngle, 0) << "the rear wheels do not steer";
}

TEST_F(VehicleModelTest, DrawnWheelsSpinWithTheSpeed) {
  Float(10);
  for (int i = 0; i < 10; ++i) Pass();
  // 10 mph * 70 degrees per mph and second over 0.2 s, rolling the top forwards.
  const float degrees = 10 * 70 * 0.2f;
  // A rear wheel does not steer, so its rotation is the roll alone. After 140 degrees the up axis
  // should be near y = -0.77, z = 0.64; rolling the other way would give a negative z.
  const Vec3 up = drawn[2]->GetTransform().LocalRotation() * Vec3(0, 1, 0);
  EXPECT_NEAR(up.y, std::cos(glm::radians(degrees)), 0.02f);
  EXPECT_NEAR(up.z, std::sin(glm::radians(degrees)), 0.02f);
}

struct SteeredWheelsCase {
  int drawnWheels;
  int steered;  // how many of the first drawn wheels turn
};

class DrawnSteerTest : public VehicleModelTest,
                       public ::testing::WithParamInterface<SteeredWheelsCase> {};

// One or two drawn wheels steer only the first, three or four steer the first two, and an empty
// list must pass without trouble. The 100 passes, 2 s in all, let the wheels settle at the full 20
// degrees, while the colliders stop at 18.
TEST_P(DrawnSteerTest, TurnsTheFirstOrTheFirstTwoDrawnWheels) {
  const SteeredWheelsCase c = GetParam();
  Float(0, c.drawnWheels);
  handler->Inputs.InputHorizontal = 1;
  for (int i = 0; i < 100; ++i) Pass();
  for (int i = 0; i < c.drawnWheels; ++i)
    EXPECT_NEAR(WheelYaw(i), i < c.steered ? 20.0f : 0.0f, 0.5f) << "wheel " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, DrawnSteerTest,
                         ::testing::Values(SteeredWheelsCase{0, 0}, SteeredWheelsCase{1, 1},
                                           SteeredWheelsCase{2, 1}, SteeredWheelsCase{3, 2},
                                           SteeredWheelsCase{4, 2}));

TEST_F(VehicleModelTest, BodyDragFollowsTheDragFactorAsItRelaxes) {
  Float(0);
  handler->Config.Drag = 3;
  Pass();
  // The body gets the factor as it stood before this pass relaxed it: 0.05 * 3 = 0.15. Only then
  // does the factor drop to 2.96, so swapping the two steps would give 0.148.
  EXPECT_FLOAT_EQ(body->Drag(), 0.05f * 3);
  EXPECT_FLOAT_EQ(handler->Config.Drag, engine::Lerp(3, 1, 0.02f));
}

TEST_F(VehicleModelTest, ABodyFreeToRollOnlyAboutItsLengthIsHeldLevelThatWay) {
  const struct {
    const char* what;
    engine::Freeze constraints;
    float rollAfter;
  } cases[] = {
      {"only roll frozen", engine::Freeze::RotationZ, 0},
      {"nothing frozen", engine::Freeze::None, 10},
      {"more frozen", engine::Freeze::RotationZ | engine::Freeze::RotationX, 10},
  };
  Float(0);
  for (const auto& c : cases) {
    // Levelling needs the constraints to be exactly the roll freeze. The last case freezes roll
    // too, along with another axis, and keeps its 10 degrees, so testing for the one flag would
    // not be enough.
    body->SetConstraints(c.constraints);
    // Set again for each case, because the first one levels the roll.
    car->GetTransform().SetLocalEulerAngles({5, 30, 10});
    Pass();
    const Vec3 e = car->GetTransform().LocalEulerAngles();
    // Compared as a difference round the circle, so that 0 and 360 count as the same angle.
    EXPECT_NEAR(engine::DeltaAngle(e.z, c.rollAfter), 0, 0.01f) << c.what;
    EXPECT_NEAR(engine::DeltaAngle(e.x, 5), 0, 0.01f) << c.what;
    EXPECT_NEAR(engine::DeltaAngle(e.y, 30), 0, 0.01f) << c.what;
  }
}

TEST_F(AICarScene, SetupAddsTheCentreOfMassOffsetAndCapturesTheWheelAngles) {
  MakeCar();
  const Vec3 before = body->CenterOfMass();
  handler->Config.CenterOfMass = Vec3(0, -0.3f, 0.2f);
  wheels[0]->GetTransform().SetLocalEulerAngles({0, 12, 0});
  wheels[3]->GetTransform().SetLocalEulerAngles({0, -7, 0});
  // MakeCar has already run Setup once. A second run adds the offset to the centre of mass as it
  // now stands, so every further call moves it again, while the wheel angle lists still hold one
  // entry per wheel.
  handler->Setup(body, record.get(), hazardsOff, hazardsOn);
  const Vec3 after = body->CenterOfMass();
  EXPECT_NEAR(glm::distance(after, before + Vec3(0, -0.3f, 0.2f)), 0, 1e-5f);
  const auto& front = handler->Config.FrontWheelsInitalRotations;
  const auto& rear = handler->Config.RearWheelsInitialRotations;
  ASSERT_EQ(front.size(), 2u);
  ASSERT_EQ(rear.size(), 2u);
  EXPECT_NEAR(engine::DeltaAngle(front[0].y, 12), 0, 0.01f);
  EXPECT_NEAR(engine::DeltaAngle(front[1].y, 0), 0, 0.01f);
  EXPECT_NEAR(engine::DeltaAngle(rear[1].y, -7), 0, 0.01f);
}

// ----------------------------------------------------------------------------- the sensor

struct SensorCase {
  // The rays point at -40, -20, 0 and 20 degrees, so an obstacle at 40 to the right lies outside
  // the fan.
  float angle;    // of the obstacle from the car's heading, degrees
  bool sensed;    // on the obstacle layer
  int ray;        // the ray that finds it, or -1
};

class SensorTest : public VehicleModelTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(SensorTest, FourRaysFromLeftFortyToRightTwentyFindObstaclesOnTheMask) {
  const SensorCase c = GetParam();
  Float(0);
  GameObject& o = scene.CreateObject("Obstacle");
  o.SetLayer(c.sensed ? kObstacleLayer : 0);
  const engine::Quat turn = engine::AngleAxis(c.angle, Vec3(0, 1, 0));
  o.GetTransform().SetPosition(turn * Vec3(0, 0, 8));
  // Turned to face the car, so the ray meets the near side squarely and the distance is the same
  // at each angle: 8 less half the box, less 1, is 6.25 m. The box's nearest corner stays about
  // 1.8 m from the next ray's line, so only one ray finds it.
  o.GetTransform().SetRotation(turn);
  o.AddComponent<engine::BoxCollider>().SetSize(Vec3(1.5f));
  Steps(1);
  // Each pass casts one ray, so four passes fill the list; -1 stands for a ray that found nothing.
  for (int i = 0; i < 4; ++i) Pass();
  const std::vector<float>& d = handler->RaycastDistances();
  ASSERT_EQ(d.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    if (i == c.ray)
      EXPECT_NEAR(d[std::size_t(i)], 8 - 0.75f - 1, 0.05f) << "ray " << i;
    else
      EXPECT_EQ(d[std::size_t(i)], -1) << "ray " << i;
  }
  // The fan starts over: the next pass refreshes ray 0.
  o.GetTransform().SetPosition(Vec3(0, 100, 0));
  Steps(1);
  // A distance stays in the list until its own ray is cast again, so it takes a whole round to
  // clear the old hit.
  for (int i = 0; i < 4; ++i) Pass();
  for (float v : handler->RaycastDistances()) EXPECT_EQ(v, -1);
}

INSTANTIATE_TEST_SUITE_P(Fan, SensorTest,
                         ::testing::Values(SensorCase{-40, true, 0}, SensorCase{-20, true, 1},
                                           SensorCase{0, true, 2}, SensorCase{20, true, 3},
                                           SensorCase{40, true, -1}, SensorCase{0, false, -1}));

TEST_F(AICarScene, ACarInItsLaneDoesNotRunTheVehicleModel) {
  MakeCar();
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  // Full throttle in the rejoin mode, with the driver making its passes: being in its lane is all
  // that keeps the model from running. The sensor list stays empty instead of filling with -1.
  handler->Inputs.InputAcceleration = 1;
  Seconds(0.5);
  EXPECT_EQ(handler->Inputs.WantedRPM, 0);
  EXPECT_TRUE(handler->RaycastDistances().empty());
  EXPECT_NEAR(handler->TimeSinceImpact(), 0.5f, 1e-3f) << "but it counts time since impact";
}

// --------------------------------------------------------------------------- angle folding

struct FoldCase {
  float in, out;
};

class FixDegreesTest : public ::testing::TestWithParam<FoldCase> {};

// The result is the angle plus 180, folded by whole turns: 765 + 180 = 945, less 1080, is -135.
// The range includes -180 but not 180, which is why 0 and 360 both give -180.
TEST_P(FixDegreesTest, GivesTheOppositeDirectionInMinus180To180) {
  EXPECT_FLOAT_EQ(AICarHandler::FixDegrees(GetParam().in), GetParam().out) << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(Angles, FixDegreesTest,
                         ::testing::Values(FoldCase{0, -180}, FoldCase{90, -90}, FoldCase{180, 0},
                                           FoldCase{-90, 90}, FoldCase{-180, 0},
                                           FoldCase{270, 90}, FoldCase{360, -180},
                                           FoldCase{765, -135}, FoldCase{-450, 90}));

TEST(FixDegrees, ReturnsForAnInfiniteAngle) {
  const float r = AICarHandler::FixDegrees(std::numeric_limits<float>::infinity());
  // Written as a negation so that NaN, for which each comparison is false, passes as well as an
  // infinity. Taking whole turns off an infinite angle never brings it into range, so a loop doing
  // only that would not end.
  EXPECT_FALSE(r >= -180 && r < 180) << "no angle to give, but it returns";
}

}  // namespace
}  // namespace traffic::testing
