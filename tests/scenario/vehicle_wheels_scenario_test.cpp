// The drawn wheels of every player vehicle in the real scene: each follows one of the vehicle's
// wheel colliders, stands on the road at rest, and the front ones turn with the steering (on a
// motorbike together with the fork and bars, with the rider on board).
#include <set>
#include <string>
#include <vector>

#include "content/vehicle_templates.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "packages/wheel_visual.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

using engine::GameObject;
using engine::WheelCollider;

// Drawn looks these names up under the vehicle's "Model" child, and the list's size is also the
// number of colliders the vehicle must have: four for a car, two for a motorbike.
const std::vector<std::string> kCarWheels = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
const std::vector<std::string> kBikeWheels = {"Wheel Front", "Wheel Rear"};

class VehicleWheelsScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    Send({{"cmd", "set_setting"}, {"key", "VideosWatched"}, {"type", "int"}, {"value", 110}});
    Frames(1);
  }
  // The tests end with the axes still deflected, so both are zeroed here, before the base class
  // tears down what Runtime() gives access to.
  void TearDown() override {
    for (const char* axis : {"Vertical", "Horizontal"}) Runtime().GetInput().SetAxis(axis, 0);
    Scenario::TearDown();
  }
  // Going to the garage first lets one test call this again and again, as the loop over all
  // vehicles does. The three seconds let the vehicle come to rest, which the ground and
  // straightness checks rely on.
  GameObject& Ride(int vehicle) {
    Call("GoToGarage");
    Call("Play", {vehicle});
    Step(3);
    GameObject* v = Controller().PlayerCar.Get();
    EXPECT_NE(v, nullptr);
    return *v;
  }
  void GetIn() {
    Call("EnterExitPlayer");
    Step(1.1);
  }
  // A missing wheel fails the test but yields the vehicle itself, so callers can go on measuring;
  // its steer against itself is 0.
  static GameObject& Drawn(GameObject& vehicle, const std::string& name) {
    GameObject* model = vehicle.FindChild("Model");
    GameObject* wheel = model ? model->FindChild(name) : nullptr;
    EXPECT_NE(wheel, nullptr) << vehicle.Name() << " has no " << name;
    return wheel ? *wheel : vehicle;
  }
  // Degrees clockwise seen from above, from the drawn wheel's axle.
  static float Steer(const GameObject& vehicle, const GameObject& part) {
    // A wheel rolls about its own right axis, so rolling leaves that axis alone and only steering
    // shows: 12 degrees to the right reads 12, to the left -12.
    const engine::Transform& v = vehicle.GetTransform();
    return engine::SignedAngle(v.Right(), part.GetTransform().Right(), v.Up());
  }
};

TEST_F(VehicleWheelsScenario, EveryVehicleHasItsDrawnWheelsOnItsCollidersAndOnTheRoad) {
  for (int vehicle = 0; vehicle < content::kPlayerVehicles; ++vehicle) {
    SCOPED_TRACE("vehicle " + std::to_string(vehicle));
    GameObject& v = Ride(vehicle);
    const auto& names = content::IsMotorbike(vehicle) ? kBikeWheels : kCarWheels;
    std::vector<WheelCollider*> colliders;
    v.GetComponentsInChildren(colliders);
    // Equal counts here, together with the distinct colliders checked below, prove that no
    // collider is left without a drawn wheel.
    ASSERT_EQ(colliders.size(), names.size());
    std::set<const WheelCollider*> bound;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      GameObject& drawn = Drawn(v, name);
      auto* visual = drawn.GetComponent<packages::WheelVisual>();
      ASSERT_NE(visual, nullptr);
      WheelCollider* wheel = visual->wheel.Get();
      ASSERT_NE(wheel, nullptr);
      EXPECT_EQ(wheel->Object().Parent(), &v) << "one of this vehicle's own colliders";
      EXPECT_TRUE(bound.insert(wheel).second) << "each collider drawn once";
      const engine::Vec3 at = drawn.GetTransform().Position();
      const engine::Vec3 mount = wheel->GetTransform().Position();
      // Height is left out, since the suspension moves the drawn wheel up and down relative to its
      // mount.
      EXPECT_NEAR(glm::length(engine::Vec2(at.x - mount.x, at.z - mount.z)), 0, 0.02f);
      engine::WheelHit hit;
      ASSERT_TRUE(wheel->GetGroundHit(&hit)) << "resting on the road";
      // The wheel's lowest point is its centre less the radius: with a radius of 0.3, a centre
      // 0.28 to 0.32 above the hit point passes.
      EXPECT_NEAR(at.y - wheel->radius, hit.point.y, 0.02f) << "touching it, not floating";
      EXPECT_NEAR(Steer(v, drawn), 0, 0.5f) << "straight";
    }
  }
}

TEST_F(VehicleWheelsScenario, SteeringACarTurnsItsFrontWheelsOnly) {
  GameObject& car = Ride(0);
  GetIn();
  Runtime().GetInput().SetAxis("Vertical", 0.3f);
  Runtime().GetInput().SetAxis("Horizontal", 1);
  Step(0.5);
  for (const char* front : {"Wheel FL", "Wheel FR"}) EXPECT_GT(Steer(car, Drawn(car, front)), 10) << front;
  for (const char* rear : {"Wheel RL", "Wheel RR"}) EXPECT_NEAR(Steer(car, Drawn(car, rear)), 0, 0.5f) << rear;
  // Vertical keeps its 0.3. Within this half second the wheels must swing from full right through
  // straight to beyond 10 degrees left.
  Runtime().GetInput().SetAxis("Horizontal", -1);
  Step(0.5);
  for (const char* front : {"Wheel FL", "Wheel FR"}) EXPECT_LT(Steer(car, Drawn(car, front)), -10) << front;
}

TEST_F(VehicleWheelsScenario, AMotorbikeSteersItsForkWithTheFrontWheelAndCarriesItsRider) {
  GameObject& bike = Ride(3);
  GameObject* model = bike.FindChild("Model");
  ASSERT_NE(model, nullptr);
  GameObject* fork = model->FindChild("Fork");
  GameObject* rider = model->FindChild("Rider");
  ASSERT_NE(fork, nullptr);
  ASSERT_NE(rider, nullptr);
  EXPECT_FALSE(rider->Showing()) << "nobody on it yet";
  GetIn();
  EXPECT_TRUE(rider->Showing());
  // The bike first gathers speed with the bars straight; lean and steer are then read while the
  // turn is still held.
  Runtime().GetInput().SetAxis("Vertical", 1);
  Step(1.5);
  Runtime().GetInput().SetAxis("Horizontal", 1);
  Step(0.4);
  // Leaning into the turn, the whole drawn bike leans: steer is measured in the model's frame.
  EXPECT_GT(engine::Angle(model->GetTransform().Up(), bike.GetTransform().Up()), 3)
      << "the model leans";
  // The model serves only as the frame of reference; Drawn still takes the bike, because it looks
  // for the "Model" child itself.
  const float steer = Steer(*model, Drawn(bike, "Wheel Front"));
  EXPECT_GT(steer, 3);
  EXPECT_NEAR(Steer(*model, *fork), steer, 0.5f) << "fork and wheel turn as one";
  EXPECT_NEAR(Steer(*model, Drawn(bike, "Wheel Rear")), 0, 0.5f);
  // The same command that put the rider on takes him off again.
  Call("EnterExitPlayer");
  Step(0.1);
  EXPECT_FALSE(rider->Showing()) << "the rider got off";
}

}  // namespace
}  // namespace scenario
