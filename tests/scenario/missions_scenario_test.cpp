// The missions played to their end through the automation channel, as a player would play them
// in the headless game: every kind won and lost, the offer's timings, a fall into the sea and a
// trip home in the middle of a mission. The player is put where it needs to be with `place`
// (the drive there is not what these tests are about); every shot is a tap of the real button.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/canvas_handler.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

using engine::Vec3;

constexpr const char* kOffer = "Canvas/mission_Assign_panel";
constexpr const char* kGo = "Canvas/mission_Assign_panel/Card/GO";
constexpr const char* kComplete = "Canvas/M_complete_Panel";
constexpr const char* kFailed = "Canvas/M_failed_Panel";
constexpr const char* kWonCash = "Canvas/M_complete_Panel/cash_on_MC";
constexpr const char* kGamePlay = "Canvas/GamePlay";
constexpr const char* kFire = "Canvas/GamePlay/FpsControlls/ShootBullet";
constexpr const char* kMissile = "Canvas/GamePlay/CarControlls/ShotMissile";
constexpr const char* kCountdown = "Canvas/GamePlay/Timer_Distance_text_obj/CountDownText";
constexpr const char* kKills = "Canvas/GamePlay/Timer_Distance_text_obj/EnemyCounterText";
constexpr const char* kDistance = "Canvas/GamePlay/Timer_Distance_text_obj/DistanceInMissionText";
constexpr const char* kHealth = "Canvas/GamePlay/HealthBar/HealthFillImg";
constexpr const char* kInstruction = "Canvas/InstructionTextObj/Text";
constexpr const char* kBlackScreen = "Canvas/blackScreen";
constexpr const char* kFuel = "Canvas/GamePlay/Stats/fill_Image";
constexpr const char* kCharacter = "PlayerCharacter";
constexpr const char* kCharacterCamera = "PlayerCharacter/FirstPersonCamera";
// The sea stretch off the coast, high enough for the car to fall in.
const Vec3 kOverTheSea(1090, 285, 1185);

constexpr const char* kTrafficKinds[] = {"Sedan Blue", "Sedan Silver",     "Hatchback Green",
                                         "Taxi",       "Van White",        "Box Truck Orange",
                                         "Bus Red"};

std::string MissionPath(int mission) { return "Mission " + std::to_string(mission); }
std::string AiCarPath(int mission) { return MissionPath(mission) + "/AICar"; }

// Along the ground, for a yaw in degrees (0 faces +z, 90 faces +x).
Vec3 Forward(float yawDegrees) {
  const float yaw = glm::radians(yawDegrees);
  return Vec3(std::sin(yaw), 0, std::cos(yaw));
}

enum class Outcome { Running, Won, Lost };

class MissionsScenario : public Scenario {
 protected:

  // ------------------------------------------------------------------ getting there

  // The garage, the first car, the loading screen: the player stands beside the car.
  void StartRide() {
    Frames(1);
    Tap("Canvas/MainMenuPanel/GoToGarage");
    Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
    Step(3);
    ASSERT_TRUE(ScreenShowing(kGamePlay));
  }
  void GetIntoTheCar() {
    Call("EnterExitPlayer");
    Step(1.1);
    ASSERT_TRUE(Showing("Canvas/GamePlay/CarControlls"));
  }
  // The offer of `mission` as the ride would show it, taken with its GO button; the copy of the
  // template starts in the next frame.
  void Accept(int mission) {
    Call("Mission_Assign_panel", {mission});
    Tap(kGo);
    Frames(1);
    ASSERT_TRUE(Get(MissionPath(mission)).value("exists", false));
  }
  std::string Car() {
    const json paths = Send({{"cmd", "find"}, {"tag", "Player"}})["paths"];
    EXPECT_EQ(paths.size(), 1u);
    return paths.empty() ? "" : paths[0].get<std::string>();
  }

  // In the car with mission `mission` taken. Answers the player's car.
  std::string TakeInTheCar(int mission) {
    StartRide();
    GetIntoTheCar();
    const std::string car = Car();
    Accept(mission);
    return car;
  }
  // The waiting AI car reached from behind, into the mission place: it sets off.
  void ArriveBehindTheCar(const std::string& car, int mission) {
    EXPECT_LT(CarSpeed(mission), 0.5f) << "it waits for the player";
    PutBehindTheCar(car, mission, 9);
    Step(1);
    EXPECT_GT(CarSpeed(mission), 1) << "the player's arrival sets it off";
  }

  // ------------------------------------------------------------------ the world

  Vec3 ObjectPosition(const std::string& path) {
    const json at = Get(path)["position"];
    return Vec3(at[0].get<float>(), at[1].get<float>(), at[2].get<float>());
  }
  float Yaw(const std::string& path) { return Get(path)["rotation"][1].get<float>(); }
  void Place(const std::string& path, Vec3 at, float yaw, float pitch = 0) {
    Send({{"cmd", "place"},
          {"path", path},
          {"position", {at.x, at.y, at.z}},
          {"rotation", {std::fmod(pitch + 360, 360.0f), std::fmod(yaw + 360, 360.0f), 0}}});
  }
  // Puts `who` `metres` behind the mission's AI car (negative: ahead of it), facing its way.
  void PutBehindTheCar(const std::string& who, int mission, float metres) {
    const std::string car = AiCarPath(mission);
    const float yaw = Yaw(car);
    Place(who, ObjectPosition(car) - Forward(yaw) * metres + Vec3(0, 0.3f, 0), yaw);
  }
  // Keeps `who` `metres` behind the AI car, a placement every `chunk` seconds, until the
  // mission ends or `seconds` have passed.
  Outcome FollowCar(const std::string& who, int mission, float metres, double seconds,
                    double chunk = 1) {
    for (double t = 0; t < seconds; t += chunk) {
      if (Result() != Outcome::Running) break;
      PutBehindTheCar(who, mission, metres);
      Step(chunk);
    }
    return Result();
  }
  float CarSpeed(int mission) {
    return Send({{"cmd", "call"},
                 {"component", "CarAIControl"},
                 {"path", AiCarPath(mission)},
                 {"op", "CurrentSpeed"}})["result"]
        .get<float>();
  }
  bool IsDead(const std::string& soldier) {
    return Send({{"cmd", "call"},
                 {"component", "EnemyBehaviour"},
                 {"path", soldier},
                 {"op", "IsDead"}})["result"]
        .get<bool>();
  }
  json Find(const std::string& name) { return Send({{"cmd", "find"}, {"name", name}})["paths"]; }
  json Soldiers() { return Send({{"cmd", "find"}, {"tag", "Enemy"}})["paths"]; }
  int Traffic() {
    int cars = 0;
    for (const char* kind : kTrafficKinds) cars += int(Find(std::string("Traffic ") + kind).size());
    return cars;
  }
  double Now() { return State()["time"].get<double>(); }

  // ------------------------------------------------------------------ fighting

  // Stands 8 m in front of the soldier, facing it, and fires until it falls: three hits kill.
  // Answers the taps it took, or 0 when it still stands after eight.
  int ShootDown(const std::string& soldier) {
    for (int taps = 1; taps <= 8; ++taps) {
      const float yaw = Yaw(soldier);
      Place(kCharacter, ObjectPosition(soldier) + Forward(yaw) * 8.0f + Vec3(0, 0.1f, 0),
            yaw + 180);
      Frames(3);
      Tap(kFire);
      Step(0.45);  // the pistol's clip plays out before the next shot
      if (IsDead(soldier)) return taps;
    }
    return 0;
  }
  // Turns the character's camera to look at `target` from where it is.
  void AimCameraAt(Vec3 target) {
    const Vec3 eye = ObjectPosition(kCharacterCamera);
    const Vec3 d = target - eye;
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = -glm::degrees(std::atan2(d.y, std::hypot(d.x, d.z)));
    Place(kCharacterCamera, eye, yaw, pitch);
  }

  // ------------------------------------------------------------------ the result

  Outcome Result() {
    const json showing = State()["showing"];
    for (const json& screen : showing) {
      if (screen == kComplete) return Outcome::Won;
      if (screen == kFailed) return Outcome::Lost;
    }
    return Outcome::Running;
  }
  Outcome StepUntilTheEnd(double seconds, double chunk = 0.5) {
    for (double t = 0; t < seconds && Result() == Outcome::Running; t += chunk) Step(chunk);
    return Result();
  }
  int Cash() {
    const json answer = Send({{"cmd", "setting"}, {"key", "Doller"}, {"type", "int"}});
    return answer["exists"].get<bool>() ? answer["value"].get<int>() : 1;
  }
  int Kills() {
    const std::string text = Text(kKills);
    return std::stoi(text.substr(0, text.find('/')));
  }
  // The countdown label in whole seconds ("1:15" is 75).
  int SecondsLeft() {
    const std::string text = Text(kCountdown);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return -1;
    return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
  }
  // The row of stars the complete screen shows: 1 to 3, or 0 when not exactly one row shows.
  int StarsShown() {
    int shown = 0, rows = 0;
    for (int n = 1; n <= 3; ++n) {
      if (Showing("Canvas/M_complete_Panel/Stars " + std::to_string(n))) {
        shown = n;
        ++rows;
      }
    }
    return rows == 1 ? shown : 0;
  }
  // The complete screen over a hidden HUD, one row of `stars`, and its reward paid once.
  void ExpectWon(int stars, int cashBefore = 1) {
    EXPECT_TRUE(ScreenShowing(kComplete));
    EXPECT_FALSE(ScreenShowing(kFailed));
    EXPECT_FALSE(ScreenShowing(kGamePlay));
    EXPECT_EQ(StarsShown(), stars);
    EXPECT_EQ(Text(kWonCash), "You won " + std::to_string(stars + 30) + " $");
    EXPECT_EQ(Cash(), cashBefore + stars + 30);
  }
  void ExpectLost(int cashBefore = 1) {
    EXPECT_TRUE(ScreenShowing(kFailed));
    EXPECT_FALSE(ScreenShowing(kComplete));
    EXPECT_FALSE(ScreenShowing(kGamePlay));
    EXPECT_EQ(Cash(), cashBefore) << "a lost mission pays nothing";
  }
  // Continue from either result screen: the HUD and the traffic back, the copy gone.
  void ContinueAfter(int mission) {
    Tap(std::string(ScreenShowing(kComplete) ? kComplete : kFailed) + "/Continue");
    Frames(1);
    EXPECT_FALSE(ScreenShowing(kComplete));
    EXPECT_FALSE(ScreenShowing(kFailed));
    EXPECT_TRUE(ScreenShowing(kGamePlay));
    EXPECT_FALSE(Get(MissionPath(mission)).value("exists", true)) << "the copy is removed";
    EXPECT_GT(Traffic(), 0) << "the traffic comes back";
  }
};

// ------------------------------------------------------------------ on foot

TEST_F(MissionsScenario, OnFootEverySoldierShotDownWinsTheMissionAndContinueRestoresTheRide) {
  StartRide();
  ASSERT_GT(Traffic(), 0);
  Accept(0);
  Place(kCharacter, ObjectPosition(MissionPath(0) + "/StartpointHolder/Startpoint"), 0);
  Step(0.5);
  EXPECT_EQ(Traffic(), 0) << "a mission is played without traffic";
  EXPECT_EQ(Text(kInstruction), "Please exit the vehicle");

  const json soldiers = Soldiers();
  ASSERT_EQ(soldiers.size(), 6u);
  EXPECT_EQ(Text(kKills), "0/6");
  for (const json& soldier : soldiers) {
    const int taps = ShootDown(soldier);
    EXPECT_GE(taps, 3) << soldier << ": two hits leave a soldier standing";
    EXPECT_GT(taps, 0) << soldier << " still stands";
  }
  EXPECT_EQ(Text(kKills), "6/6");
  const float health = Get(kHealth).value("fill", 0.0f);
  EXPECT_LT(health, 1) << "they fired back once the player came near";
  EXPECT_GT(health, 0.5f);
  EXPECT_EQ(Result(), Outcome::Running) << "the win is reported 2 s after the last kill";
  Step(1.2);
  EXPECT_EQ(Result(), Outcome::Running);
  ASSERT_EQ(StepUntilTheEnd(1.5, 0.25), Outcome::Won);
  ExpectWon(3);  // minutes to spare
  ContinueAfter(0);
}

// The stars of a won fight follow the seconds left when the win is reported, 2 s after the last
// kill: the last soldier is shot once the clock has run down to the case's mark.
struct StarsCase {
  int secondsLeftAtLastShot;
  int stars;
};

class FightStarsScenario : public MissionsScenario,
                           public ::testing::WithParamInterface<StarsCase> {};

TEST_P(FightStarsScenario, TheLastKillLateOnTheClockWinsFewerStars) {
  StartRide();
  Accept(0);
  Place(kCharacter, ObjectPosition(MissionPath(0) + "/StartpointHolder/Startpoint"), 0);
  Step(0.5);
  const json soldiers = Soldiers();
  ASSERT_EQ(soldiers.size(), 6u);
  for (std::size_t k = 0; k + 1 < soldiers.size(); ++k) ASSERT_GT(ShootDown(soldiers[k]), 0);
  // Out of the last one's range (its shots reach 100 m) while the clock runs down.
  const std::string last = soldiers.back();
  Place(kCharacter, ObjectPosition(last) - Vec3(0, 0, 150), 0);
  for (int t = 0; t < 600 && SecondsLeft() > GetParam().secondsLeftAtLastShot; ++t) Step(0.5);
  ASSERT_EQ(Result(), Outcome::Running);
  ASSERT_GT(ShootDown(last), 0);
  ASSERT_EQ(StepUntilTheEnd(3, 0.25), Outcome::Won);
  ExpectWon(GetParam().stars);
}

// Shot with 21 s left, the win comes with about 18 (two stars); with 12, about 9 (one).
INSTANTIATE_TEST_SUITE_P(Clock, FightStarsScenario,
                         ::testing::Values(StarsCase{21, 2}, StarsCase{12, 1}),
                         [](const ::testing::TestParamInfo<StarsCase>& info) {
                           return std::to_string(info.param.stars) + "Stars";
                         });

// ------------------------------------------------------------------ lost by the countdown

// The mission accepted and then left alone: the countdown runs out and the failed screen comes
// on its last tick, whatever the kind.
class CountdownScenario : public MissionsScenario, public ::testing::WithParamInterface<int> {};

TEST_P(CountdownScenario, LeftAloneTheMissionFailsWhenItsCountdownRunsOut) {
  const int mission = GetParam();
  StartRide();
  GetIntoTheCar();
  Accept(mission);
  Step(1.5);
  const int left = SecondsLeft();
  ASSERT_GT(left, 20) << "a countdown a player can beat";
  Step(left - 1);
  EXPECT_EQ(Result(), Outcome::Running);
  EXPECT_EQ(Text(kCountdown), "0:01");
  ASSERT_EQ(StepUntilTheEnd(3), Outcome::Lost);
  EXPECT_EQ(Text(kCountdown), "0:00");
  ExpectLost();
  ContinueAfter(mission);
}

// On foot, the birds, the ram, the escort through enemies (its car waits for the player at the
// start, so only the clock can end it) and the chase.
INSTANTIATE_TEST_SUITE_P(Kinds, CountdownScenario, ::testing::Values(1, 4, 5, 7, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Mission" + std::to_string(info.param);
                         });

// ------------------------------------------------------------------ birds

TEST_F(MissionsScenario, BirdsEachOfTheSixShotOnceInTheAirWinsTheMission) {
  StartRide();
  Accept(4);
  Place(kCharacter, ObjectPosition(MissionPath(4)), 0);
  Frames(1);
  const double arrived = Now();
  Step(0.5);
  EXPECT_EQ(Text(kInstruction), "Please exit the vehicle");
  EXPECT_TRUE(Find("Bird").empty()) << "the first bird comes 1 s after the arrival";
  EXPECT_EQ(Text(kKills), "0/6");

  // A bird every 5 s, the first 1 s after the arrival: in the window of bird k the newest bird
  // is that one. Each is shot once, while it flies within the pistol's 100 m.
  for (int k = 0; k < 6; ++k) {
    const double released = arrived + 1 + 5 * k;
    Step(released + 0.5 - Now());
    bool hit = false;
    while (!hit && Now() < released + 4.75) {
      const json birds = Find("Bird");
      ASSERT_FALSE(birds.empty());
      const Vec3 at = ObjectPosition(birds.back());
      if (glm::distance(at, ObjectPosition(kCharacterCamera)) < 90) {
        // Aimed and fired in the same frame: a tap acts at once.
        AimCameraAt(at);
        Tap(kFire);
        hit = Kills() == k + 1;
      }
      Step(0.25);
    }
    ASSERT_TRUE(hit) << "bird " << k;
  }
  EXPECT_EQ(Text(kKills), "6/6");
  ASSERT_EQ(StepUntilTheEnd(3, 0.25), Outcome::Won);
  ExpectWon(3);
  ContinueAfter(4);
}

// ------------------------------------------------------------------ ram

TEST_F(MissionsScenario, RamTheCarsRepeatedBlowsEmptyItsHealthAndWin) {
  const std::string car = TakeInTheCar(5);
  ArriveBehindTheCar(car, 5);
  Step(1);
  // In its way time after time: each blow takes a tenth off its health bar.
  float lowest = 1;
  for (int blows = 0; blows < 40 && Result() == Outcome::Running; ++blows) {
    PutBehindTheCar(car, 5, -9);
    Step(1.5);
    lowest = std::min(lowest, Get(kHealth).value("fill", 1.0f));
  }
  ASSERT_EQ(Result(), Outcome::Won);
  EXPECT_EQ(lowest, 0) << "won once the bar was empty";
  ExpectWon(3);
  ContinueAfter(5);
}

// ------------------------------------------------------------------ escort

TEST_F(MissionsScenario, EscortTheCarReachingItsDropPointWinsThreeStarsWhateverTheTimeLeft) {
  const std::string car = TakeInTheCar(6);
  // Dawdling first: the drive takes a little over a minute, so it ends with the clock nearly
  // out, where a graded win would get one star.
  for (int t = 0; t < 600 && (SecondsLeft() < 0 || SecondsLeft() > 90); ++t) Step(1);
  ASSERT_EQ(Result(), Outcome::Running);
  ArriveBehindTheCar(car, 6);
  ASSERT_EQ(FollowCar(car, 6, 25, 90), Outcome::Won);
  EXPECT_LT(SecondsLeft(), 16);
  ExpectWon(3);
  ContinueAfter(6);
}

TEST_F(MissionsScenario, EscortFallingMoreThanAHundredMetresBehindFailsIt) {
  ArriveBehindTheCar(TakeInTheCar(6), 6);
  // The player stops there; the car drives on alone.
  float lastReadout = 0;
  for (int t = 0; t < 60 && Result() == Outcome::Running; ++t) {
    lastReadout = std::stof(Text(kDistance));
    EXPECT_LE(lastReadout, 101) << "not lost while within 100 m";
    Step(0.25);
  }
  ASSERT_EQ(Result(), Outcome::Lost);
  EXPECT_GT(std::stof(Text(kDistance)), 100);
  EXPECT_GT(lastReadout, 80) << "lost on the way past 100 m, not before";
  EXPECT_GT(SecondsLeft(), 20) << "the clock had time left";
  ExpectLost();
  ContinueAfter(6);
}

// ------------------------------------------------------------------ escort through enemies

// On foot beside the car: it drives to the first road block and waits in its stop zone, the
// three gunmen there are shot, it drives on to the second, three more, then to its finish.
TEST_F(MissionsScenario, EscortThroughEnemiesClearingBothRoadBlocksBringsTheCarHome) {
  StartRide();
  Accept(7);
  const json soldiers = Soldiers();
  ASSERT_EQ(soldiers.size(), 6u);
  EXPECT_EQ(Text(kKills), "0/6");
  PutBehindTheCar(kCharacter, 7, 8);
  Step(1);
  EXPECT_GT(CarSpeed(7), 1) << "the player's arrival sets it off";

  for (int block = 0; block < 2; ++block) {
    // Follow it until it waits in the stop zone before the block.
    bool waiting = false;
    for (int t = 0; t < 60 && !waiting; ++t) {
      PutBehindTheCar(kCharacter, 7, 20);
      Step(1);
      waiting = CarSpeed(7) < 0.5f;
    }
    ASSERT_TRUE(waiting) << "block " << block;
    ASSERT_EQ(Result(), Outcome::Running);
    const Vec3 car = ObjectPosition(AiCarPath(7));
    for (int k = 3 * block; k < 3 * block + 3; ++k) {
      const std::string soldier = soldiers[std::size_t(k)];
      EXPECT_LT(glm::distance(ObjectPosition(soldier), car), 90) << "its gunmen are in reach";
      EXPECT_GT(ShootDown(soldier), 0) << soldier;
      if (k % 3 != 2) {
        EXPECT_LT(CarSpeed(7), 0.5f) << "it waits until the block is cleared";
      }
    }
    EXPECT_EQ(Kills(), 3 * block + 3);
    EXPECT_EQ(Text(kInstruction), block == 0 ? "Good job! Path is clear. Now go back to car."
                                             : "Hurry up. Go back to car.");
    EXPECT_FALSE(Showing(MissionPath(7) + (block == 0 ? "/RoadBlockA" : "/RoadBlockB")));
    EXPECT_EQ(Result(), Outcome::Running) << "kills alone never win this kind";
  }
  ASSERT_EQ(FollowCar(kCharacter, 7, 20, 90), Outcome::Won);
  ExpectWon(3);
  ContinueAfter(7);
}

TEST_F(MissionsScenario, EscortThroughEnemiesWalkingAwayFromTheWaitingCarFailsIt) {
  StartRide();
  Accept(7);
  PutBehindTheCar(kCharacter, 7, 8);
  Step(1);
  for (int t = 0; t < 60 && CarSpeed(7) > 0.5f; ++t) {
    PutBehindTheCar(kCharacter, 7, 20);
    Step(1);
  }
  ASSERT_LT(CarSpeed(7), 0.5f) << "waiting before the first block";
  PutBehindTheCar(kCharacter, 7, 95);
  Step(0.5);
  EXPECT_EQ(Result(), Outcome::Running) << "95 m is still with the car";
  PutBehindTheCar(kCharacter, 7, 110);
  Frames(2);
  ASSERT_EQ(Result(), Outcome::Lost);
  ExpectLost();
  ContinueAfter(7);
}

// ------------------------------------------------------------------ chase

// Missiles from close behind: each pair that hits takes a tenth off the car's health bar; once
// the bar is empty the next hit wins.
TEST_F(MissionsScenario, ChaseMissilesEmptyTheFleeingCarsHealthAndTheNextHitWins) {
  StartRide();
  GetIntoTheCar();
  const std::string car = Car();
  Accept(9);
  EXPECT_TRUE(Showing(kMissile));
  EXPECT_TRUE(Showing(Car() + "/MachineGun"));
  Step(0.5);
  EXPECT_GT(CarSpeed(9), 1) << "it flees before the player is there";
  float health = 1, lastWhileRunning = 1;
  for (int shots = 0; shots < 200 && Result() == Outcome::Running; ++shots) {
    lastWhileRunning = health;
    PutBehindTheCar(car, 9, 18);
    Frames(1);
    Tap(kMissile);
    Step(0.3);
    const float now = Get(kHealth).value("fill", 1.0f);
    EXPECT_LE(now, health) << "the bar only goes down";
    health = now;
  }
  ASSERT_EQ(Result(), Outcome::Won);
  EXPECT_EQ(health, 0) << "won with the bar empty";
  // The pair that empties the bar can win in the same frame: its second missile is that hit.
  EXPECT_LE(lastWhileRunning, 0.1f + 1e-4f) << "not won while the car had health left";
  ExpectWon(3);
  EXPECT_FALSE(Showing(kMissile)) << "the weapons go with the mission";
  ContinueAfter(9);
}

// ------------------------------------------------------------------ offers, the sea and home

TEST_F(MissionsScenario, AnOfferLeftAloneClosesAfterSevenSecondsAndTheNextComesThirtyLater) {
  Frames(1);
  Tap("Canvas/MainMenuPanel/GoToGarage");
  Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
  // Each change of the offer's showing, timed in tenths of a second from the ride's start.
  double rideStarted = -1;
  std::vector<double> changes;
  bool offerShowing = false;
  for (int tenth = 0; tenth < 700 && changes.size() < 3; ++tenth) {
    Step(0.1);
    const json state = State();
    const json& showing = state["showing"];
    const auto shown = [&showing](const char* screen) {
      return std::find(showing.begin(), showing.end(), screen) != showing.end();
    };
    if (rideStarted < 0 && !shown("Canvas/LoadingPanel")) rideStarted = state["time"].get<double>();
    const bool offer = shown(kOffer);
    if (offer != offerShowing) changes.push_back(state["time"].get<double>());
    offerShowing = offer;
  }
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[0] - rideStarted, 20, 0.15) << "the first offer, 20 s into the ride";
  EXPECT_NEAR(changes[1] - changes[0], 7, 0.15) << "open for 7 s";
  EXPECT_NEAR(changes[2] - changes[1], 30, 0.15) << "the next one 30 s after it closed";
  EXPECT_FALSE(Controller().mission_continue) << "an unanswered offer starts nothing";
}

TEST_F(MissionsScenario, FallingIntoTheSeaDuringAMissionFailsItASecondAfterTheBlackScreen) {
  StartRide();
  GetIntoTheCar();
  Accept(5);
  Step(0.5);
  Send({{"cmd", "sounds"}});
  Place(Car(), kOverTheSea, 0);
  bool black = false;
  for (int t = 0; t < 100 && !black; ++t) {
    Step(0.05);
    black = ScreenShowing(kBlackScreen);
  }
  ASSERT_TRUE(black) << "the car fell into the sea";
  for (int t = 0; t < 100 && ScreenShowing(kBlackScreen); ++t) Step(0.05);
  ASSERT_FALSE(ScreenShowing(kBlackScreen));
  EXPECT_EQ(Result(), Outcome::Running) << "the failure comes a second later";
  int failureSounds = 0;
  const json sounds = Send({{"cmd", "sounds"}})["sounds"];
  for (const json& s : sounds) failureSounds += s["clip"] == "MF_sound";
  EXPECT_EQ(failureSounds, 1) << sounds.dump();
  Step(0.8);
  EXPECT_EQ(Result(), Outcome::Running);
  ASSERT_EQ(StepUntilTheEnd(0.5, 0.1), Outcome::Lost);
  ExpectLost();
}

TEST_F(MissionsScenario, HomeDuringAMissionRemovesItAndTheNextRideBurnsFuelAgain) {
  StartRide();
  GetIntoTheCar();
  Accept(5);
  Step(2);
  Call("Home");
  Frames(1);
  EXPECT_FALSE(Get(MissionPath(5)).value("exists", true));
  EXPECT_TRUE(ScreenShowing("Canvas/MainMenuPanel"));
  EXPECT_FALSE(Controller().mission_continue);

  StartRide();
  GetIntoTheCar();
  const float full = Get(kFuel).value("fill", -1.0f);
  Step(5);
  EXPECT_NEAR(Get(kFuel).value("fill", -1.0f), full - 5 * 0.0084f, 0.0085f)
      << "a tick a second while the player drives";
  EXPECT_FALSE(Get(MissionPath(5)).value("exists", true));
}

}  // namespace
}  // namespace scenario
