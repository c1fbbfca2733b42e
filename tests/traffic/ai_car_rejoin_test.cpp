// A traffic car on its way back to its lane: the inputs towards a target point (steering, the
// obstacle sensor's corrections, backing up when stuck or to a target close behind, at a
// crawl), the blow it shares with the body that knocked it out, the wait after the knock, the
// straight drive back that ends in the rejoin, giving up and trying again, and the wreck that
// stays where it burnt.
#include <cmath>

#include "ai_car_scene.h"
#include "engine/physics/collision.h"

namespace traffic::testing {
namespace {

// ------------------------------------------------------------------------------- steering

struct SteerCase {
  const char* name;
  Vec3 target;
  float yaw;         // the car's heading, degrees
  float horizontal;  // InputHorizontal with nothing in sight
};

class SteerTest : public AICarScene, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerTest, SteersAtTheTargetByItsAngleOverFullLock) {
  const SteerCase c = GetParam();
  MakeCar();
  car->GetTransform().SetEulerAngles(Vec3(0, c.yaw, 0));
  float distance = 0;
  handler->AIInputCalculation(Vec3(0), c.target, distance);
  EXPECT_NEAR(handler->Inputs.InputHorizontal, c.horizontal, 1e-4f);
  EXPECT_NEAR(distance, glm::length(c.target), 1e-4f);
  EXPECT_FALSE(handler->Inputs.WantToReverse);
}

const float kFive = 5 * 3.14159265f / 180;
INSTANTIATE_TEST_SUITE_P(
    Targets, SteerTest,
    ::testing::Values(SteerCase{"Ahead", Vec3(0, 0, 10), 0, 0},
                      SteerCase{"Right", Vec3(10, 0, 0), 0, 1},
                      SteerCase{"Left", Vec3(-10, 0, 0), 0, -1},
                      SteerCase{"FiveDegreesRight", Vec3(10 * std::sin(kFive), 0, 10 * std::cos(kFive)),
                                0, 0.25f},
                      SteerCase{"AheadOfACarFacingRight", Vec3(10, 0, 0), 90, 0},
                      SteerCase{"BehindARightTurner", Vec3(0, 0, 10), 90, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AICarScene, SharpSteeringAtSpeedLiftsTheThrottle) {
  MakeCar();
  float distance = 0;
  handler->Inputs.Speed = 40;  // half the top speed of 80 mph
  handler->AIInputCalculation(Vec3(0), Vec3(10 * std::sin(kFive), 0, 10 * std::cos(kFive)), distance);
  EXPECT_NEAR(handler->Inputs.InputAcceleration, 1 - 0.25f * 0.5f * 2, 1e-4f);
  handler->Inputs.Speed = 90;  // above the top speed the throttle is never positive
  handler->AIInputCalculation(Vec3(0), Vec3(0, 0, 10), distance);
  EXPECT_LE(handler->Inputs.InputAcceleration, 0);
}

// ------------------------------------------------------------------------ obstacle response

// A wall across the car's path, on the sensor's layer, its near face `gap` metres ahead.
class ObstacleTest : public AICarScene {
 protected:
  void WallAhead(float gap, float x = 0, float width = 8) {
    GameObject& wall = scene.CreateObject("Wall");
    wall.SetLayer(kObstacleLayer);
    wall.GetTransform().SetPosition(Vec3(x, 1, gap + 0.5f));
    wall.AddComponent<engine::BoxCollider>().SetSize({width, 4, 1});
  }
  // Knocked off with no drive back of its own, the sensor's fan swept once.
  void Sense() {
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    handler->DetachVehicleFromRails();
    handler->StopAllRoutines();
    body->SetUseGravity(false);
    Steps(4);
  }
};

TEST_F(ObstacleTest, ANearWallAheadSlowsTheCarAndSoonBacksItUp) {
  MakeCar();
  WallAhead(7);
  Sense();
  ASSERT_GE(handler->RaycastDistances()[2], 0) << "the straight-ahead ray sees the wall";
  const float h = handler->RaycastDistances()[2];
  float distance = 0;
  handler->AIInputCalculation(Vec3(0), Vec3(0, 0, 30), distance);
  const float raw = std::clamp(h / 15 - 0.5f, -1.0f, 1.0f);
  const float expected = raw > 0 ? raw : std::min(raw + 0.25f, 0.0f);
  EXPECT_NEAR(handler->Inputs.RaycastSpeedAdjustment, std::clamp(expected, 0.1f, 1.0f), 1e-4f);
  EXPECT_GT(handler->Inputs.WantToReverseTimer, 0) << "within 10 m ahead counts as blocked";
}

TEST_F(ObstacleTest, ARaySeeingSomethingOnOneSideSteersTheOtherWay) {
  MakeCar();
  // Only the +20 degree ray (the fan's last) reaches a post off to the right.
  GameObject& post = scene.CreateObject("Post");
  post.SetLayer(kObstacleLayer);
  post.GetTransform().SetPosition(Vec3(4.5f, 1, 11));
  post.AddComponent<engine::BoxCollider>().SetSize({1, 4, 1});
  Sense();
  ASSERT_GE(handler->RaycastDistances()[3], 0);
  ASSERT_LT(handler->RaycastDistances()[2], 0);
  float distance = 0;
  handler->AIInputCalculation(Vec3(0), Vec3(0, 0, 30), distance);
  EXPECT_NEAR(handler->Inputs.RaycastHorizontalAdjustment, -0.6f, 1e-4f);
  EXPECT_NEAR(handler->Inputs.InputHorizontal, -0.6f, 1e-4f);
}

TEST_F(AICarScene, AStuckCarBacksUpAfterTwoSecondsWithMirroredSteeringThenTriesAgain) {
  MakeCar();
  const Vec3 slightlyRight(10 * std::sin(kFive), 0, 10 * std::cos(kFive));
  float distance = 0;
  handler->Inputs.InputAcceleration = 1;
  handler->Inputs.Speed = 0;  // full throttle and not moving
  double t = 0;
  while (!handler->Inputs.WantToReverse && t < 5) {
    Steps(1);
    t += engine::Time::kFixedStep;
    handler->AIInputCalculation(Vec3(0), slightlyRight, distance);
  }
  EXPECT_NEAR(t, 2.0, 0.03);
  EXPECT_FLOAT_EQ(handler->Inputs.InputAcceleration, -0.2f);
  EXPECT_NEAR(handler->Inputs.InputHorizontal, -0.25f, 1e-4f);
  t = 0;
  while (handler->Inputs.WantToReverse && t < 10) {
    Steps(1);
    t += engine::Time::kFixedStep;
    handler->AIInputCalculation(Vec3(0), slightlyRight, distance);
  }
  EXPECT_NEAR(t, 5.0, 0.03) << "backs up for five seconds once nothing blocks it";
  EXPECT_GT(handler->Inputs.InputAcceleration, 0);
  EXPECT_FLOAT_EQ(handler->Inputs.WantToReverseTimer, -8);
}

// A target close behind the car is backed up to, slowly, the rear aimed at it: steering right
// swings the rear right. One far behind is turned round to forwards, as any other target.
struct BackUpCase {
  const char* name;
  Vec3 lanePosition;  // the target, the car at the origin facing +z
  float speed;        // mph, negative backwards
  float acceleration;
  int steerSign;  // of InputHorizontal
};

class BackUpTest : public AICarScene, public ::testing::WithParamInterface<BackUpCase> {};

TEST_P(BackUpTest, BacksUpToATargetCloseBehindAtACrawl) {
  const BackUpCase c = GetParam();
  MakeCar();
  record->LastTargetPosition = c.lanePosition;
  handler->Inputs.Speed = c.speed;
  float distance = 0;
  handler->AIInputCalculation(Vec3(0), c.lanePosition, distance);
  EXPECT_FLOAT_EQ(handler->Inputs.InputAcceleration, c.acceleration);
  const float h = handler->Inputs.InputHorizontal;
  EXPECT_EQ(h > 0.01f ? 1 : h < -0.01f ? -1 : 0, c.steerSign) << h;
  EXPECT_FALSE(handler->Inputs.WantToReverse) << "not the manoeuvre of a stuck car";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BackUpTest,
    ::testing::Values(BackUpCase{"StraightBehind", Vec3(0, 0, -20), 0, -0.2f, 0},
                      BackUpCase{"BehindToTheRight", Vec3(5, 0, -20), 0, -0.2f, 1},
                      BackUpCase{"BehindToTheLeft", Vec3(-5, 0, -20), 0, -0.2f, -1},
                      BackUpCase{"BackingFastEnoughAlready", Vec3(0, 0, -20), -9, 0, 0},
                      BackUpCase{"FarBehindItTurnsRound", Vec3(1, 0, -60), 0, 1, 1},
                      BackUpCase{"BesideItDrivesOn", Vec3(10, 0, 0), 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AICarScene, AStuckCarBacksAwayNoFasterThanACrawl) {
  MakeCar();
  handler->Inputs.WantToReverse = true;
  handler->Inputs.WantToReverseTimer = 5;
  float distance = 0;
  for (const float speed : {-2.0f, -7.9f, -8.1f, -20.0f}) {
    handler->Inputs.Speed = speed;
    handler->AIInputCalculation(Vec3(0), Vec3(0, 0, 30), distance);
    ASSERT_TRUE(handler->Inputs.WantToReverse);
    EXPECT_FLOAT_EQ(handler->Inputs.InputAcceleration, speed > -8 ? -0.2f : 0.0f) << speed << " mph";
  }
}

// ----------------------------------------------------------------------- the shared blow

struct BlowCase {
  const char* name;
  float playerMass;  // the test car weighs 1000 kg
  bool playerBouncesBack;
};

class BlowTest : public AICarScene, public ::testing::WithParamInterface<BlowCase> {};

TEST_P(BlowTest, APlayerRammingACarInItsLaneSharesTheBlowByMass) {
  const BlowCase c = GetParam();
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar(Vec3(0, 0, 10));
  record->Speed = 0;  // standing in its lane
  GameObject& playerCar = scene.CreateObject("PlayerCar");
  playerCar.SetLayer(kPlayerLayer);
  playerCar.GetTransform().SetPosition(Vec3(50, 0, 0));
  auto& playerBody = playerCar.AddComponent<engine::Rigidbody>();
  playerBody.SetMass(c.playerMass);
  playerBody.SetUseGravity(false);
  playerCar.AddComponent<engine::BoxCollider>().SetSize({1.8f, 1.2f, 4});
  body->SetUseGravity(false);
  Seconds(0.2);
  // The step stopped the player's car dead against the car that was still kinematic.
  playerBody.SetVelocity(Vec3(0));
  engine::Collision hit;
  hit.gameObject = &playerCar;
  hit.rigidbody = &playerBody;
  hit.relativeVelocity = Vec3(0, 0, 10);  // it came at 10 m/s
  handler->OnCollisionEnter(hit);

  ASSERT_FALSE(body->IsKinematic());
  const float car = body->Velocity().z, player = playerBody.Velocity().z;
  EXPECT_GT(car, 0) << "pushed along the blow";
  EXPECT_NEAR(1000 * car + c.playerMass * player, c.playerMass * 10, 1) << "momentum kept";
  EXPECT_GT(car - player, 1) << "they part";
  EXPECT_LT(car - player, 10) << "slower than they met";
  EXPECT_EQ(player < 0, c.playerBouncesBack);
  EXPECT_NE(player, 0) << "never stopped dead";
}

TEST_F(AICarScene, ACarRunningIntoABodyHeldInPlaceBouncesOffAndLeavesItWhereItIs) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  record->Speed = 10.0f / TrafficLaneManager::kFullSpeed;  // 10 m/s along +z in its lane
  GameObject& wreck = scene.CreateObject("Wreck");
  wreck.GetTransform().SetPosition(Vec3(0, 0, 5));
  auto& held = wreck.AddComponent<engine::Rigidbody>();
  held.SetUseGravity(false);
  held.SetConstraints(engine::Freeze::All);
  wreck.AddComponent<engine::BoxCollider>().SetSize({1.8f, 1.2f, 4});
  body->SetUseGravity(false);
  Seconds(0.2);
  engine::Collision hit;
  hit.gameObject = &wreck;
  hit.rigidbody = &held;
  hit.relativeVelocity = Vec3(0, 0, -10);  // the car came at it
  handler->OnCollisionEnter(hit);
  ASSERT_FALSE(record->IsOnRoad);
  EXPECT_EQ(held.Velocity(), Vec3(0)) << "nothing is given to a body held in place";
  EXPECT_NEAR(body->Velocity().z, 10 - 1.3f * 10, 1e-3f) << "the car bounces back";
}

INSTANTIATE_TEST_SUITE_P(Masses, BlowTest,
                         ::testing::Values(BlowCase{"MotorbikeBouncesOff", 150, true},
                                           BlowCase{"HeavyCarPushesOn", 1800, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- the drive back, wrecks

struct DriveBackCase {
  const char* name;
  Vec3 lanePosition;
};

class DriveBackTest : public AICarScene, public ::testing::WithParamInterface<DriveBackCase> {};

TEST_P(DriveBackTest, AKnockedCarWaitsThenDrivesToItsLanePositionAndRejoins) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  Floor();
  MakeCar();
  body->SetCenterOfMass(Vec3(0, -0.3f, 0));  // low, as the traffic's cars have it
  record->LastTargetPosition = GetParam().lanePosition;
  Seconds(0.2);  // a new car ignores hits for a moment
  handler->DebugBringOffRoad();
  ASSERT_FALSE(record->IsOnRoad);
  Seconds(1.5);
  EXPECT_FALSE(handler->PathData.HasPathGenerated) << "waits before planning";
  EXPECT_EQ(handler->Inputs.InputAcceleration, 0);
  EXPECT_FALSE(body->IsKinematic());
  double t = 1.7;
  while (!record->IsOnRoad && t < 30) {
    Steps(1);
    t += engine::Time::kFixedStep;
  }
  EXPECT_TRUE(record->IsOnRoad) << "rejoined after " << t << " s";
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_LT(glm::distance(car->GetTransform().Position(), GetParam().lanePosition), 5);
  EXPECT_FALSE(handler->PathData.HasReachedDestination) << "ready for the next drive";
  EXPECT_FALSE(handler->HasGivenUpDriveBack());
}

INSTANTIATE_TEST_SUITE_P(Places, DriveBackTest,
                         ::testing::Values(DriveBackCase{"Ahead", Vec3(0, 0, 30)},
                                           DriveBackCase{"AheadRight", Vec3(20, 0, 25)},
                                           DriveBackCase{"Behind", Vec3(-5, 0, -25)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AICarScene, AKnockedCarBrakesUntilItsRouteWhateverAnEarlierDriveLeftOnTheControls) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  Floor();
  MakeCar();
  record->LastTargetPosition = Vec3(0, 0, 40);
  Seconds(0.2);  // a new car ignores hits for a moment
  // Full throttle and lock, as a drive back may have ended with them.
  handler->Inputs.InputAcceleration = 1;
  handler->Inputs.InputHorizontal = 1;
  handler->DebugBringOffRoad();
  Seconds(1);
  EXPECT_FALSE(handler->PathData.HasPathGenerated) << "still waiting";
  EXPECT_EQ(handler->Inputs.InputAcceleration, 0);
  EXPECT_EQ(handler->Inputs.InputHorizontal, 0);
  EXPECT_EQ(handler->Inputs.InputBrake, 1);
  EXPECT_LT(glm::length(body->Velocity()), 0.5f) << "it has not driven off";
}

TEST_F(AICarScene, AWreckLeavesItsLaneAndStaysWhereItBurnt) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  Floor();
  MakeCar();
  record->LastTargetPosition = Vec3(0, 0, 40);
  handler->DamageVehicle(1.6f);
  ASSERT_TRUE(handler->IsDestroyed);
  EXPECT_FALSE(record->IsOnRoad) << "the lane no longer moves it";
  EXPECT_FALSE(body->IsKinematic());
  EXPECT_TRUE(body->UseGravity());
  Seconds(6);  // thrown by the blast, it lands
  const Vec3 landed = car->GetTransform().Position();
  EXPECT_TRUE(handler->IsWreckPinned()) << "at rest, it is held where it lies";
  // A heavy car runs into it at 10 m/s.
  GameObject& truck = scene.CreateObject("Truck");
  truck.GetTransform().SetPosition(landed + Vec3(0, 1, -8));
  auto& truckBody = truck.AddComponent<engine::Rigidbody>();
  truckBody.SetMass(8000);
  truckBody.SetUseGravity(false);
  truckBody.SetVelocity(Vec3(0, 0, 10));
  truck.AddComponent<engine::BoxCollider>().SetSize({2.2f, 2, 6});
  Seconds(10);
  EXPECT_LT(glm::distance(car->GetTransform().Position(), landed), 0.2f) << "it never moves";
  EXPECT_LT(truck.GetTransform().Position().z, landed.z) << "the truck did not get through";
  EXPECT_FALSE(record->IsOnRoad);
  EXPECT_FALSE(handler->PathData.HasPathGenerated);

  handler->ResetVehicle();
  EXPECT_FALSE(handler->IsWreckPinned());
  EXPECT_EQ(body->Constraints(), engine::Freeze::None) << "free to drive again";
}

// A car on a floor knocked off its lane, its lane position 40 m ahead.
class KnockedCar : public AICarScene {
 protected:
  KnockedCar() {
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    Floor();
    MakeCar(Vec3(0, 0.5f, 0));
    record->LastTargetPosition = Vec3(0, 0, 40);
    Seconds(0.2);  // a new car ignores hits for a moment
    handler->DebugBringOffRoad();
  }
};

TEST_F(KnockedCar, WedgedOffItsLaneItGivesUpTheDriveWhenItGetsNoNearerFor20Seconds) {
  body->SetConstraints(engine::Freeze::All);
  double t = 0;
  while (!handler->HasGivenUpDriveBack() && t < 40) {
    Steps(1);
    t += engine::Time::kFixedStep;
  }
  // It waits for its route (2 s), then gets no nearer for 20 s.
  EXPECT_NEAR(t, 22, 1);
  EXPECT_FALSE(record->IsOnRoad) << "the lane manager puts it back, where nobody sees";
  // Meanwhile it stands, braking, its hazards on; after 10 s it tries again.
  Steps(2);
  EXPECT_TRUE(handler->HazardsActive());
  EXPECT_EQ(handler->Inputs.InputAcceleration, 0);
  EXPECT_EQ(handler->Inputs.InputBrake, 1);
  Seconds(9.5);
  EXPECT_TRUE(handler->HasGivenUpDriveBack());
  Seconds(1);
  EXPECT_FALSE(handler->HasGivenUpDriveBack()) << "it tries again";
  EXPECT_FALSE(handler->HazardsActive());
  handler->ResetVehicle();
  EXPECT_FALSE(handler->HasGivenUpDriveBack()) << "a fresh start after the reset";
}

TEST_F(KnockedCar, LyingOnItsSideItIsPutBackOnItsWheelsAfterThreeSecondsAndDrivesOn) {
  car->GetTransform().SetEulerAngles(Vec3(0, 30, 90));
  double t = 0;
  while (car->GetTransform().Up().y < 0.9f && t < 10) {
    Steps(1);
    t += engine::Time::kFixedStep;
  }
  EXPECT_NEAR(t, 3, 0.2);
  EXPECT_NEAR(car->GetTransform().EulerAngles().y, 30, 1) << "on its heading";
  EXPECT_FALSE(handler->HasGivenUpDriveBack());
  while (!record->IsOnRoad && t < 40) {
    Steps(1);
    t += engine::Time::kFixedStep;
  }
  EXPECT_TRUE(record->IsOnRoad) << "it drove back and rejoined";
}

}  // namespace
}  // namespace traffic::testing
