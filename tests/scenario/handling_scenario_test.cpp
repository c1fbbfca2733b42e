// How every player vehicle drives, measured in the real game on a flat test ground high above
// the city and printed as a table, so that a change of the handling shows in numbers: 0-100 km/h,
// the stopping and the coasting distance from 90 km/h, the turn in 2.5 s at walking pace and the
// turning circle at walking pace and at 60 km/h. The checks are what a player feels.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "content/vehicle_templates.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

constexpr float kMsToKmh = 3.6f;
constexpr float kWalkingPace = 6;  // km/h
// Far above the city: nothing but the test ground under and around the vehicle.
const engine::Vec3 kStart{0, 3000, 0};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Handling {
  float zeroToHundred = kNaN;  // s
  float stopFrom90 = kNaN;     // m, full brake
  float coastFrom90 = kNaN;    // m, no pedal, engine running
  float walkingTurn = kNaN;    // degrees in 2.5 s at walking pace with full lock
  float circleWalking = kNaN;  // m, diameter at walking pace with full lock
  float circleAt60 = kNaN;     // m, diameter at 60 km/h with full lock
};

class HandlingScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    Frames(1);
    engine::GameObject& ground = Runtime().GetScene().CreateObject("Test Ground");
    ground.GetTransform().SetPosition(kStart - engine::Vec3(0, 0.5f, 0));
    ground.AddComponent<engine::BoxCollider>().SetSize(engine::Vec3(6000, 1, 6000));
  }
  void TearDown() override {
    Pedals(0, 0);
    Scenario::TearDown();
  }

  Handling Measure(int vehicle) {
    Call("Play", {vehicle});
    Step(3);
    Call("EnterExitPlayer");
    Step(1.1);
    Call("DeSpawnAllTrafic");
    const json paths = Send({{"cmd", "find"}, {"tag", "Player"}})["paths"];
    vehicle_ = paths.size() == 1 ? Runtime().GetScene().Find(paths[0].get<std::string>()) : nullptr;
    body_ = vehicle_ ? vehicle_->GetComponent<engine::Rigidbody>() : nullptr;
    Handling h;
    if (!body_) {
      ADD_FAILURE() << "no player vehicle " << vehicle;
      return h;
    }
    PlaceAt(0);
    Pedals(1, 0);
    for (float t = 0; t < 40; t += Frame())
      if (Kmh() >= 100) {
        h.zeroToHundred = t;
        break;
      }
    h.stopFrom90 = DistanceToStop(90, -1);
    h.coastFrom90 = DistanceToStop(90, 0);
    h.walkingTurn = std::fabs(TurnAt(kWalkingPace, 2.5f));
    h.circleWalking = Circle(kWalkingPace);
    h.circleAt60 = Circle(60);
    Pedals(0, 0);
    return h;
  }

 private:
  float Frame() {
    Runtime().Frame();
    return Runtime().FrameTime();
  }
  float Kmh() const { return glm::length(body_->Velocity()) * kMsToKmh; }
  float Heading() const {
    const engine::Vec3 f = vehicle_->GetTransform().Forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
  void Pedals(float forward, float steer) {
    Runtime().GetInput().SetAxis("Vertical", forward);
    Runtime().GetInput().SetAxis("Horizontal", steer);
  }
  // On the test ground facing +z at that speed, the wheels settled on it for a moment first,
  // with a full tank: the whole table is more driving than one tank lasts.
  void PlaceAt(float kmh) {
    Pedals(0, 0);
    engine::GameObject* canvas = Runtime().GetScene().Find("Canvas");
    auto* h = canvas ? canvas->GetComponent<game::canvas_handler>() : nullptr;
    if (h) h->count = 1000;  // fuel ticks left
    engine::Transform& t = vehicle_->GetTransform();
    for (int settle = 0; settle < 2; ++settle) {
      t.SetPosition(kStart);
      t.SetEulerAngles(engine::Vec3(0));
      body_->SetVelocity(engine::Vec3(0));
      body_->SetAngularVelocity(engine::Vec3(0));
      if (settle == 0) Step(0.5);
    }
    body_->SetVelocity(engine::Vec3Forward() * (kmh / kMsToKmh));
  }
  // The pedal held from that speed until the vehicle stands: metres covered.
  float DistanceToStop(float kmh, float forward) {
    PlaceAt(kmh);
    Pedals(forward, 0);
    const engine::Vec3 from = vehicle_->GetTransform().Position();
    for (float t = 0; t < 120 && Kmh() > 1; t += Frame()) {
    }
    const engine::Vec3 moved = vehicle_->GetTransform().Position() - from;
    return Kmh() > 1 ? kNaN : glm::length(engine::Vec3(moved.x, 0, moved.z));
  }
  // Full lock right at a speed the throttle holds: degrees turned over `seconds`, and the
  // metres driven meanwhile.
  float TurnAt(float kmh, float seconds, float* metres = nullptr) {
    PlaceAt(kmh);
    float turned = 0, last = Heading(), travelled = 0;
    for (float t = 0; t < seconds; t += Frame()) {
      const float missing = kmh - Kmh();
      Pedals(missing > 0 ? std::min(1.0f, 0.3f * missing) : (missing < -2 ? -0.3f : 0.0f), 1);
      const float now = Heading();
      turned += std::remainder(now - last, 360.0f);
      last = now;
      travelled += glm::length(body_->Velocity()) * Runtime().FrameTime();
    }
    if (metres) *metres = travelled;
    return turned;
  }
  // Diameter of the circle driven at full lock, measured once the turn has settled.
  float Circle(float kmh) {
    float metres = 0;
    TurnAt(kmh, 3);
    const float degrees = std::fabs(TurnAt(kmh, 2, &metres));
    return degrees > 1 ? 2 * metres / glm::radians(degrees) : kNaN;
  }

  engine::GameObject* vehicle_ = nullptr;
  engine::Rigidbody* body_ = nullptr;
};

TEST_F(HandlingScenario, EveryVehicleCoastsToAStopAndTurnsCalmlySlowAndWiderFast) {
  std::printf("vehicle  0-100 km/h  stop from 90  coast from 90  turn 2.5 s at %g km/h  "
              "circle at %g km/h  circle at 60 km/h\n",
              kWalkingPace, kWalkingPace);
  for (int vehicle = 0; vehicle < content::kPlayerVehicles; ++vehicle) {
    SCOPED_TRACE("vehicle " + std::to_string(vehicle));
    const Handling h = Measure(vehicle);
    std::printf("%7d  %8.1f s  %10.1f m  %11.1f m  %17.0f deg  %14.1f m  %15.1f m\n", vehicle,
                h.zeroToHundred, h.stopFrom90, h.coastFrom90, h.walkingTurn, h.circleWalking,
                h.circleAt60);
    EXPECT_LT(h.zeroToHundred, 20) << "reaches 100 km/h";
    EXPECT_LT(h.stopFrom90, 70) << "the brakes stop it";
    EXPECT_LT(h.coastFrom90, 170) << "rolling resistance and engine braking stop it";
    EXPECT_GT(h.coastFrom90, 1.5f * h.stopFrom90) << "coasting is no brake";
    EXPECT_LT(h.walkingTurn, 60) << "calm at walking pace";
    EXPECT_GT(h.circleAt60, 1.8f * h.circleWalking) << "the steering narrows with speed";
  }
}

}  // namespace
}  // namespace scenario
