// The push against body roll of a knocked car driving off its lane: on each axle the two wheels'
// suspension travel is compared, and the wheel whose spring is compressed more is pushed up, the
// other down, by 100 N per unit of difference. A wheel in the air is not pushed, and keeps for
// the next axle the travel last found on its side.
//
// Each case runs two identical cars side by side for two physics steps, one of them without the
// push (a single rear wheel in its records switches it off), and reads the push from what they
// came to differ by.
#include <cmath>

#include "ai_car_scene.h"

namespace traffic::testing {
namespace {

constexpr float kAntiRoll = 100;  // newtons per unit of travel difference

enum class Ground { Everywhere, RightWheelsOnly, AllButRearLeft };

struct AntiRollCase {
  const char* name;
  float roll;  // degrees about the car's length, positive: its right side down
  Ground ground;
};

class AntiRollTest : public AICarScene, public ::testing::WithParamInterface<AntiRollCase> {
 protected:
  struct Car {
    GameObject* object;
    engine::Rigidbody* body;
    std::vector<engine::WheelCollider*> wheels;  // front left, front right, rear left, rear right
    std::unique_ptr<VehicleTrafficData> record;
  };

  // A static block of floor, its top at y = 0.
  void Block(Vec3 centre, Vec3 size) {
    GameObject& block = scene.CreateObject("Floor");
    block.GetTransform().SetPosition(centre - Vec3(0, size.y / 2, 0));
    block.AddComponent<engine::BoxCollider>().SetSize(size);
  }

  Car Build(Vec3 at, float roll, Ground ground, bool antiRoll) {
    switch (ground) {
      case Ground::Everywhere:
        Block(at, {10, 1, 10});
        break;
      case Ground::RightWheelsOnly:
        Block(at + Vec3(2.6f, 0, 0), {4.8f, 1, 10});
        break;
      case Ground::AllButRearLeft:
        Block(at + Vec3(0, 0, 3.0f), {10, 1, 4.6f});   // under both front wheels
        Block(at + Vec3(2.6f, 0, -3), {4.8f, 1, 4.6f});  // under the rear right one
        break;
    }
    MakeCar(at + Vec3(0, 0.05f, 0));
    car->GetTransform().SetEulerAngles(Vec3(0, 0, -roll));
    if (!antiRoll) handler->Config.RearWheels.resize(1);
    manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
    handler->DetachVehicleFromRails();
    handler->StopAllRoutines();  // no drive back: no inputs
    return {car, body, wheels, std::move(record)};
  }

  // Travel of a grounded wheel: 0 at the top of its spring's reach, 1 fully out.
  static float Travel(const engine::WheelCollider& wheel) {
    engine::WheelHit hit;
    if (!wheel.GetGroundHit(&hit)) return -1;
    const float y = wheel.GetTransform().InverseTransformPoint(hit.point).y;
    return (-y - wheel.radius) / wheel.suspensionDistance;
  }
};

TEST_P(AntiRollTest, PushesTheCompressedSideUpAndTheOtherDown) {
  const AntiRollCase c = GetParam();
  Car with = Build(Vec3(0), c.roll, c.ground, true);
  Car without = Build(Vec3(50, 0, 0), c.roll, c.ground, false);
  Steps(1);  // the wheels find the ground; the movement pass computes the push
  float travel[4];
  for (int i = 0; i < 4; ++i) travel[i] = Travel(*with.wheels[std::size_t(i)]);
  Steps(1);  // the physics step applies it

  const float mass = with.body->Mass(), dt = engine::Time::kFixedStep;
  const Vec3 shift(50, 0, 0);
  const auto pointPush = [&](int wheel) {
    const Vec3 p = with.wheels[std::size_t(wheel)]->GetTransform().Position();
    return with.body->GetPointVelocity(p) - without.body->GetPointVelocity(p + shift);
  };
  const Vec3 push = with.body->Velocity() - without.body->Velocity();
  const float pair = kAntiRoll * dt / mass;  // m/s a unit of travel difference gives a wheel

  switch (c.ground) {
    case Ground::Everywhere:
      ASSERT_GE(std::min({travel[0], travel[1], travel[2], travel[3]}), 0) << "all grounded";
      // The two pushes of an axle cancel: the body is turned, not moved.
      EXPECT_NEAR(push.y, 0, 1e-3f * pair);
      if (c.roll == 0) {
        EXPECT_NEAR(travel[0], travel[1], 1e-4f);
        EXPECT_LT(glm::length(with.body->AngularVelocity() - without.body->AngularVelocity()), 1e-5f)
            << "level: nothing to push against";
      } else {
        // The lower side's springs are compressed more (less travel left) and are pushed up.
        const int low = c.roll > 0 ? 1 : 0, high = 1 - low;
        EXPECT_LT(travel[low], travel[high]);
        EXPECT_GT(pointPush(low).y, 0) << "the lower front wheel is lifted";
        EXPECT_LT(pointPush(high).y, 0) << "the higher front wheel is pressed down";
        EXPECT_GT(pointPush(low + 2).y, 0);
        EXPECT_LT(pointPush(high + 2).y, 0);
      }
      break;
    case Ground::RightWheelsOnly:
      // Only the right wheels are pushed, each down by its own travel (the left side counts 0):
      // nothing balances them.
      ASSERT_LT(travel[0], 0);
      ASSERT_LT(travel[2], 0);
      ASSERT_GT(travel[1], 0);
      EXPECT_NEAR(push.y, -(travel[1] + travel[3]) * pair, 0.1f * (travel[1] + travel[3]) * pair);
      break;
    case Ground::AllButRearLeft:
      // The rear left wheel in the air keeps the front left's travel: the rear right is pushed
      // by the difference to that, which is next to nothing, rather than by its whole travel.
      ASSERT_LT(travel[2], 0);
      ASSERT_GT(travel[3], 0);
      EXPECT_NEAR(push.y, (travel[0] - travel[3]) * pair, 0.1f * travel[3] * pair);
      EXPECT_LT(std::abs(push.y), 0.5f * travel[3] * pair);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AntiRollTest,
                         ::testing::Values(AntiRollCase{"Level", 0, Ground::Everywhere},
                                           AntiRollCase{"RightSideDown", 4, Ground::Everywhere},
                                           AntiRollCase{"LeftSideDown", -4, Ground::Everywhere},
                                           AntiRollCase{"LeftWheelsInTheAir", 0,
                                                        Ground::RightWheelsOnly},
                                           AntiRollCase{"RearLeftWheelInTheAir", 0,
                                                        Ground::AllButRearLeft}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace traffic::testing
