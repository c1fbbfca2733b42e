// A car on four wheel colliders on a flat road: it settles on its springs, drives, steers the
// right way and brakes to a stop.
#include <cmath>

#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

constexpr int kRoadLayer = 8;
constexpr float kRadius = 0.35f;

class CarTest : public PhysicsScene {
 protected:
  CarTest() {
    LayerNames::SetLayerName(kRoadLayer, "Road");
    Ground("Road", 2000).SetLayer(kRoadLayer);
    // Wheels hang 0.3 m below the body's centre; at rest (half the travel) the wheel centres
    // are 0.15 m below the mounts, so the body's centre rests 0.8 m above the road.
    car = &scene.CreateObject("Car");
    car->GetTransform().SetPosition(Vec3(0, 1.0f, 0));
    body = &Body(*car, 1200);
    auto& shell = car->AddComponent<BoxCollider>();
    shell.SetSize(Vec3(1.8f, 0.6f, 4.2f));
    const Vec3 mounts[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f},  // front left, right
                            {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject& o = scene.CreateObject("Wheel" + std::to_string(i), car);
      o.GetTransform().SetLocalPosition(mounts[i]);
      wheels[i] = &o.AddComponent<WheelCollider>();
      wheels[i]->radius = kRadius;
    }
  }
  ~CarTest() override { LayerNames::SetLayerName(kRoadLayer, ""); }

  void Drive(float torque) {
    for (int i = 2; i < 4; ++i) wheels[i]->motorTorque = torque;
  }
  void Steer(float degrees) {
    for (int i = 0; i < 2; ++i) wheels[i]->steerAngle = degrees;
  }
  void Brake(float torque) {
    for (WheelCollider* w : wheels) w->brakeTorque = torque;
  }
  Vec3 Position() const { return car->GetTransform().Position(); }
  float Speed() const { return glm::length(body->Velocity()); }
  // Heading in degrees, (-180, 180], positive to the right of +z.
  float Heading() const { return FixDegrees(car->GetTransform().EulerAngles().y); }

  GameObject* car = nullptr;
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};
};

TEST_F(CarTest, SettlesOnItsSpringsWithTheWeightSharedByTheWheels) {
  Seconds(3);
  EXPECT_NEAR(Position().y, 0.8f, 0.02f);
  EXPECT_NEAR(Position().x, 0, 0.01f);
  EXPECT_NEAR(Position().z, 0, 0.05f) << "a parked car does not creep";
  float total = 0;
  for (WheelCollider* w : wheels) {
    ASSERT_TRUE(w->IsGrounded());
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_EQ(hit.collider->Object().Name(), "Road");
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    total += hit.force;
    Vec3 at;
    Quat turn;
    w->GetWorldPose(&at, &turn);
    EXPECT_NEAR(at.y, kRadius, 0.02f) << "the drawn wheel stands on the road";
  }
  EXPECT_NEAR(total, 1200 * 9.81f, 0.05f * 1200 * 9.81f);
}

TEST_F(CarTest, MotorTorqueDrivesItStraightAhead) {
  Seconds(1);
  Drive(300);  // 600 N*m over a 0.35 m radius: about 1.4 m/s^2
  Seconds(4);
  EXPECT_GT(Position().z, 8);
  EXPECT_LT(Position().z, 14);
  EXPECT_NEAR(Position().x, 0, 0.1f);
  EXPECT_NEAR(Heading(), 0, 1);
  EXPECT_NEAR(Position().y, 0.8f, 0.05f);
  // A rolling wheel turns at its ground speed: v / (2 pi r) revolutions a second.
  const float expectedRpm = Speed() / (2 * 3.14159f * kRadius) * 60;
  EXPECT_NEAR(wheels[0]->Rpm(), expectedRpm, 0.1f * expectedRpm);
  EXPECT_GT(wheels[2]->Rpm(), wheels[0]->Rpm()) << "the driven wheels slip a little";
}

struct SteerCase {
  float steer;  // degrees on the front wheels
  float side;   // +1: ends up to the right (+x) and turned clockwise seen from above
};

class CarSteerTest : public CarTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(CarSteerTest, TurnsTheWayTheWheelsPoint) {
  Seconds(1);
  Drive(300);
  Steer(GetParam().steer);
  Seconds(4);
  const float side = GetParam().side;
  EXPECT_GT(side * Heading(), 20);
  EXPECT_LT(side * Heading(), 170);
  EXPECT_GT(side * Position().x, 1);
  EXPECT_LT(Angle(car->GetTransform().Up(), Vec3Up()), 5) << "corners without rolling over";
}

INSTANTIATE_TEST_SUITE_P(Both, CarSteerTest,
                         ::testing::Values(SteerCase{20, 1}, SteerCase{-20, -1}));

TEST_F(CarTest, BrakeTorqueStopsItAndHoldsIt) {
  Seconds(1);
  Drive(400);
  Seconds(4);
  ASSERT_GT(Speed(), 6);
  const float braking = Position().z;
  Drive(0);
  Brake(2000);
  Seconds(3);
  EXPECT_LT(Speed(), 0.05f);
  const float stopped = Position().z;
  EXPECT_LT(stopped - braking, 12);
  Seconds(2);
  EXPECT_NEAR(Position().z, stopped, 0.02f) << "held where it stopped";
  for (WheelCollider* w : wheels) EXPECT_NEAR(w->Rpm(), 0, 1);
  Seconds(3);
  EXPECT_TRUE(body->IsSleeping()) << "settles instead of rocking on its tyres";
  EXPECT_NEAR(Position().z, stopped, 0.02f);
}

TEST_F(CarTest, KeepsItsRideHeightAtSpeed) {
  Seconds(1);
  for (WheelCollider* w : wheels) w->motorTorque = 1500;
  Seconds(5);
  ASSERT_GT(Speed(), 30);
  EXPECT_NEAR(Position().y, 0.8f, 0.01f);
  EXPECT_NEAR(Position().x, 0, 0.1f);
}

TEST_F(CarTest, AWheelInTheAirIsNotGrounded) {
  Seconds(1);
  car->GetTransform().SetPosition(Vec3(0, 5, 0));
  Steps(2);
  for (WheelCollider* w : wheels) {
    EXPECT_FALSE(w->IsGrounded());
    EXPECT_FALSE(w->GetGroundHit(nullptr));
  }
  wheels[2]->motorTorque = 100;
  Steps(5);
  EXPECT_GT(wheels[2]->Rpm(), 0) << "spins up freely";
}

TEST_F(CarTest, TimeScaleZeroHoldsTheCarWhereItIs) {
  Seconds(1);
  Drive(400);
  Seconds(2);
  scene.SetTimeScale(0);
  const Vec3 before = Position();
  for (int i = 0; i < 60; ++i) scene.RunFrame(1.0f / 60);
  EXPECT_EQ(Position(), before);
}

}  // namespace
}  // namespace engine::testing
