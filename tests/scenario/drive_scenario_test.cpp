// Driving for real: the car on its wheels in the real scene, moved by the Input axes, and the
// character walking on foot.
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/scene.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

// Drives the car and the motorbike and walks the character by setting input axes, pressing pedals
// and stepping time, then reads position, rotation, speed text and playing sounds back. A test
// calls StartRide, which ends on foot beside the vehicle, then GetIn if it wants to drive, then
// Hold. An axis keeps its value after Hold returns, so inputs add up across calls until they are
// set back. The sea tests at the end build on the same fixture and check how a vehicle stands
// after a respawn.
class DriveScenario : public Scenario {
 protected:
  // Hold leaves its axis set, so both are put back to 0 here, before the base class tears down.
  void TearDown() override {
    for (const char* axis : {"Vertical", "Horizontal"}) Runtime().GetInput().SetAxis(axis, 0);
    Scenario::TearDown();
  }
  static constexpr int kBike = 3;
  // Picks the vehicle by index, skipping the menu taps; 0 is the car and kBike the motorbike. The
  // three seconds let loading finish.
  void StartRide(int vehicle = 0) {
    Frames(1);
    Call("Play", {vehicle});
    Step(3);
  }
  // The call is a toggle: made again while driving, it gets the player out, which the engine sound
  // test uses.
  void GetIn() {
    Call("EnterExitPlayer");
    Step(1.1);
  }
  // Any count but one is a failure, yet the test goes on: with none the path is empty, with
  // several it is the first.
  std::string OnlyPathWithTag(const std::string& tag) {
    const json paths = Send({{"cmd", "find"}, {"tag", tag}})["paths"];
    EXPECT_EQ(paths.size(), 1u) << tag;
    return paths.empty() ? "" : paths[0].get<std::string>();
  }
  // The checked access throws if fewer than three numbers come back, instead of reading past the
  // end.
  engine::Vec3 Position(const std::string& path) {
    const auto p = Get(path)["position"].get<std::vector<float>>();
    return {p.at(0), p.at(1), p.at(2)};
  }
  // Degrees, (-180, 180], positive clockwise seen from above.
  float Heading(const std::string& path) {
    // Folds the yaw into a signed heading: 710 becomes 350 and then -10, while 90 stays 90.
    const auto e = Get(path)["rotation"].get<std::vector<float>>();
    float y = std::fmod(e.at(1), 360.0f);
    return y > 180 ? y - 360 : y;
  }
  // The axis is still held when this returns, so a later call for another axis steers with the
  // throttle down.
  void Hold(const char* axis, float value, double seconds) {
    Runtime().GetInput().SetAxis(axis, value);
    Step(seconds);
  }
};

TEST_F(DriveScenario, ThrottleDrivesTheCarForwardAndTheSpeedReadoutShowsIt) {
  StartRide();
  GetIn();
  const std::string car = OnlyPathWithTag("Player");
  const engine::Vec3 start = Position(car);
  Hold("Vertical", 1, 3);
  const engine::Vec3 end = Position(car);
  // The car starts out facing +z, so driving ahead shows as growth in z with x nearly unchanged.
  EXPECT_GT(end.z - start.z, 5) << "several metres forward";
  EXPECT_NEAR(end.x, start.x, 1) << "straight ahead";
  EXPECT_NEAR(end.y, start.y, 0.3f) << "on its wheels, not sunk nor flying";
  EXPECT_GT(std::stoi(Text("Canvas/GamePlay/Stats/speed_text")), 0);
}

TEST_F(DriveScenario, SteeringRightTurnsTheCarClockwise) {
  StartRide();
  GetIn();
  const std::string car = OnlyPathWithTag("Player");
  // Out of the kerb-side bay onto the avenue's northbound lanes: on the right of the bay stand
  // the kerb and whatever building the town put on that lot.
  engine::Transform& t = Runtime().GetScene().Find(car)->GetTransform();
  // Five metres to the car's own left, and slightly up so that the wheels come down onto the road
  // instead of starting inside it.
  t.SetPosition(t.Position() - t.Right() * 5.0f + engine::Vec3(0, 0.1f, 0));
  // A second of straight driving first, because a standing car does not turn however far its
  // wheels are steered. The throttle stays down through the steering below.
  Hold("Vertical", 1, 1);
  Runtime().GetInput().SetAxis("Horizontal", 1);
  Step(2);
  EXPECT_GT(Heading(car), 15);
  // The upper limit keeps the heading clear of the wrap at 180, beyond which a right turn would
  // read as negative: 190 comes out as -170.
  EXPECT_LT(Heading(car), 170);
}

TEST_F(DriveScenario, TheTouchPedalsDriveAndStopTheCar) {
  StartRide();
  GetIn();
  const std::string car = OnlyPathWithTag("Player");
  const engine::Vec3 start = Position(car);
  // The braces at the calls, such as {1.0}, build a one-element JSON array, the form in which the
  // arguments are sent.
  const auto pedal = [&](const char* op, json args) {
    Send({{"cmd", "call"}, {"component", "CarPedals"}, {"path", "Canvas/GamePlay/CarControlls"},
          {"op", op}, {"args", args}});
  };
  const auto speed = [&] { return std::stoi(Text("Canvas/GamePlay/Stats/speed_text")); };
  pedal("Throttle", {1.0});
  Step(2);
  EXPECT_GT(Position(car).z - start.z, 3);
  const int fast = speed();
  // The throttle is released by its own call, so the slowing measured below is not fought by the
  // engine.
  pedal("Throttle", {0.0});
  pedal("Brake", {1.0});
  Step(1.5);
  // Whole-number division: from 50 the limit is 16, so the readout must have dropped to 15 or
  // less.
  EXPECT_LT(speed(), fast / 3) << "the brake pedal slows it";
}

TEST_F(DriveScenario, TheBikeRidesForwardUprightAndChangesUp) {
  // Set before the ride is started, as in the other tests that ride the motorbike.
  Send({{"cmd", "set_setting"}, {"key", "VideosWatched"}, {"type", "int"}, {"value", 110}});
  StartRide(kBike);
  GetIn();
  const std::string bike = OnlyPathWithTag("Player");
  const engine::Vec3 start = Position(bike);
  Hold("Vertical", 1, 4);
  const engine::Vec3 end = Position(bike);
  EXPECT_GT(end.z - start.z, 5);
  EXPECT_NEAR(end.y, start.y, 0.3f);
  const auto rotation = Get(bike)["rotation"].get<std::vector<float>>();
  // Axes 0 and 2 are the tilts; 1 is the heading, which may be anything. The fold brings angles
  // just under a full turn near zero: 359.5 gives 539.5, then 179.5, then -0.5.
  for (int axis : {0, 2}) {
    const float a = std::fmod(rotation.at(axis) + 180, 360.0f) - 180;
    EXPECT_NEAR(a, 0, 1) << "upright, axis " << axis;
  }
  const json gear = Send({{"cmd", "call"}, {"component", "BikeController"}, {"path", bike},
                          {"op", "Gear"}, {"args", json::array()}});
  // A reply without a result counts as gear 0 and fails, with the whole reply printed.
  EXPECT_GE(gear.value("result", 0), 1) << gear.dump();
}

TEST_F(DriveScenario, AtSixtyFramesASecondTheVehicleAndTheCameraMoveOnEveryFrameEvenly) {
  // Physics steps come at 50 Hz: drawn only at steps, every sixth frame would show no motion and
  // the next one twice as much. Drawn between steps, each frame moves about as far as the last.
  Send({{"cmd", "set_setting"}, {"key", "VideosWatched"}, {"type", "int"}, {"value", 110}});
  for (int vehicle : {0, kBike}) {
    SCOPED_TRACE(vehicle == kBike ? "motorbike" : "car");
    // Leaves the previous vehicle's ride before the next one is started.
    Call("GoToGarage");
    StartRide(vehicle);
    GetIn();
    const std::string player = OnlyPathWithTag("Player");
    // Gets up to speed first, so that acceleration changes the advance little from one frame to
    // the next.
    Hold("Vertical", 1, 1.5);
    // The camera is measured too: if it moved in jerks, the whole picture would judder however
    // evenly the vehicle went.
    for (const std::string& path : {player, std::string("Main Camera")}) {
      SCOPED_TRACE(path);
      engine::Vec3 last = Position(path);
      float previous = 0;
      for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        const engine::Vec3 now = Position(path);
        const float advance = glm::length(now - last);
        last = now;
        // At sixty frames a second, 0.05 m a frame is 3 m/s, so a frame without motion cannot
        // pass.
        EXPECT_GT(advance, 0.05f) << "frame " << frame;
        // Zero means there is no earlier frame to compare with, which also keeps the division from
        // dividing by zero.
        if (previous > 0) {
          EXPECT_NEAR(advance / previous, 1, 0.2f) << "frame " << frame;
        }
        previous = advance;
      }
    }
    // Otherwise the motorbike's ride would begin with the car's throttle still held.
    Runtime().GetInput().SetAxis("Vertical", 0);
  }
}

TEST_F(DriveScenario, TheRiderLeansIntoATurnByAboutAsMuchOnEveryFrame) {
  Send({{"cmd", "set_setting"}, {"key", "VideosWatched"}, {"type", "int"}, {"value", 110}});
  StartRide(kBike);
  GetIn();
  engine::GameObject* bike = Runtime().GetScene().FindWithTag("Player");
  ASSERT_NE(bike, nullptr);
  // The lean is looked for on the drawn model, measured against the bike itself, whose own tilt
  // therefore drops out.
  engine::GameObject* model = bike->FindChild("Model");
  ASSERT_NE(model, nullptr);
  Hold("Vertical", 1, 4);  // fast enough to lean all the way
  // Starts the lean before measuring, so that the first compared frame is already in the middle of
  // it.
  Hold("Horizontal", 1, 0.05);
  const auto lean = [&] { return engine::Angle(model->GetTransform().Up(), bike->GetTransform().Up()); };
  float last = lean();
  // Twelve frames at 1.5 degrees add 18 to the roughly 4.5 from the 0.05 s above. That makes 22.5,
  // short of the 30 that a third of a second gives, so the lean does not reach its end while being
  // measured.
  for (int frame = 0; frame < 12; ++frame) {  // leaning over takes a third of a second
    Frames(1);
    const float now = lean();
    EXPECT_NEAR(now - last, 1.5f, 0.3f) << "frame " << frame << ": 90 degrees a second";
    last = now;
  }
}

TEST_F(DriveScenario, ACarNobodySitsInStaysPut) {
  StartRide();
  const std::string car = OnlyPathWithTag("Player");
  const engine::Vec3 start = Position(car);
  // The same axis walks the character while on foot; the empty car must not answer to it.
  Hold("Vertical", 1, 2);
  EXPECT_LT(glm::length(Position(car) - start), 0.2f);
}

TEST_F(DriveScenario, TheCharacterWalksForwardOnFoot) {
  StartRide();
  // The character on foot and the vehicle carry different tags: this one here, "Player" for the
  // vehicle.
  const std::string character = OnlyPathWithTag("PlayerCollider");
  const engine::Vec3 start = Position(character);
  Hold("Vertical", 1, 1);
  const engine::Vec3 end = Position(character);
  EXPECT_GT(end.z - start.z, 3);
  EXPECT_NEAR(end.y, start.y, 0.2f) << "stays on the ground";
}

// The engine note plays while someone drives and rises with speed; H sounds the horn; a pause
// and getting out silence the engine.
TEST_F(DriveScenario, TheEngineSoundsWhileDrivingAndTheHornWhileHHeld) {
  // Searches the voices afresh at each call. The pointer refers to a current voice, so ask again
  // after stepping time instead of keeping it. Null means the engine is silent.
  const auto engineNote = [this]() -> const ::engine::ActiveVoice* {
    for (const ::engine::ActiveVoice& v : Runtime().Audio().Voices())
      if (v.clip && v.clip->name == "EngineLoop") return &v;
    return nullptr;
  };
  StartRide();
  EXPECT_EQ(engineNote(), nullptr) << "on foot beside the car";
  GetIn();
  ASSERT_NE(engineNote(), nullptr);
  // Copies the pitch out as a number, since the voice itself may have changed by the time it is
  // compared.
  const float idle = engineNote()->sound.pitch;
  Hold("Vertical", 1, 3);
  ASSERT_NE(engineNote(), nullptr);
  EXPECT_GT(engineNote()->sound.pitch, idle + 0.1f) << "the note rises with speed";
  Hold("Vertical", 0, 0.1);

  // This answer is dropped; the horn is counted in the list asked for after the key is released.
  Send({{"cmd", "sounds"}});
  Send({{"cmd", "key"}, {"key", "H"}, {"action", "down"}});
  Step(0.2);
  Send({{"cmd", "key"}, {"key", "H"}, {"action", "up"}});
  int horns = 0;
  const json heard = Send({{"cmd", "sounds"}})["sounds"];
  // Each comparison adds 0 or 1. Holding the key for 0.2 s must start the horn once, not once a
  // frame.
  for (const json& s : heard) horns += s["clip"] == "Horn";
  EXPECT_EQ(horns, 1) << heard.dump();

  Call("Pause_Resume");
  Step(0.1);
  EXPECT_EQ(engineNote(), nullptr) << "paused";
  Call("Pause_Resume");
  Step(0.1);
  EXPECT_NE(engineNote(), nullptr) << "resumed";
  GetIn();  // and out again
  EXPECT_EQ(engineNote(), nullptr) << "on foot";
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

class SeaScenario : public DriveScenario {
 protected:
  // Shared by both sea tests, to be called once the respawn is over. Its ASSERTs leave only this
  // helper, not the test.
  void ExpectStandingAtRestAlong(const std::string& vehicle, const std::string& point) {
    engine::GameObject* object = Runtime().GetScene().Find(vehicle);
    engine::GameObject* at = Runtime().GetScene().Find(point);
    ASSERT_TRUE(object && at);
    const engine::Transform& t = object->GetTransform();
    // For unit vectors a dot product above 0.99 allows about 8 degrees of tilt; the facing check
    // below has the same margin.
    EXPECT_GT(glm::dot(t.Up(), engine::Vec3Up()), 0.99f) << "upright";
    EXPECT_GT(glm::dot(t.Forward(), at->GetTransform().Forward()), 0.99f) << "along the road";
    EXPECT_LT(Get(vehicle).value("speed", -1.0f), 0.3f) << "at rest";
    const engine::Vec3 offset = t.Position() - at->GetTransform().Position();
    // Height is left out, because the vehicle's origin need not lie at the height of the point.
    EXPECT_LT(glm::length(engine::Vec3(offset.x, 0, offset.z)), 0.3f) << "at the point";
    std::vector<engine::WheelCollider*> wheels;
    object->GetComponentsInChildren(wheels);
    // Without this a vehicle with no wheel colliders would pass, as the loop below would have
    // nothing to check.
    ASSERT_FALSE(wheels.empty());
    for (const engine::WheelCollider* wheel : wheels)
      EXPECT_TRUE(wheel->IsGrounded()) << "on its wheels: " << wheel->Object().Name();
  }
};

TEST_F(SeaScenario, DrivingOffTheQuayIntoTheSeaRespawnsTheCarAtTheNearestPoint) {
  StartRide();
  GetIn();
  const std::string car = OnlyPathWithTag("Player");
  // On the coastal road at a respawn point, facing the promenade and the sea beyond it.
  const engine::Vec3 point = Position("World/RespawnPoint 2");
  // Only the position changes, so the car keeps the facing it was spawned with. It is set down
  // from 0.3 m and gets half a second to settle.
  Runtime().GetScene().Find(car)->GetTransform().SetPosition(point + engine::Vec3(0, 0.3f, 0));
  Step(0.5);
  bool blacked = false;
  // Drives in quarter seconds, for at most 40 × 0.25 = 10 s, and stops as soon as the screen goes
  // black, so the respawn is not driven through.
  for (int i = 0; i < 40 && !blacked; ++i) {
    Hold("Vertical", 1, 0.25);
    blacked = ScreenShowing("Canvas/blackScreen");
  }
  // Released before the wait, or the car would set off for the sea again from the respawn point.
  Runtime().GetInput().SetAxis("Vertical", 0);
  ASSERT_TRUE(blacked) << "the water volume reports the fall";
  Step(3);
  EXPECT_FALSE(ScreenShowing("Canvas/blackScreen"));
  const engine::Vec3 after = Position(car);
  EXPECT_NEAR(after.x, point.x, 1) << "back at the respawn point nearest the splash";
  EXPECT_NEAR(after.z, point.z, 1);
  EXPECT_NEAR(after.y, point.y, 0.5f) << "standing on the road, not in the sea";
  ExpectStandingAtRestAlong(car, "World/RespawnPoint 2");
}

// Whatever way up the vehicle went into the sea, and however it tumbled there, it comes back
// standing on its wheels at the point, at rest, facing along the road.
TEST_F(SeaScenario, ARespawnedVehicleStandsUprightAtRestFacingAlongTheRoad) {
  struct Case {
    const char* what;
    int vehicle;
    engine::Vec3 tilt;  // Euler degrees as it sank
  };
  const Case cases[] = {
      {"car nose down", 0, {55, 120, 10}},
      {"car on its roof", 0, {0, 300, 180}},
      {"motorbike on its side", kBike, {0, 45, 90}},
  };
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call("Play", {c.vehicle});
    Step(3);
    GetIn();
    // Also checks that the vehicle of the case before is gone, since two with the tag would fail.
    const std::string vehicle = OnlyPathWithTag("Player");
    const engine::Vec3 point = Position("World/RespawnPoint 4");
    engine::GameObject* object = Runtime().GetScene().Find(vehicle);
    ASSERT_NE(object, nullptr);
    // Three metres below the point and a few metres to the side, so the vehicle has to be both
    // lifted and moved back.
    object->GetTransform().SetPosition(point + engine::Vec3(6, -3, 5));
    object->GetTransform().SetEulerAngles(c.tilt);
    // Leaves the body spinning, so the respawn has to stop the motion as well as set the vehicle
    // upright.
    object->GetComponent<engine::Rigidbody>()->SetAngularVelocity({1.5f, 0.4f, 0.8f});
    // Reports the fall directly, so the tilt chosen above is the one the respawn starts from.
    Call("DroppedIntoWater");
    // Must cover the black screen, the respawn and the settling on the wheels before the checks.
    Step(2.6);
    ASSERT_FALSE(ScreenShowing("Canvas/blackScreen"));
    ExpectStandingAtRestAlong(vehicle, "World/RespawnPoint 4");
  }
}

}  // namespace
}  // namespace scenario
