// The mission handler in the real game scene: countdown, grading, kills, arrival, readouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission_fixture.h"

namespace missions::testing {
namespace {

using engine::Vec3;

// Runs a mission handler inside the ride scene and checks what the player would see and hear of
// it. Launch builds a mission copy for a kind, makes it the controller's current mission and runs
// one frame; a test then lets seconds pass, reports kills or moves objects, and reads the HUD
// texts, active flags, log and sound history. Tests that loop over cases share one scene, so each
// pass removes its mission at the end. Launch clears the log but not the sounds, so loops that
// count sounds clear those too.
class MissionHandlerTest : public MissionFixture {};

// ------------------------------------------------------------------ start

TEST_F(MissionHandlerTest, AKillMissionStartsWithItsHudCounterAndHealthBar) {
  MissionHandler& m = Launch({.kind = 0, .countDown = 90, .totalEnemy = 8});
  EXPECT_TRUE(Hud().Showing());
  EXPECT_TRUE(h->HealthBar->Showing());
  EXPECT_TRUE(CounterShowing());
  EXPECT_EQ(CounterText(), "0/8");
  // The fixture does not set this reference: the handler finds it as the first child of the
  // mission's first child, so the order of children in a mission matters.
  EXPECT_EQ(m.Startpoint.Get(), &MissionChild(0).Child(0));
  EXPECT_EQ(Instruction(), "Look MiniMap to find locations");
  EXPECT_TRUE(m.StartDistanceCalculation);
}

TEST_F(MissionHandlerTest, CarKindsHideTheCounterAndOnlyTheChasesArmTheVehicle) {
  struct Case {
    int kind;
    bool counter;
    float topSpeed;  // the car controller's own default unless the kind stops it
    bool weapons;
  };
  // Read from a fresh controller, so the expectation follows the default if that changes.
  const float untouched = packages::AiCarController().topSpeed;
  for (const Case& c : std::vector<Case>{{5, false, untouched, false},
                                         {6, false, untouched, false},
                                         {7, true, 0, false},
                                         {8, false, untouched, true},
                                         {9, false, untouched, true}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    MissionHandler& m = Launch({.kind = c.kind});
    EXPECT_EQ(m.AICar.Get(), &MissionChild(0));
    EXPECT_EQ(CounterShowing(), c.counter);
    EXPECT_EQ(AiCar().topSpeed, c.topSpeed);
    EXPECT_EQ(h->missileShotBtnCar->ActiveSelf(), c.weapons);
    EXPECT_EQ(h->missileShotBtnBike->ActiveSelf(), c.weapons);
    EXPECT_EQ(EnterExit().MachineGun->ActiveSelf(), c.weapons);
    // Removed at once, so the next Launch does not stand a second mission beside this one on the
    // same HUD. Kind 9 after kind 8 also needs the weapons armed anew.
    scene->DestroyImmediate(Mission());
  }
}

// ------------------------------------------------------------------ countdown

TEST_F(MissionHandlerTest, TheCountdownReadsMinutesAndSeconds) {
  struct Case {
    int start;
    std::string afterOneTick;
  };
  for (const Case& c : std::vector<Case>{{601, "10:00"}, {76, "1:15"}, {6, "0:05"}, {1, "0:00"}}) {
    Launch({.kind = 0, .countDown = c.start});
    // The first tick comes after 1 s and the second after 2 s, so exactly one has run here: 76
    // becomes 75 and reads 1:15, 6 becomes 5 and reads 0:05.
    Seconds(1.5);
    EXPECT_EQ(CountdownText(), c.afterOneTick) << c.start;
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(MissionHandlerTest, TheCountdownRunsOutAndTheMissionFailsOnce) {
  MissionHandler& m = Launch({.kind = 0, .countDown = 2});
  Seconds(2.5);  // ticks to 1 and 0
  // Reaching 0 is not yet a loss. The tick after it fails the mission, so a countdown of 2 lasts
  // three ticks.
  EXPECT_FALSE(Failed());
  EXPECT_TRUE(Hud().Showing());
  Seconds(1);  // the tick that finds nothing left
  EXPECT_EQ(log.Count("mission: failed"), 1);
  EXPECT_EQ(SoundsHeard("MF_sound"), 1);
  EXPECT_FALSE(Hud().ActiveSelf());
  EXPECT_FALSE(m.IsInvoking("Timer_Start"));
  EXPECT_FALSE(m.StartDistanceCalculation);
  // Long enough for three more ticks, had the repeating call survived the failure.
  Seconds(3);
  EXPECT_EQ(log.Count("mission: failed"), 1);
}

TEST_F(MissionHandlerTest, AMissionWithNoTimeFailsAtTheFirstTick) {
  Launch({.kind = 5, .countDown = 0});
  // Still before the first tick: starting with 0 seconds does not fail by itself.
  Seconds(0.5);
  EXPECT_FALSE(Failed());
  Seconds(1);
  EXPECT_TRUE(Failed());
}

TEST_F(MissionHandlerTest, AnEndedMissionStopsItsCountdownWithoutAResult) {
  MissionHandler& m = Launch({.kind = 0, .countDown = 30});
  Seconds(1.5);
  h->mission_continue = false;  // won or lost elsewhere
  Seconds(1);
  // The tick at 2 s finds the mission over and stops before subtracting, so the 29 left by the
  // first tick stays.
  EXPECT_EQ(m.CountDown, 29);
  EXPECT_FALSE(Hud().ActiveSelf());
  EXPECT_FALSE(m.IsInvoking("Timer_Start"));
  EXPECT_FALSE(Failed());
  EXPECT_FALSE(AnyCompleted());
}

// ------------------------------------------------------------------ kills and grading

TEST_F(MissionHandlerTest, StarsAreGradedBySecondsLeftTwoSecondsAfterTheLastKill) {
  struct Case {
    int secondsLeftAtGrading;
    int stars;
  };
  // The cases sit on both sides of each limit: more than 20 seconds left earns three stars, 16 to
  // 20 two, and 15 or fewer one.
  for (const Case& c : std::vector<Case>{{21, 3}, {20, 2}, {16, 2}, {15, 1}}) {
    SCOPED_TRACE(c.secondsLeftAtGrading);
    // One tick before the kill and two in the 2 s before grading.
    MissionHandler& m = Launch({.kind = 0, .countDown = c.secondsLeftAtGrading + 3,
                                .totalEnemy = 1});
    // For the first case the countdown starts at 24. The tick at 1 s makes it 23, the kill falls
    // at 1.5 s, the ticks at 2 s and 3 s make it 21, and grading at 3.5 s gives three stars.
    Seconds(1.5);
    m.EnemyKilledFunc();
    // The last kill sounds at once; the second MC_sound comes with the grading.
    EXPECT_EQ(SoundsHeard("MC_sound"), 1);
    // This wait and the next bracket the 2 s delay: nothing at 1.9 s, graded by 2.1 s.
    Seconds(1.9);
    EXPECT_FALSE(AnyCompleted());
    Seconds(0.2);
    EXPECT_EQ(m.CountDown, c.secondsLeftAtGrading);
    EXPECT_TRUE(Completed(c.stars));
    EXPECT_EQ(SoundsHeard("MC_sound"), 2);
    scene->DestroyImmediate(Mission());
    audio.ClearHistory();
  }
}

TEST_F(MissionHandlerTest, KillsCountUpAndTheTotalCompletesTheMission) {
  MissionHandler& m = Launch({.kind = 2, .countDown = 100, .totalEnemy = 4});
  for (int kill = 1; kill <= 3; ++kill) {
    m.EnemyKilledFunc();
    EXPECT_EQ(CounterText(), std::to_string(kill) + "/4");
  }
  // The milestone without an AI car: the blocker goes, no word of a car, the count goes on.
  EXPECT_FALSE(MissionChild(2).ActiveSelf());
  EXPECT_EQ(Instruction(), "Look MiniMap to find locations");
  // Longer than the grading delay, so three kills of four have not set off a completion.
  Seconds(3);
  EXPECT_FALSE(AnyCompleted());
  m.EnemyKilledFunc();
  Seconds(2.1);
  EXPECT_TRUE(Completed(3));
}

// Completion needs the count to equal the total at the moment of a kill, with the mission running.
// The second kill has the right count but no running mission; the third has a running mission but
// a count of 3 against 2.
TEST_F(MissionHandlerTest, OnlyTheKillThatMeetsTheTotalWhileRunningCompletes) {
  MissionHandler& m = Launch({.kind = 0, .countDown = 100, .totalEnemy = 2});
  m.EnemyKilledFunc();
  h->mission_continue = false;  // lost meanwhile
  m.EnemyKilledFunc();
  h->mission_continue = true;
  m.EnemyKilledFunc();  // past the total
  Seconds(3);
  // Kills are counted whether or not the mission runs, and the text is not capped at the total.
  EXPECT_EQ(CounterText(), "3/2");
  EXPECT_FALSE(AnyCompleted());
  EXPECT_EQ(SoundsHeard("MC_sound"), 0);
}

TEST_F(MissionHandlerTest, EscortKillsClearTheRouteButNeverWinIt) {
  MissionHandler& m = Launch({.kind = 7, .countDown = 200, .totalEnemy = 8});
  ASSERT_EQ(AiCar().topSpeed, 0);
  struct Step {
    int kill;
    bool blockerA, blockerB;
    float topSpeed;
    std::string instruction;
  };
  const std::string start = "Look MiniMap to find locations";
  const std::string clear = "Good job! Path is clear. Now go back to car.";
  const std::string hurry = "Hurry up. Go back to car.";
  // The third kill clears the first blocker and sets the car going, the sixth clears the second.
  // The last row meets the total of 8, which would win a kill mission.
  for (const Step& s : std::vector<Step>{{1, true, true, 0, start},
                                         {2, true, true, 0, start},
                                         {3, false, true, 80, clear},
                                         {4, false, true, 80, clear},
                                         {6, false, false, 80, hurry},
                                         {8, false, false, 80, hurry}}) {
    // The counter carries over from row to row, so only the missing kills are made: two to get
    // from 4 to 6.
    while (m.enemyKilledCounter < s.kill) {
      // Without this stop the 80 expected after the sixth kill could be left over from the third;
      // now it must come from the sixth.
      if (m.enemyKilledCounter == 5) AiCar().topSpeed = 0;  // waiting in a brake zone
      m.EnemyKilledFunc();
    }
    SCOPED_TRACE(s.kill);
    EXPECT_EQ(CounterText(), std::to_string(s.kill) + "/8");
    EXPECT_EQ(MissionChild(2).ActiveSelf(), s.blockerA);
    EXPECT_EQ(MissionChild(3).ActiveSelf(), s.blockerB);
    EXPECT_EQ(AiCar().topSpeed, s.topSpeed);
    EXPECT_EQ(Instruction(), s.instruction);
  }
  Seconds(3);
  EXPECT_FALSE(AnyCompleted());
}

TEST_F(MissionHandlerTest, TheLastBirdCompletesAndStopsTheFlock) {
  MissionHandler& m = Launch({.kind = 10, .countDown = 100, .totalEnemy = 2});
  EXPECT_EQ(CounterText(), "0/2");
  // The flock normally starts on arrival. Nobody arrives here, so the schedule is set by hand to
  // give the last kill something to cancel.
  m.InvokeRepeating("CreateBird", 1, 5);
  m.BirdKilledFunc();
  EXPECT_TRUE(m.IsInvoking("CreateBird"));
  h->mission_continue = false;  // birds do not ask
  m.BirdKilledFunc();
  EXPECT_EQ(CounterText(), "2/2");
  EXPECT_FALSE(m.IsInvoking("CreateBird"));
  // Forgets the sounds made so far, so the MC_sound counted below belongs to the delayed success
  // step.
  audio.ClearHistory();
  Seconds(2.1);
  // The success step still runs; the controller, with no mission running, pays nothing.
  EXPECT_EQ(SoundsHeard("MC_sound"), 1);
  EXPECT_FALSE(AnyCompleted());
}

// ------------------------------------------------------------------ health bar

TEST_F(MissionHandlerTest, TheHealthBarGradesATargetByTheHandlersCountdown) {
  struct Case {
    int secondsLeft;
    int stars;
  };
  for (const Case& c : std::vector<Case>{{21, 3}, {20, 2}, {16, 2}, {15, 1}}) {
    MissionHandler& m = Launch({.kind = 8, .countDown = 100});
    // Set directly, with no frame run before the decision, so no tick can shift the value away
    // from the limit being tested.
    m.CountDown = c.secondsLeft;
    // Damage of 1 is the whole bar. Emptying it does not decide the mission; the next hit, on an
    // empty bar, does.
    h->HealthDamageFnc(1, true);  // empties the bar
    h->HealthDamageFnc(1, true);  // decides
    EXPECT_TRUE(Completed(c.stars)) << c.secondsLeft;
    EXPECT_FALSE(log.Contains("canvas_handler: the current mission has no countdown"));
    scene->DestroyImmediate(Mission());
  }
}

// ------------------------------------------------------------------ readouts

TEST_F(MissionHandlerTest, TheDistanceToTheStartPointIsShownUntilTheExitPrompt) {
  struct Case {
    float metres;
    std::string text;
    bool prompt;
  };
  // Metres are rounded and padded to two digits: 123.6 reads 124 and 7.4 reads 07. At 10 m there
  // is no prompt yet, at 7.4 m there is.
  for (const Case& c : std::vector<Case>{{123.6f, "124", false},
                                         {10, "10", false},
                                         {7.4f, "07", true}}) {
    SCOPED_TRACE(c.metres);
    MissionHandler& m = Launch({.kind = 1});
    const Vec3 start = m.Startpoint->GetTransform().Position();
    // A still marker stands in for the player, so the distance is exactly the case's.
    m.Player = &Marker(start + Vec3(c.metres, 0, 0));
    Frame();
    EXPECT_EQ(DistanceText(), c.text);
    EXPECT_EQ(Instruction() == "Please exit the vehicle", c.prompt);
    EXPECT_EQ(m.StartDistanceCalculation, !c.prompt);
    if (c.prompt) {  // the readout keeps its last value
      m.Player->GetTransform().SetPosition(start + Vec3(50, 0, 0));
      Frame();
      EXPECT_EQ(DistanceText(), "07");
    }
    scene->DestroyImmediate(Mission());
  }
}

TEST_F(MissionHandlerTest, ArrivingByCarHandsTheReadoutToTheAiCarAndStartsIt) {
  MissionHandler& m = Launch({.kind = 5, .countDown = 100});
  Frame();
  EXPECT_EQ(DistanceText(), "200");
  GetIn();
  // Getting into a car does not hand the readout over; reaching the place does.
  EXPECT_TRUE(m.StartDistanceCalculation);
  DriveTo(Place());
  EXPECT_FALSE(m.StartDistanceCalculation);
  EXPECT_TRUE(m.StartDistanceCalculationFromAiCar);
  EXPECT_EQ(AiCar().topSpeed, 80);
  // With its box off, the place can no longer report a second arrival.
  EXPECT_FALSE(Mission().GetComponent<engine::BoxCollider>()->Enabled());
  MissionChild(0).GetTransform().SetPosition(Place() + Vec3(0, 0, 30));
  Frame();
  EXPECT_EQ(DistanceText(), "30");
}

TEST_F(MissionHandlerTest, OnlyThePlayerArrives) {
  struct Case {
    std::string tag;
    bool arrives;
  };
  for (const Case& c : std::vector<Case>{{"Untagged", false},
                                         {"Enemy", false},
                                         {"PlayerCollider", true},
                                         {"Player", true}}) {
    SCOPED_TRACE(c.tag);
    MissionHandler& m = Launch({.kind = 6});
    engine::GameObject& visitor = scene->CreateObject("Visitor");
    visitor.SetTag(c.tag);
    // The visitor is not moved to the place; the tag alone decides whether the entry counts.
    m.OnTriggerEnter(visitor.AddComponent<engine::SphereCollider>());
    Frame();
    EXPECT_EQ(m.StartDistanceCalculation, !c.arrives);
    EXPECT_EQ(m.StartDistanceCalculationFromAiCar, c.arrives);
    scene->DestroyImmediate(Mission());
    scene->DestroyImmediate(visitor);
  }
}

TEST_F(MissionHandlerTest, AnEscortFailsOnlyBeyondAHundredMetresFromTheCar) {
  for (int kind : {6, 7}) {
    SCOPED_TRACE(kind);
    MissionHandler& m = Launch({.kind = kind, .countDown = 100});
    // The scene outlives the loop pass, so on the second kind the player may already be sitting in
    // the car.
    if (!EnterExit().isPlayerIn) GetIn();
    DriveTo(Place());
    ASSERT_TRUE(m.StartDistanceCalculationFromAiCar);
    // Exactly 100 m is still allowed; the move to 100.5 m below is what loses the escort.
    m.Player = &Marker(MissionChild(0).GetTransform().Position() + Vec3(0, 0, 100));
    Frame();
    EXPECT_FALSE(Failed());
    m.Player->GetTransform().SetPosition(MissionChild(0).GetTransform().Position() +
                                         Vec3(0, 0, 100.5f));
    Frame();
    EXPECT_TRUE(Failed());
    EXPECT_EQ(SoundsHeard("MF_sound"), 1);
    scene->DestroyImmediate(Mission());
    audio.ClearHistory();
  }
}

TEST_F(MissionHandlerTest, EveryEntryIntoTheBirdPlaceAddsAFlock) {
  engine::Template bird{"Bird", [](engine::GameObject&) {}};
  auto birds = [&] { return scene->FindAllByName("Bird").size(); };
  MissionHandler& m = Launch({.kind = 10, .countDown = 100, .totalEnemy = 50});
  h->BirdTemplate = &bird;
  GetIn();
  // Kept so the car can leave for a spot outside the box, from which DriveTo reports no entry.
  const Vec3 away = PositionOf(h->PlayerCar);
  DriveTo(Place());
  EXPECT_FALSE(m.StartDistanceCalculation);
  EXPECT_EQ(Instruction(), "Please exit the vehicle");
  Seconds(6.5);  // birds after 1 s and 6 s
  EXPECT_EQ(birds(), 2u);
  DriveTo(away);
  DriveTo(Place());
  // The second entry does not replace the first schedule. Counted from the first arrival, the old
  // one gives a bird at 11 s and the new one, begun at about 6.6 s, gives its first at about 7.6
  // s, making four.
  Seconds(5);  // one bird from each schedule
  EXPECT_EQ(birds(), 4u);
}

// ------------------------------------------------------------------ teardown

TEST_F(MissionHandlerTest, RemovingTheMissionGivesTheHudBack) {
  Launch({.kind = 8, .countDown = 100});
  ASSERT_TRUE(h->missileShotBtnCar->ActiveSelf());
  scene->Destroy(Mission());
  Frame();
  EXPECT_FALSE(Hud().ActiveSelf());
  EXPECT_FALSE(h->HealthBar->ActiveSelf());
  // The bar is refilled as well as hidden, so a later mission does not begin with a drained one.
  EXPECT_EQ(h->HealthFillImg->Fill(), 1);
  EXPECT_FALSE(h->missileShotBtnCar->ActiveSelf());
  EXPECT_FALSE(h->missileShotBtnBike->ActiveSelf());
  EXPECT_FALSE(EnterExit().MachineGun->ActiveSelf());
  // Removal counts as neither a loss nor a win, even after time for several ticks.
  Seconds(3);
  EXPECT_FALSE(Failed());
  EXPECT_FALSE(AnyCompleted());
}

}  // namespace
}  // namespace missions::testing
