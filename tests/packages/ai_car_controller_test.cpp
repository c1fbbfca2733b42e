// The car-AI kit's car controller on a physics world: Move drives the car up to its top speed and
// no further, a top speed of 0 brakes it to a stop and holds it there, steering turns it the
// agreed way and less at speed, traction control eases a spinning wheel's motor, and a car
// nobody drives any more rolls out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/wheel_collider.h"
#include "packages/ai_car_controller.h"
#include "tests/engine/physics/physics_scene.h"

namespace packages {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::WheelCollider;

// Calls Move with the inputs `drive` gives, every physics step, until `drive` is cleared.
class TestDriver : public engine::Component {
 public:
  std::function<void(AiCarController&)> drive;
  void FixedUpdate() override {
    if (drive) drive(*Object().GetComponent<AiCarController>());
  }
};

class AiCarControllerTest : public engine::testing::PhysicsScene {
 protected:
  AiCarControllerTest() {
    Ground("Road", 4000);
    car = &scene.CreateObject("Car");
    car->GetTransform().SetPosition(Vec3(0, 0.9f, 0));
    Body(*car, 1200);
    car->AddComponent<engine::BoxCollider>().SetSize(Vec3(1.8f, 0.6f, 4.2f));
    // Under a holder, as the mission car has them: the controller finds them anywhere below.
    GameObject& holder = scene.CreateObject("WheelColliders", car);
    const Vec3 mounts[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f},
                            {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject& mount = scene.CreateObject("WheelCollider " + std::to_string(i), &holder);
      mount.GetTransform().SetLocalPosition(mounts[i]);
      wheels[i] = &mount.AddComponent<WheelCollider>();
      wheels[i]->radius = 0.35f;
    }
    controller = &car->AddComponent<AiCarController>();
    driver = &car->AddComponent<TestDriver>();
    Seconds(1);  // settled on its springs
  }

  void Drive(float steering, float accel, float footbrake = 0, float handbrake = 0) {
    driver->drive = [=](AiCarController& c) { c.Move(steering, accel, footbrake, handbrake); };
  }
  Vec3 Position() const { return car->GetTransform().Position(); }
  float Yaw() const { return engine::FixDegrees(car->GetTransform().EulerAngles().y); }

  GameObject* car = nullptr;
  WheelCollider* wheels[4] = {};
  AiCarController* controller = nullptr;
  TestDriver* driver = nullptr;
};

TEST_F(AiCarControllerTest, FullThrottleDrivesAlongTheNoseUpToTheTopSpeedAndNoFurther) {
  controller->topSpeed = 60;
  Drive(0, 1);
  Seconds(3);
  EXPECT_GT(controller->CurrentSpeed(), 25.0f) << "a lively start";
  EXPECT_GT(controller->CurrentGear(), 0) << "it changed up";
  Seconds(12);
  EXPECT_NEAR(controller->CurrentSpeed(), 60.0f, 3.0f);
  EXPECT_GT(Position().z, 150.0f);
  EXPECT_NEAR(Position().x, 0.0f, 0.5f) << "straight on";
  EXPECT_EQ(controller->MaxSpeed(), 60.0f);
}

TEST_F(AiCarControllerTest, ATopSpeedOfZeroBrakesToAStopAndHoldsWhateverTheThrottle) {
  controller->topSpeed = 80;
  Drive(0, 1);
  Seconds(5);
  ASSERT_GT(controller->CurrentSpeed(), 40.0f);
  controller->topSpeed = 0;
  Seconds(4);
  EXPECT_LT(controller->CurrentSpeed(), 0.5f);
  const Vec3 stoppedAt = Position();
  Seconds(3);
  EXPECT_LT(glm::distance(Position(), stoppedAt), 0.05f) << "held";
  for (WheelCollider* wheel : wheels) EXPECT_EQ(wheel->motorTorque, 0.0f);

  controller->topSpeed = 80;  // and off again
  Seconds(2);
  EXPECT_GT(controller->CurrentSpeed(), 15.0f);
}

TEST_F(AiCarControllerTest, PositiveSteeringTurnsRightAndTheLockNarrowsWithSpeed) {
  controller->topSpeed = 100;
  Drive(1, 0);
  Seconds(0.1);
  // Full lock at a standstill (the car barely creeps).
  EXPECT_NEAR(wheels[0]->steerAngle, controller->maxSteerAngle, 0.1f);
  EXPECT_NEAR(wheels[1]->steerAngle, controller->maxSteerAngle, 0.1f);
  EXPECT_EQ(wheels[2]->steerAngle, 0.0f) << "the rear wheels do not steer";

  Drive(0, 1);
  Seconds(6);
  const float speed = controller->CurrentSpeed();
  ASSERT_GT(speed, 50.0f);
  Drive(0.5f, 0.3f);
  Seconds(0.1);
  EXPECT_LT(wheels[0]->steerAngle, 0.5f * controller->maxSteerAngle) << "narrower at speed";
  EXPECT_GT(wheels[0]->steerAngle, 0.5f * controller->highSpeedSteerAngle);
  Seconds(2);
  EXPECT_GT(Yaw(), 20.0f) << "clockwise seen from above";
  EXPECT_GT(Position().x, 1.0f);
}

TEST_F(AiCarControllerTest, TractionControlEasesTheMotorOfASpinningWheel) {
  struct Case {
    float tractionControl;
    bool eased;
  };
  for (const Case& c : std::vector<Case>{{1, true}, {0, false}}) {
    SCOPED_TRACE(c.tractionControl);
    controller->tractionControl = c.tractionControl;
    controller->motorTorque = 20000;  // far more than the tyres can put down
    controller->topSpeed = 200;
    float lowest = std::numeric_limits<float>::max();
    Drive(0, 1);
    for (int step = 0; step < 25; ++step) {
      Seconds(0.02);
      lowest = std::min(lowest, wheels[2]->motorTorque);
    }
    const float full = 20000 * controller->lowGearTorqueFactor;
    if (c.eased)
      EXPECT_LT(lowest, 0.5f * full);
    else
      EXPECT_FLOAT_EQ(lowest, full);
    Drive(0, 0, -1, 1);
    Seconds(3);
  }
}

TEST_F(AiCarControllerTest, HandbrakeHoldsTheRearWheelsAndACarNobodyDrivesRollsOut) {
  controller->topSpeed = 80;
  Drive(0, 1, 0, 1);
  Seconds(0.1);
  EXPECT_EQ(wheels[2]->motorTorque, 0.0f) << "no motor against the handbrake";
  EXPECT_FLOAT_EQ(wheels[2]->brakeTorque, controller->handbrakeTorque);
  EXPECT_EQ(wheels[0]->brakeTorque, 0.0f);

  Drive(0, 1);
  Seconds(4);
  const float speed = controller->CurrentSpeed();
  driver->drive = nullptr;  // the driver gives up
  Seconds(0.06);
  for (WheelCollider* wheel : wheels) {
    EXPECT_EQ(wheel->motorTorque, 0.0f);
    EXPECT_EQ(wheel->brakeTorque, 0.0f);
  }
  Seconds(1);
  EXPECT_GT(controller->CurrentSpeed(), 0.7f * speed) << "rolling on, not braked";
  EXPECT_LT(controller->CurrentSpeed(), speed);
}

TEST_F(AiCarControllerTest, InputsAreClampedToTheirRangesAndANaNCountsAsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in[4];
    float out[4];  // steering, accel, footbrake (as a positive amount), handbrake
  };
  for (const Case& c : std::vector<Case>{{{-3, 2, -5, 4}, {-1, 1, 1, 1}},
                                         {{0.5f, -1, 0.5f, -1}, {0.5f, 0, 0, 0}},
                                         {{nan, nan, nan, nan}, {0, 0, 0, 0}},
                                         {{0.25f, 0.5f, -0.5f, 0.75f},
                                          {0.25f, 0.5f, 0.5f, 0.75f}}}) {
    controller->Move(c.in[0], c.in[1], c.in[2], c.in[3]);
    EXPECT_EQ(controller->Steering(), c.out[0]);
    EXPECT_EQ(controller->Accel(), c.out[1]);
    EXPECT_EQ(controller->Footbrake(), c.out[2]);
    EXPECT_EQ(controller->Handbrake(), c.out[3]);
  }
  controller->SetTopSpeed(-20);
  EXPECT_EQ(controller->topSpeed, 0.0f);
  controller->SetTopSpeed(nan);
  EXPECT_EQ(controller->topSpeed, 0.0f);
}

}  // namespace
}  // namespace packages
