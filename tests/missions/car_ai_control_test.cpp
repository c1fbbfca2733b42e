// The mission AI car's driver and route tracker in the real game scene (no physics here: the
// car's body keeps the velocity a test gives it, and contacts are reported by hand the way the
// physics step reports them): the top speed by kind and by brake zone, the player's hits by
// kind, the finish, the driving step's throttle, brake and steering, the handbrake hold without
// a target, and the route the tracker takes for the mission number in play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/mission_car.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "mission_fixture.h"
#include "missions/car_ai_control.h"
#include "missions/waypoint_progress_tracker.h"
#include "packages/waypoint_circuit.h"

namespace missions::testing {
namespace {

using engine::Vec3;

class CarAIControlTest : public MissionFixture {
 protected:
  // A car mission of `kind` in the layout the handler expects, its car built by the content's
  // builder, with the controller's mission number `missionNo` (the kind unless given).
  MissionHandler& LaunchCar(int kind, engine::GameObject* configuredRoute = nullptr,
                            int missionNo = -1) {
    if (!scene) StartRide(kCar);
    h->mission_no = missionNo < 0 ? kind : missionNo;
    return Launch({.kind = kind, .buildCar = [kind, configuredRoute](engine::GameObject& root) {
                     content::BuildMissionCar(
                         root, {.enemy = kind >= 8, .route = engine::ObjectRef(configuredRoute)});
                   }});
  }

  engine::GameObject& Car() { return MissionChild(0); }
  CarAIControl& Driver() { return *Car().GetComponent<CarAIControl>(); }
  WaypointProgressTracker& Tracker() { return *Car().GetComponent<WaypointProgressTracker>(); }
  float TopSpeed() { return AiCar().topSpeed; }
  float Health() { return h->HealthFillImg->Fill(); }

  void HitBy(engine::GameObject& other) {
    engine::Collision c;
    c.gameObject = &other;
    Driver().OnCollisionEnter(c);
  }
  engine::Collider& Zone(const std::string& tag) {
    engine::GameObject& zone = scene->CreateObject(tag + " zone");
    zone.SetTag(tag);
    auto& box = zone.AddComponent<engine::BoxCollider>();
    box.SetTrigger(true);
    return box;
  }
  // A route object of `count` waypoints 10 m apart along x.
  engine::GameObject& TestRoute(const std::string& name, int count = 2) {
    engine::GameObject& route = scene->CreateObject(name);
    for (int i = 0; i < count; ++i)
      scene->CreateObject("W" + std::to_string(i), &route)
          .GetTransform()
          .SetPosition(Vec3(10.0f * float(i), 0, 0));
    route.AddComponent<packages::WaypointCircuit>();
    return route;
  }
};

// ------------------------------------------------------------------ top speed

TEST_F(CarAIControlTest, TheChaseCarsSetOffAtOnceTheOthersWaitForThePlayer) {
  struct Case {
    int kind;
    float atStart;
  };
  for (const Case& c : std::vector<Case>{{5, 0}, {6, 0}, {7, 0}, {8, 120}, {9, 120}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    MissionHandler& m = LaunchCar(c.kind);
    CarAIControl& ai = Driver();
    EXPECT_EQ(TopSpeed(), c.atStart);
    EXPECT_EQ(ai.MH.Get(), &m);
    EXPECT_EQ(ai.m_CarController.Get(), &AiCar());
    EXPECT_GE(ai.m_RandomPerlin, 0.0f);
    EXPECT_LE(ai.m_RandomPerlin, 100.0f);
    EXPECT_EQ(Car().Tag(), c.kind >= 8 ? "Enemy" : "Untagged");
    DriveTo(Place());  // the player arrives: the handler sets the car going
    EXPECT_EQ(TopSpeed(), 80.0f);
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(CarAIControlTest, ABrakeZoneStopsTheCarAndLeavingItAlwaysRestoresEighty) {
  for (int kind : {5, 6, 7, 8, 9}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    LaunchCar(kind);
    DriveTo(Place());
    engine::Collider& zone = Zone("BrakeZone");
    Driver().OnTriggerEnter(zone);
    EXPECT_EQ(TopSpeed(), 0.0f);
    Driver().OnTriggerExit(zone);
    EXPECT_EQ(TopSpeed(), 80.0f);
    // Other triggers (the mission place, anything untagged) change nothing.
    AiCar().topSpeed = 120;
    Driver().OnTriggerEnter(Zone("Untagged"));
    Driver().OnTriggerExit(Zone("Untagged"));
    EXPECT_EQ(TopSpeed(), 120.0f);
    scene->DestroyImmediate(Mission());
  }
}

// ------------------------------------------------------------------ contacts

TEST_F(CarAIControlTest, ThePlayersHitsCountByKind) {
  struct Case {
    int kind;
    float healthAfterTwo;
    bool warned;
  };
  for (const Case& c : std::vector<Case>{{5, 0.8f, false}, {6, 0.8f, true}, {7, 0.8f, true},
                                         {8, 1.0f, false}, {9, 1.0f, false}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    LaunchCar(c.kind);
    h->ResetHealthBar(true);
    h->SetInstructionText("before");
    HitBy(*h->PlayerCar);
    EXPECT_EQ(Instruction(), c.warned ? "Do not hit the car." : "before");
    EXPECT_EQ(Driver().once, c.warned);
    h->SetInstructionText("between");
    HitBy(*h->PlayerCar);
    EXPECT_EQ(Instruction(), "between") << "one warning only";
    EXPECT_NEAR(Health(), c.healthAfterTwo, 1e-4f);
    // Whatever else runs into the car costs nothing.
    HitBy(Marker(Place()));
    EXPECT_NEAR(Health(), c.healthAfterTwo, 1e-4f);
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(CarAIControlTest, AnEmptiedBarWinsTheRamMissionAndLosesTheEscort) {
  struct Case {
    int kind;
    bool won;
  };
  for (const Case& c : std::vector<Case>{{5, true}, {6, false}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    LaunchCar(c.kind);
    h->ResetHealthBar(true);
    for (int hit = 0; hit < 10; ++hit) HitBy(*h->PlayerCar);
    EXPECT_NEAR(Health(), 0.0f, 1e-4f);
    EXPECT_FALSE(AnyCompleted() || Failed()) << "decided by the next hit";
    HitBy(*h->PlayerCar);
    EXPECT_EQ(AnyCompleted(), c.won);
    EXPECT_EQ(Failed(), !c.won);
    scene->DestroyImmediate(Mission());
    h->mission_continue = true;
  }
}

TEST_F(CarAIControlTest, TheFinishCompletesAnyKindWithThreeStarsAndEndsTheDriving) {
  for (int kind : {5, 6, 7, 8, 9}) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    LaunchCar(kind);
    const int soundsBefore = SoundsHeard("MC_sound");
    CarAIControl& ai = Driver();
    ASSERT_TRUE(ai.m_Driving);
    ai.OnTriggerEnter(Zone("Finish"));
    EXPECT_TRUE(Completed(3));
    EXPECT_EQ(SoundsHeard("MC_sound"), soundsBefore + 1);
    EXPECT_FALSE(ai.Enabled());
    EXPECT_FALSE(ai.m_Driving);
    EXPECT_FALSE(ai.m_Target);
    scene->DestroyImmediate(Mission());
  }
}

// ------------------------------------------------------------------ the driving step

TEST_F(CarAIControlTest, WithoutATargetOrNotDrivingTheCarHoldsOnTheHandbrake) {
  for (bool clearTarget : {true, false}) {
    SCOPED_TRACE(clearTarget ? "no target" : "not driving");
    LaunchCar(8);
    CarAIControl& ai = Driver();
    if (clearTarget)
      ai.m_Target.Reset();
    else
      ai.m_Driving = false;
    Frames(3);
    EXPECT_EQ(AiCar().Handbrake(), 1.0f);
    EXPECT_EQ(AiCar().Footbrake(), 1.0f);
    EXPECT_EQ(AiCar().Accel(), 0.0f);
    auto* rear = Car().Child(1).Child(2).GetComponent<engine::WheelCollider>();
    EXPECT_FLOAT_EQ(rear->brakeTorque, AiCar().brakeTorque + AiCar().handbrakeTorque);
    EXPECT_EQ(rear->motorTorque, 0.0f);
    // SetTarget hands it a target and sets it driving.
    ai.SetTarget(engine::ObjectRef(&Marker(Car().GetTransform().Position() + Vec3(0, 0, 150))));
    EXPECT_TRUE(ai.Driving());
    Frames(3);
    EXPECT_EQ(AiCar().Handbrake(), 0.0f);
    EXPECT_GT(AiCar().Accel(), 0.0f);
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(CarAIControlTest, TheDrivingStepBrakesForItsConditionAndSteersTowardsTheTarget) {
  using BC = CarAIControl::BrakeCondition;
  struct Case {
    const char* what;
    BC condition;
    Vec3 target;       // in the car's frame, metres
    float targetYaw;   // degrees, relative to the car
    float speed;       // km/h along the car's nose
    float accel, footbrake, steering;
  };
  const float ninetyMetres = 120 - 114 * 0.1f;  // caution 0.1: 90 m off, of 100
  for (const Case& c : std::vector<Case>{
           {"never brakes", BC::NeverBrake, {0, 0, 20}, 90, 72, 1, 0, 0},
           {"near target", BC::TargetDistance, {0, 0, 20}, 0, 72, 0, 1, 0},
           {"far target", BC::TargetDistance, {0, 0, 150}, 0, 72, 1, 0, 0},
           {"a little too fast", BC::TargetDistance, {0, 0, 90}, 0, ninetyMetres + 0.5f, 0, 0.5f,
            0},
           {"heading along", BC::TargetDirectionDifference, {0, 0, 20}, 10, 72, 1, 0, 0},
           {"heading away", BC::TargetDirectionDifference, {0, 0, 20}, 90, 72, 0, 1, 0},
           {"to the right", BC::NeverBrake, {10, 0, 10}, 0, 0, 1, 0, 1},
           {"to the left", BC::NeverBrake, {-10, 0, 10}, 0, 0, 1, 0, -1},
           {"slightly right", BC::NeverBrake, {1.75f, 0, 100}, 0, 0, 1, 0, 0.05f},
       }) {
    SCOPED_TRACE(c.what);
    LaunchCar(8);
    Tracker().SetEnabled(false);  // the target stays where the test puts it
    CarAIControl& ai = Driver();
    ai.m_BrakeCondition = c.condition;
    ai.m_CautiousSpeedFactor = 0.05f;
    ai.m_CautiousMaxAngle = 50;
    ai.m_LateralWanderDistance = 0;
    ai.m_AccelWanderAmount = 0;
    const engine::Transform& self = Car().GetTransform();
    engine::Transform& target = ai.m_Target->GetTransform();
    target.SetPosition(self.TransformPoint(c.target));
    target.SetRotation(self.Rotation() * engine::AngleAxis(c.targetYaw, engine::Vec3Up()));
    Car().GetComponent<engine::Rigidbody>()->SetVelocity(self.Forward() * (c.speed / 3.6f));
    ai.FixedUpdate();
    EXPECT_NEAR(AiCar().Accel(), c.accel, 1e-3f);
    EXPECT_NEAR(AiCar().Footbrake(), c.footbrake, 1e-3f);
    EXPECT_NEAR(AiCar().Steering(), c.steering, 2e-3f);
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(CarAIControlTest, TheDriverAndTheTrackerAnswerByName) {
  LaunchCar(8);
  engine::Value result;
  ASSERT_TRUE(Driver().CallOp("TopSpeed", {}, &result));
  EXPECT_EQ(std::get<double>(result), 120.0);
  ASSERT_TRUE(Driver().CallOp("Driving", {}, &result));
  EXPECT_EQ(std::get<bool>(result), true);
  ASSERT_TRUE(Driver().CallOp("CurrentSpeed", {}, &result));
  EXPECT_EQ(std::get<double>(result), 0.0);
  ASSERT_TRUE(Tracker().CallOp("ProgressDistance", {}, &result));
  ASSERT_TRUE(Tracker().CallOp("Reset"));
  const engine::Value zero[] = {engine::Value(0.0)};
  ASSERT_TRUE(AiCar().CallOp("SetTopSpeed", zero));
  EXPECT_EQ(AiCar().topSpeed, 0.0f);
}

// ------------------------------------------------------------------ the route tracker

TEST_F(CarAIControlTest, ATargetTheTrackerMakesForItselfGoesWithIt) {
  StartRide(kCar);
  engine::GameObject& car = scene->CreateObject("Lone Car");
  car.AddComponent<WaypointProgressTracker>();
  Frame();
  engine::GameObject* made = scene->FindByName("Lone Car Waypoint Target");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(car.GetComponent<WaypointProgressTracker>()->target.Get(), made);
  scene->Destroy(car);
  Frames(2);
  EXPECT_EQ(scene->FindByName("Lone Car Waypoint Target"), nullptr);
}

TEST_F(CarAIControlTest, TheTrackerTakesTheRouteOfTheMissionNumberInPlay) {
  StartRide(kCar);
  engine::GameObject& configured = TestRoute("Configured");
  h->WaypointCircuit.clear();
  for (int k = 0; k < 5; ++k)
    h->WaypointCircuit.push_back(engine::ObjectRef(&TestRoute("Entry " + std::to_string(k))));
  struct Case {
    int missionNo;
    const engine::GameObject* route;
  };
  for (const Case& c : std::vector<Case>{{5, h->WaypointCircuit[0].Get()},
                                         {7, h->WaypointCircuit[2].Get()},
                                         {9, h->WaypointCircuit[4].Get()},
                                         {3, &configured},
                                         {10, &configured}}) {
    SCOPED_TRACE("mission " + std::to_string(c.missionNo));
    LaunchCar(8, &configured, c.missionNo);
    ASSERT_TRUE(Tracker().circuit);
    EXPECT_EQ(&Tracker().circuit->Object(), c.route);
    // Built on the car, moved beside it: the mission's last child.
    EXPECT_EQ(Tracker().target.Get(), &Mission().Child(Mission().ChildCount() - 1));
    EXPECT_EQ(Tracker().target.Get(), Driver().m_Target.Get());
    EXPECT_EQ(Car().ChildCount(), 5u);
    scene->DestroyImmediate(Mission());
  }

  // A mission number whose entry is missing keeps the configured route and says so.
  h->WaypointCircuit.resize(2);
  LaunchCar(8, &configured, 7);
  EXPECT_EQ(&Tracker().circuit->Object(), &configured);
  EXPECT_TRUE(log.Contains("WaypointProgressTracker '" + Car().Path() +
                           "': no route for mission 7 (entry 2); the configured route stays"));
}

TEST_F(CarAIControlTest, TheTargetRunsAheadOfTheCarAndARouteTooShortIsLoggedOnceAndHarmless) {
  StartRide(kCar);
  engine::GameObject& route = TestRoute("Straight", 20);  // 190 m along x, and back
  route.GetComponent<packages::WaypointCircuit>()->smoothRoute = false;
  LaunchCar(8, &route, 0);
  WaypointProgressTracker& tracker = Tracker();
  // The car stands far from the origin: its first frame measures no speed from there.
  EXPECT_LT(tracker.speed, 1.0f);
  // The car a little way along the route: the progress catches up, the target runs ahead.
  Car().GetTransform().SetPosition(Vec3(30, 0, 0));
  tracker.Reset();
  Frames(10);
  EXPECT_GT(tracker.progressDistance, 25.0f);
  const float ahead = tracker.target->GetTransform().Position().x - 30;
  EXPECT_GT(ahead, 2.0f);
  EXPECT_TRUE(glm::length(tracker.target->GetTransform().Forward() - Vec3(1, 0, 0)) < 1e-2f);
  scene->DestroyImmediate(Mission());

  engine::GameObject& stub = TestRoute("Stub", 1);
  LaunchCar(8, &stub, 0);
  Frames(30);
  const std::string line =
      "WaypointProgressTracker '" + Car().Path() +
      "': route 'Stub' has fewer than two waypoints; the target stays where it is";
  EXPECT_EQ(log.Count(line), 1);
  EXPECT_TRUE(Driver().Enabled()) << "the ride goes on";
}

}  // namespace
}  // namespace missions::testing
