// The motorbike's touch inputs, look and run sensitivity, the pistol, missiles in pairs, the
// health bar and the motorbike gauges (BikeGUI).
#include "game/bike_gui.h"
#include "packages/first_person_controller.h"
#include "ride_fixture.h"

namespace game::testing {
namespace {

// Puts the player in a ride or mission, drives the controller `h` by taps and direct calls, and
// reads the results from the bike, the character, the interface, the log and the audio history.
// Scene tests begin with StartRide, or with StartMission, which calls it, because the later steps
// use `h`, `scene` and the player's objects. The bike tests then call GetIn before sending inputs.
// The needle stop test is the exception: it calls a static function and needs no scene.
constexpr const char* kHealth = "Canvas/GamePlay/HealthBar/HealthFillImg";

// What a mission's handler offers the health bar: the whole seconds left.
class FakeMissionClock : public engine::Component {
  ENGINE_COMPONENT(FakeMissionClock)
  int secondsLeft = 0;
  int CountDown() const { return secondsLeft; }
};

// Game code cannot name a class local to this test, so the countdown has to be reachable by its op
// name.
ENGINE_REGISTER(FakeMissionClock, c) { c.Op("CountDown", &FakeMissionClock::CountDown); }

class ControlsTest : public RideFixture {
 protected:
  // Places the mission on the handler by hand, skipping the offer. The flag matters as much as the
  // object: with `mission_continue` false, hits do nothing. The bar is then refilled and shown, so
  // a test starts from a full 1.
  void StartMission(int secondsLeft) {
    StartRide(kCar);
    engine::GameObject& mission = scene->CreateObject("Mission");
    mission.AddComponent<FakeMissionClock>().secondsLeft = secondsLeft;
    h->CurrentMission = engine::ObjectRef(&mission);
    h->mission_continue = true;
    h->ResetHealthBar(true);
  }
  // `emptyWins` decides what a hit on an already empty bar means: true completes the mission,
  // false fails it.
  void Hit(int times, float damage, bool emptyWins) {
    for (int i = 0; i < times; ++i) h->HealthDamageFnc(damage, emptyWins);
  }
  // Dereferences without a check, so a ride must be running and its player must carry the
  // controller.
  packages::FirstPersonController& Character() {
    return *h->Player->GetComponent<packages::FirstPersonController>();
  }
};

// ------------------------------------------------------------------ motorbike inputs

TEST_F(ControlsTest, TheTouchButtonsDriveTheMotorbikeAndAResetLetsGoOfAll) {
  StartRide(kBike);
  GetIn();
  ASSERT_TRUE(Object("Canvas/GamePlay/BikeControls/Accelration").GetComponent<engine::ui::Button>()
                  ->PointerDown());
  // Set straight on the handler, without buttons. Every input is non-zero before the reset, so the
  // zeros read afterwards can come from nothing else.
  h->Brake(0.5f);
  h->Steering(-1);
  h->Nitro(true);
  h->HandBrake(true);
  EXPECT_EQ(Bike().accelerateForward, 1);
  EXPECT_EQ(Bike().accelerateBackward, 0.5f);
  EXPECT_EQ(Bike().steer, -1);
  EXPECT_TRUE(Bike().shiftPressed);
  EXPECT_TRUE(Bike().brakePressed);
  h->reset_all_inputs_Of_Bike();
  EXPECT_EQ(Bike().accelerateForward, 0);
  EXPECT_EQ(Bike().accelerateBackward, 0);
  EXPECT_EQ(Bike().steer, 0);
  EXPECT_FALSE(Bike().shiftPressed);
  EXPECT_FALSE(Bike().brakePressed);
}

TEST_F(ControlsTest, PauseAndQuitLetGoOfTheMotorbikeInputs) {
  StartRide(kBike);
  GetIn();
  // The second call of each op undoes the first, so Quit starts from a running game. The inputs
  // are set again on each pass because the one before left them at zero.
  for (const char* op : {"Pause_Resume", "Quit"}) {
    h->Accelration(1);
    h->Steering(1);
    ASSERT_TRUE(h->CallOp(op));
    EXPECT_EQ(Bike().accelerateForward, 0) << op;
    EXPECT_EQ(Bike().steer, 0) << op;
    ASSERT_TRUE(h->CallOp(op));  // and back
  }
}

TEST_F(ControlsTest, BikeInputsWithoutAMotorbikeAreDropped) {
  StartRide(kCar);
  h->Accelration(1);
  h->reset_all_inputs_Of_Bike();
  // Confirms the premise: the car has no bike controller, so both calls above had nothing to write
  // to and had to return quietly.
  EXPECT_EQ(h->PlayerCar->GetComponent<packages::BikeController>(), nullptr);
}

// ------------------------------------------------------------------ on foot

TEST_F(ControlsTest, TheSensitivitySliderSetsRunSpeedAndBothLookAxes) {
  struct Case {
    float slider;
    float run;
    float look;
  };
  // Run speed is 10 times the slider and look is 2.5 times it: 0.4 gives 4 and 1.
  const Case cases[] = {{1, 10, 2.5f}, {0.4f, 4, 1}, {0.1f, 1, 0.25f}};
  StartRide(kCar);
  for (const Case& c : cases) {
    h->SensitivitySlider->SetValue(c.slider);
    h->SensitivityStatus();
    EXPECT_FLOAT_EQ(Character().runSpeed, c.run) << c.slider;
    EXPECT_FLOAT_EQ(scene->Shared<packages::LookSensitivity>().horizontal, c.look);
    EXPECT_FLOAT_EQ(scene->Shared<packages::LookSensitivity>().vertical, c.look);
  }
}

TEST_F(ControlsTest, ResumingAppliesTheSliderMovedWhilePaused) {
  StartRide(kCar);
  ASSERT_TRUE(Tap("Canvas/GamePlay/Pause_Resume"));
  // The test makes no SensitivityStatus call of its own, so 0.8 must have reached the character as
  // 10 * 0.8 = 8 once the resume tap is handled.
  h->SensitivitySlider->SetValue(0.8f);
  ASSERT_TRUE(Tap("Canvas/Pause_Panel/Pause_Resume"));
  EXPECT_FLOAT_EQ(Character().runSpeed, 8);
}

TEST_F(ControlsTest, ThePistolShootsAndIsHeard) {
  StartRide(kCar);
  ASSERT_TRUE(Tap("Canvas/GamePlay/FpsControlls/ShootBullet"));
  EXPECT_EQ(Character().shotsFired, 1);
  // Must stop the test when nothing was heard, since back() on an empty history is undefined.
  ASSERT_FALSE(audio.History().empty());
  EXPECT_EQ(audio.History().back().clip, "PistolShot");
  EXPECT_FLOAT_EQ(audio.History().back().volumeScale, 0.7f);
}

// ------------------------------------------------------------------ missiles

TEST_F(ControlsTest, MissilesGoOutInPairsAndOnlyOnePairFliesAtATime) {
  StartRide(kCar);
  engine::Transform& car = h->PlayerCar->GetTransform();
  // Off the origin and turned a quarter, so a missile left at a default place or heading would
  // fail the checks below.
  car.SetPosition({20, 0, 10});
  car.SetEulerAngles({0, 90, 0});
  h->ShotMissile();
  ASSERT_TRUE(h->Missile);
  EXPECT_EQ(scene->FindAllByName("Missile").size(), 2u);
  // `h->Missile` holds the left missile of the pair; the right one is found here by name alone.
  const engine::Vec3 left = EnterExit().LeftSpot->GetTransform().Position();
  EXPECT_NEAR(engine::Distance(PositionOf(h->Missile), left), 0, 1e-4f);
  EXPECT_NEAR(engine::Angle(h->Missile->GetTransform().Forward(), car.Forward()), 0, 1e-3f);

  engine::GameObject* first = h->Missile.Get();
  h->ShotMissile();  // the left one still flies
  EXPECT_EQ(h->Missile.Get(), first);
  EXPECT_EQ(scene->FindAllByName("Missile").size(), 2u);

  // The left missile alone blocks the next shot. Once a frame has completed its removal, one right
  // missile remains and the new pair makes three.
  scene->Destroy(*h->Missile);
  Frame();
  h->ShotMissile();
  EXPECT_TRUE(h->Missile);
  EXPECT_EQ(scene->FindAllByName("Missile").size(), 3u) << "a new pair beside the old right one";
}

// ------------------------------------------------------------------ health bar

TEST_F(ControlsTest, TenHitsEmptyTheBarAndTheEleventhLosesTheMission) {
  StartMission(30);
  // Ten hits of 0.1 use up the full bar, but emptying it does not yet fail the mission; that takes
  // a hit that finds it empty. A float comparison with 0 leaves almost no tolerance, so a rounding
  // remainder would fail here.
  Hit(10, 0.1f, false);
  EXPECT_FLOAT_EQ(Fill(kHealth), 0);
  EXPECT_FALSE(log.Contains("mission: failed"));
  EXPECT_EQ(SoundsHeard("MF_sound"), 0);
  Hit(1, 0.1f, false);
  EXPECT_TRUE(log.Contains("mission: failed"));
  EXPECT_EQ(SoundsHeard("MF_sound"), 1);
}

TEST_F(ControlsTest, ATargetIsDestroyedByTheFirstHitOnAnEmptyBarWithStarsForTheTimeLeft) {
  struct Case {
    int secondsLeft;
    int stars;
  };
  // The rows sit on the edges: more than 20 seconds left pays 3 stars, 16 to 20 pays 2, and 15 or
  // less pays 1.
  const Case cases[] = {{45, 3}, {21, 3}, {20, 2}, {16, 2}, {15, 1}, {0, 1}};
  for (const Case& c : cases) {
    StartMission(c.secondsLeft);
    Hit(20, 0.05f, true);
    EXPECT_FLOAT_EQ(Fill(kHealth), 0);
    EXPECT_EQ(SoundsHeard("MC_sound"), 0);
    Hit(1, 0.05f, true);  // the 21st
    EXPECT_TRUE(log.Contains("mission: completed with " + std::to_string(c.stars) + " stars"))
        << c.secondsLeft << " s left";
    EXPECT_EQ(SoundsHeard("MC_sound"), 1);
    // The log and the sound history outlive the scene. Uncleared, the line from 45 seconds would
    // satisfy the check for 21, and the sound counts would add up.
    log.Clear();
    audio.ClearHistory();
    scene.reset();
  }
}

TEST_F(ControlsTest, AMissionWithoutACountdownIsReportedAndPaysOneStar) {
  StartMission(30);
  // Removes the clock but keeps the mission object, so the handler still has a current mission and
  // finds no countdown on it. The frame lets the removal finish.
  scene->Destroy(*h->CurrentMission->GetComponent<FakeMissionClock>());
  Frame();
  Hit(21, 0.05f, true);
  EXPECT_TRUE(log.Contains("canvas_handler: the current mission has no countdown"));
  EXPECT_TRUE(log.Contains("mission: completed with 1 stars"));
}

TEST_F(ControlsTest, HitsOutsideAMissionChangeNothing) {
  StartMission(30);
  // The mission object stays, so the flag alone must stop the hits. Fifteen are more than the
  // eleven that would lose a running mission.
  h->mission_continue = false;
  Hit(15, 0.1f, false);
  EXPECT_FLOAT_EQ(Fill(kHealth), 1);
  EXPECT_FALSE(log.Contains("mission: failed"));
}

TEST_F(ControlsTest, ResetHealthBarRefillsAndShowsOrHidesIt) {
  StartMission(30);
  // Leaves the bar at 0.6, so the refill can be seen even when the reset hides it.
  Hit(4, 0.1f, false);
  h->ResetHealthBar(false);
  EXPECT_FLOAT_EQ(Fill(kHealth), 1);
  EXPECT_FALSE(Showing("Canvas/GamePlay/HealthBar"));
  h->ResetHealthBar(true);
  EXPECT_TRUE(Showing("Canvas/GamePlay/HealthBar"));
}

// ------------------------------------------------------------------ BikeGUI

TEST_F(ControlsTest, BikeGaugesShowSpeedGearNeedleAndShiftBar) {
  struct Case {
    float speed;
    int gear;
    float rpm;
    const char* speedText;
    const char* gearText;
    engine::ui::Color color;
    float angle;
  };
  const engine::ui::Color white{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  // Speed is cut to whole units, so 15.9 reads 15. The two rows at speed 1 or below show N
  // whatever the gear; otherwise gear 0 shows R and a higher gear its number. The angle is rpm /
  // 20 - 175, held at 90: 1000 rpm gives -125, while 9000 would give 275.
  const Case cases[] = {{0.8f, 2, 0, "0", "N", white, -175},
                        {15, 0, 1000, "15", "R", red, -125},
                        {15.9f, 3, 5300, "15", "3", green, 90},
                        {1, 1, 9000, "1", "N", white, 90},
                        {88.2f, 5, 2000, "88", "5", green, -75}};
  StartRide(kBike);
  GetIn();
  auto& gui = *h->PlayerCar->GetComponent<BikeGUI>();
  // A newly built gauge holds -150, not the -175 of zero rpm, until an update writes the angle.
  EXPECT_FLOAT_EQ(BikeGUI().thisAngle, -150);
  for (const Case& c : cases) {
    Bike().SetSpeed(c.speed);
    Bike().SetGear(c.gear);
    Bike().SetEngineRpm(c.rpm);
    // The gauges pick up the new values during a frame, so reading them before it would show the
    // previous row.
    Frame();
    EXPECT_EQ(gui.speedText->GetText(), c.speedText) << c.speed;
    EXPECT_EQ(gui.GearText->GetText(), c.gearText) << c.speed << " in gear " << c.gear;
    EXPECT_EQ(gui.GearText->color, c.color) << c.gearText;
    EXPECT_EQ(gui.gearst, c.gear);
    EXPECT_FLOAT_EQ(gui.thisAngle, c.angle) << c.rpm << " rpm";
    const engine::Vec3 needle = gui.tachometerNeedle->GetTransform().EulerAngles();
    EXPECT_NEAR(needle.x, 0, 1e-3f);
    EXPECT_NEAR(needle.y, 0, 1e-3f);
    // The needle turns about z by the negated angle. DeltaAngle ignores full turns, so for 90 it
    // accepts both -90 and 270.
    EXPECT_NEAR(engine::DeltaAngle(needle.z, -c.angle), 0, 1e-2f) << c.rpm << " rpm";
  }
  EXPECT_TRUE(Showing("Canvas/GamePlay/BikeControls/BikeGUI/GearText"));
  // Shift power counts to 100 for a full bar, so 40 scales it to 0.4.
  Bike().SetShiftPower(40);
  Frame();
  EXPECT_FLOAT_EQ(gui.barShiftGUI->GetTransform().LocalScale().x, 0.4f);
}

TEST_F(ControlsTest, TheNeedleAngleIsHeldBetweenItsStops) {
  struct Case {
    float rpm;
    float angle;
  };
  // The stops are -180 and 90. By rpm / 20 - 175, -200 rpm would give -185 and is held at -180;
  // 5300 lands exactly on the upper stop, and 5299 just below it shows the slope still applies
  // there.
  const Case cases[] = {{0, -175}, {-200, -180}, {-5000, -180}, {5300, 90}, {5299, 89.95f},
                        {1e9f, 90}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(BikeGUI::NeedleAngle(c.rpm), c.angle) << c.rpm;
}

}  // namespace
}  // namespace game::testing
