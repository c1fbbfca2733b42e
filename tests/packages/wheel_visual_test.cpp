// The drawn wheels of a car on four wheel colliders: they stand where the suspension holds the
// colliders, roll one turn per circumference travelled, turn with the steering (the front ones
// only) and glide between physics steps with the car's drawn body instead of jumping.
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "engine/physics/wheel_collider.h"
#include "engine/scene/game_object.h"
#include "packages/car_controller.h"
#include "packages/wheel_visual.h"
#include "tests/engine/physics/physics_scene.h"

namespace packages {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::WheelCollider;

constexpr float kRadius = 0.35f;
constexpr float kTravel = 0.3f;
constexpr float kPi = std::numbers::pi_v<float>;

class WheelVisualTest : public engine::testing::PhysicsScene {
 protected:
  // Mounts 0.3 m below the body's centre; at rest (half the travel) the wheel centres are
  // 0.15 m below them, so the body rests 0.8 m above the road.
  void BuildCar(float height) {
    Ground("Road", 2000);
    car = &scene.CreateObject("Car");
    car->GetTransform().SetPosition(Vec3(0, height, 0));
    // Drawn between steps, as the game's vehicles are.
    Body(*car, 1200).SetInterpolation(engine::Interpolation::Interpolate);
    car->AddComponent<engine::BoxCollider>().SetSize(Vec3(1.8f, 0.6f, 4.2f));
    const Vec3 mounts[4] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f},  // front left, right
                            {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject& mount = scene.CreateObject("WheelCollider " + std::to_string(i), car);
      mount.GetTransform().SetLocalPosition(mounts[i]);
      wheels[i] = &mount.AddComponent<WheelCollider>();
      wheels[i]->radius = kRadius;
      wheels[i]->suspensionDistance = kTravel;
      GameObject& drawn = scene.CreateObject("Wheel " + std::to_string(i), car);
      drawn.GetTransform().SetLocalPosition(mounts[i]);
      visuals[i] = &drawn.AddComponent<WheelVisual>();
      visuals[i]->wheel = wheels[i];
    }
  }
  const engine::Transform& Drawn(int i) const { return visuals[i]->GetTransform(); }
  // The drawn wheel's steer, degrees clockwise seen from above, from its axle.
  float DrawnSteer(int i) const {
    return engine::SignedAngle(car->GetTransform().Right(), Drawn(i).Right(),
                               car->GetTransform().Up());
  }
  // How far the drawn wheel has rolled, degrees, top forward positive, in (-180, 180].
  float DrawnRoll(int i) const {
    const Vec3 up = car->GetTransform().InverseTransformDirection(Drawn(i).Up());
    return std::atan2(up.z, up.y) * 180 / kPi;
  }

  GameObject* car = nullptr;
  WheelCollider* wheels[4] = {};
  WheelVisual* visuals[4] = {};
};

struct RestCase {
  const char* story;
  float height;    // the car's starting height
  double seconds;  // simulated before looking
  float below;     // expected drawn wheel centre below its mount, metres
  bool grounded;
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.story; }

class WheelVisualRestTest : public WheelVisualTest,
                            public ::testing::WithParamInterface<RestCase> {};

TEST_P(WheelVisualRestTest, StandsWhereTheSuspensionHoldsTheWheel) {
  const RestCase& c = GetParam();
  BuildCar(c.height);
  scene.RunFrame(0);  // starts the components without a physics step
  Seconds(c.seconds);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Vec3 mount = wheels[i]->GetTransform().Position();
    EXPECT_NEAR(mount.y - Drawn(i).Position().y, c.below, 0.02f);
    EXPECT_NEAR(Drawn(i).Position().x, mount.x, 1e-3f);
    EXPECT_NEAR(Drawn(i).Position().z, mount.z, 1e-3f);
    engine::WheelHit hit;
    ASSERT_EQ(wheels[i]->GetGroundHit(&hit), c.grounded);
    if (c.grounded) {
      EXPECT_NEAR(Drawn(i).Position().y - kRadius, hit.point.y, 0.01f)
          << "the tyre touches the road where the collider meets it, not floating";
    }
    EXPECT_NEAR(DrawnSteer(i), 0, 0.1f) << "straight";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WheelVisualRestTest,
    ::testing::Values(RestCase{"placed, before any physics step", 0.8f, 0, kTravel / 2, false},
                      RestCase{"settled on the road", 0.8f, 3, kTravel / 2, true},
                      RestCase{"dropped from high up, still falling", 20, 0.5, kTravel, false},
                      RestCase{"dropped onto the road and settled", 1.5f, 4, kTravel / 2, true}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(WheelVisualTest, RollingOneCircumferenceTurnsTheWheelOnce) {
  BuildCar(0.8f);
  Seconds(1);
  for (int i = 2; i < 4; ++i) wheels[i]->motorTorque = 300;
  // Frames at their own pace, not one per physics step.
  const float frame = 1.0f / 60;
  const float startZ = car->GetTransform().Position().z;
  double rolled = 0;  // degrees, front left wheel
  float last = DrawnRoll(0);
  while (car->GetTransform().Position().z - startZ < 30) {
    scene.RunFrame(frame);
    const float now = DrawnRoll(0);
    const float step = engine::DeltaAngle(last, now);
    ASSERT_GE(step, -1e-3f) << "a wheel rolling forward turns its top forward";
    rolled += step;
    last = now;
  }
  const float distance = car->GetTransform().Position().z - startZ;
  EXPECT_NEAR(rolled / 360, distance / (2 * kPi * kRadius), 0.03 * distance / (2 * kPi * kRadius));
}

TEST_F(WheelVisualTest, ABrakedSlidingWheelDoesNotTurn) {
  BuildCar(0.8f);
  Seconds(1);
  for (int i = 2; i < 4; ++i) wheels[i]->motorTorque = 1200;
  Seconds(4);
  for (WheelCollider* w : wheels) {
    w->motorTorque = 0;
    w->brakeTorque = 20000;  // far past the grip: the tyres lock and slide
  }
  Steps(2);
  const float before = visuals[0]->SpinDegrees();
  Steps(10);
  EXPECT_GT(glm::length(car->GetComponent<engine::Rigidbody>()->Velocity()), 1) << "still sliding";
  EXPECT_NEAR(visuals[0]->SpinDegrees(), before, 0.5f);
}

struct SteerCase {
  float steer;  // the driver's input, -1..1
};

class WheelVisualSteerTest : public WheelVisualTest,
                             public ::testing::WithParamInterface<SteerCase> {};

TEST_P(WheelVisualSteerTest, TheFrontWheelsTurnWithTheSteeringAndTheRearOnesDoNot) {
  BuildCar(0.8f);
  auto& controller = car->AddComponent<CarController>();
  controller.canControl = true;
  controller.StartEngine();
  Seconds(1);
  controller.SetSteer(GetParam().steer);
  Seconds(0.5f);  // the wheels turn to the lock at the controller's steer speed
  const float expected = GetParam().steer * controller.maxSteerAngle;  // at a standstill
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(DrawnSteer(i), expected, 0.5f) << "front " << i;
  for (int i = 2; i < 4; ++i) EXPECT_NEAR(DrawnSteer(i), 0, 0.1f) << "rear " << i;
}

INSTANTIATE_TEST_SUITE_P(Both, WheelVisualSteerTest,
                         ::testing::Values(SteerCase{1}, SteerCase{-1}, SteerCase{0.5f}));

// Turns the front wheels a fixed amount every physics step.
class SteerRamp : public engine::Component {
 public:
  SteerRamp(WheelCollider* w, float perStep) : wheel(w), step(perStep) {}
  void FixedUpdate() override { wheel->steerAngle += step; }
  WheelCollider* wheel;
  float step;
};

TEST_F(WheelVisualTest, BetweenPhysicsStepsTheWheelGlidesInsteadOfJumping) {
  BuildCar(0.8f);
  Seconds(1);
  car->AddComponent<SteerRamp>(wheels[0], 1.0f);
  // Two frames per step: each frame shows half a step's turn, not a whole one and then none.
  const float frame = engine::Time::kFixedStep / 2;
  for (int i = 0; i < 4; ++i) scene.RunFrame(frame);
  float last = DrawnSteer(0);
  for (int i = 0; i < 10; ++i) {
    scene.RunFrame(frame);
    const float now = DrawnSteer(0);
    EXPECT_NEAR(now - last, 0.5f, 0.05f) << "frame " << i;
    last = now;
  }
  EXPECT_LE(DrawnSteer(0), wheels[0]->steerAngle) << "never ahead of the physics";
  EXPECT_GE(DrawnSteer(0), wheels[0]->steerAngle - 1.01f) << "at most one step behind";
}

TEST_F(WheelVisualTest, AWheelWhoseColliderIsGoneStaysWhereItWas) {
  BuildCar(0.8f);
  Seconds(1);
  const Vec3 before = Drawn(0).LocalPosition();
  scene.Destroy(wheels[0]->Object());
  Seconds(0.5);
  EXPECT_EQ(Drawn(0).LocalPosition(), before);
}

}  // namespace
}  // namespace packages
