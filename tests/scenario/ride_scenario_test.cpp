// A ride, through the automation channel: unlocking in the garage, the lock panel, spawning,
// getting in and out, falling into the sea, the fuel running out and refilling, the extra tank,
// the speed readout, the health bar and the motorbike gauges. Where a test needs the vehicle to
// be somewhere or go fast, it sets the controller's readouts or the position directly.
#include <cmath>

#include "engine/scene/scene.h"
#include "game/canvas_handler.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

// These paths are plain C strings and several serve as prefixes, so the tests wrap them in
// std::string before appending a child's name.
constexpr const char* kGarage = "Canvas/VehicleSelectionPanel";
constexpr const char* kLockPanel = "Canvas/VehicleSelectionPanel/AdPanel/Card";
constexpr const char* kEnterExit = "Canvas/GamePlay/EnterExitPlayer";
constexpr const char* kFuel = "Canvas/GamePlay/Stats/fill_Image";
constexpr const char* kExtraFuel = "Canvas/GamePlay/Stats/extraFuelFillImg";
constexpr const char* kPanelFuel = "Canvas/fuelEndPanel/fill_img_on_panel";
constexpr const char* kFuelContinue = "Canvas/fuelEndPanel/OnClickFuelFill";
constexpr const char* kBikeGui = "Canvas/GamePlay/BikeControls/BikeGUI";

// The requests and queries here go through Send, so a refused one already fails the test.
// PutVehicleAt alone reaches into the running scene.
class RideScenario : public Scenario {
 protected:

  void SetInt(const std::string& key, int value) {
    Send({{"cmd", "set_setting"}, {"key", key}, {"type", "int"}, {"value", value}});
  }
  // The number appears twice in the path: vehicle 3 gives
  // "Canvas/VehicleSelectionPanel/Vehicles/Play 3/Lock 3".
  std::string LockPath(int vehicle) {
    const std::string n = std::to_string(vehicle);
    return std::string(kGarage) + "/Vehicles/Play " + n + "/Lock " + n;
  }
  // From the main menu: the garage, a vehicle, the loading screen; the player then stands on foot.
  void StartRide(int vehicle) {
    Frames(1);
    Tap("Canvas/MainMenuPanel/GoToGarage");
    // The vehicle must already be unlocked, otherwise this tap opens the lock panel instead of the
    // loading screen. Vehicle 0 needs no preparation; a test that rides vehicle 3 first stores 30
    // videos.
    Tap(std::string(kGarage) + "/Vehicles/Play " + std::to_string(vehicle));
    Step(3);
    ASSERT_TRUE(ScreenShowing("Canvas/GamePlay"));
  }
  // Expects exactly one match but carries on when that fails: no match yields an empty path,
  // several yield the first.
  std::string OnlyPathWithTag(const std::string& tag) {
    const json paths = Send({{"cmd", "find"}, {"tag", tag}})["paths"];
    EXPECT_EQ(paths.size(), 1u) << tag;
    return paths.empty() ? "" : paths[0].get<std::string>();
  }
  std::string Vehicle() { return OnlyPathWithTag("Player"); }
  std::string Character() { return OnlyPathWithTag("PlayerCollider"); }
  std::vector<float> Position(const std::string& path) {
    return Get(path)["position"].get<std::vector<float>>();
  }
  // The -1 stands for an answer without a fill, so a path that has no gauge cannot pass for an
  // empty one at 0.
  float Fill(const std::string& path) { return Get(path).value("fill", -1.0f); }
  // Call's counterpart for a component on a particular object. The arguments are a JSON array even
  // when there is one: {7.4} is sent as [7.4].
  json CallOn(const std::string& component, const std::string& path, const std::string& op,
              json args = json::array()) {
    return Send({{"cmd", "call"}, {"component", component}, {"path", path}, {"op", op}, {"args", args}});
  }
  // Either set of controls counts, so the check holds for cars and for the motorbike.
  bool Inside() { return Showing("Canvas/GamePlay/CarControlls") || Showing("Canvas/GamePlay/BikeControls"); }
  // Counts one clip among the sounds since the previous query. Asking uses up the whole list, so a
  // call also discards the other clips, and a call with its result ignored clears what came
  // before.
  int Heard(const std::string& clip) {
    const json sounds = Send({{"cmd", "sounds"}})["sounds"];
    int n = 0;
    for (const json& s : sounds) n += s["clip"] == clip;
    return n;
  }
  // Where there is no driving yet, a test moves the vehicle itself.
  void PutVehicleAt(engine::Vec3 position) {
    // Needs a ride under way, because the vehicle is found by its tag and the object is used at
    // once. The new position holds immediately, so a splash can be reported without stepping
    // first.
    Runtime().GetScene().Find(Vehicle())->GetTransform().SetPosition(position);
  }
};

// The size check comes first because the loop indexes three axes. ASSERT_EQ also requires the
// function to return void.
void ExpectAt(const std::vector<float>& actual, const std::vector<float>& expected,
              const std::string& what) {
  ASSERT_EQ(actual.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << what << " axis " << i;
}

// Works on its own copy, so the caller's position stays as it was read. The vector must have three
// elements.
std::vector<float> Plus(std::vector<float> v, float x, float y, float z) {
  v[0] += x;
  v[1] += y;
  v[2] += z;
  return v;
}

// ------------------------------------------------------------------ garage

TEST_F(RideScenario, TheGarageUnlocksByCashOrByVideos) {
  // A -1 leaves the setting as it is. All rows share one data folder, so values stored by one row
  // remain for the next unless overwritten.
  struct Case {
    int cash;  // -1: nothing stored yet
    int videos;
    int level;
  };
  // Row three has fewer videos than row two yet rises from level 1 to 3, so cash must count. In
  // the last row, 109 videos at ten a level fit level 10, one video short of the next.
  const Case cases[] = {{-1, -1, 0}, {-1, 10, 1}, {150, 5, 3}, {899, 109, 10}};
  Frames(1);
  for (const Case& c : cases) {
    if (c.cash >= 0) SetInt("Doller", c.cash);
    if (c.videos >= 0) SetInt("VideosWatched", c.videos);
    // The settings have to be stored before this tap, since the unlock level is read right after
    // the garage opens.
    Tap("Canvas/MainMenuPanel/GoToGarage");
    EXPECT_EQ(IntSetting("PlayerUnlock"), c.level) << c.cash << " $, " << c.videos << " videos";
    // Checking the lock at the level and the one just above it pins the boundary from both sides.
    EXPECT_FALSE(Showing(LockPath(c.level))) << "level " << c.level;
    EXPECT_TRUE(Showing(LockPath(c.level + 1))) << "level " << c.level;
    EXPECT_FALSE(Showing(LockPath(0)));
    // Back to the main menu, where the next row taps the garage button again.
    Key("Escape");
  }
}

TEST_F(RideScenario, TheLockPanelOfVehicleThreeWithTwentyFiveVideos) {
  // Five short of the 30 that vehicle 3 asks for, so tapping it must bring up the panel and not a
  // ride.
  SetInt("VideosWatched", 25);
  Frames(1);
  Tap("Canvas/MainMenuPanel/GoToGarage");
  Tap(std::string(kGarage) + "/Vehicles/Play 3");
  EXPECT_TRUE(ScreenShowing(std::string(kGarage) + "/AdPanel"));
  EXPECT_NE(Text(std::string(kLockPanel) + "/VideosToWatch").find("30"), std::string::npos);
  EXPECT_EQ(Text(std::string(kLockPanel) + "/VideosWatched"), "25/30");
  EXPECT_NEAR(Fill(std::string(kLockPanel) + "/VideosFillImg"), 25.0 / 30, 1e-6);
  EXPECT_EQ(Get(std::string(kLockPanel) + "/PlayerImg")["sprite"], "vehicle_3");
  EXPECT_FALSE(ScreenShowing("Canvas/LoadingPanel"));
  Tap(std::string(kLockPanel) + "/AdPanelClose");
  EXPECT_FALSE(ScreenShowing(std::string(kGarage) + "/AdPanel"));
}

// ------------------------------------------------------------------ spawning, in and out

TEST_F(RideScenario, TheCharacterStandsFifteenUnitsAlongWorldZFromTheSpawnPoint) {
  StartRide(0);
  const std::vector<float> spawn = Position("World/SpawnPoint");
  ExpectAt(Position(Vehicle()), spawn, "vehicle");
  ExpectAt(Position(Character()), Plus(spawn, 0, 0, 15), "character");
  EXPECT_TRUE(Showing(Character()));
  EXPECT_TRUE(Showing("Canvas/GamePlay/FpsControlls"));
  EXPECT_TRUE(Showing(std::string(kEnterExit) + "/CarIcon"));
}

TEST_F(RideScenario, AnExitRequestWithinTheLockOutIsIgnored) {
  StartRide(0);
  // The taps fall at 0, 0.5 and 1.1 seconds. The second must be ignored and the third obeyed, so
  // the lock-out measured from getting in lies between those two times.
  Tap(kEnterExit);
  EXPECT_TRUE(Inside());
  EXPECT_FALSE(Showing(Character()));
  EXPECT_TRUE(Showing(std::string(kEnterExit) + "/PlayerIcon"));
  Step(0.5);
  Tap(kEnterExit);
  EXPECT_TRUE(Inside()) << "half a second after getting in";
  Step(0.6);
  Tap(kEnterExit);
  EXPECT_FALSE(Inside());
  EXPECT_TRUE(Showing(Character()));
  ExpectAt(Position(Character()), Plus(Position(Vehicle()), -1.5f, 0, 0), "beside the vehicle");
}

// ------------------------------------------------------------------ water

TEST_F(RideScenario, WaterRespawnsAtTheNearestPointEachTimeAndIgnoresASecondContact) {
  StartRide(0);
  Tap(kEnterExit);
  const std::vector<float> p0 = Position("World/RespawnPoint 0");
  const std::vector<float> p4 = Position("World/RespawnPoint 4");

  // Ten units from point 4 on the ground plane (8 and 6 along the axes) and 2 below it, so a
  // respawn shows as a clear jump.
  PutVehicleAt({p4[0] + 8, p4[1] - 2, p4[2] - 6});
  Call("DroppedIntoWater");
  EXPECT_TRUE(ScreenShowing("Canvas/blackScreen"));
  // Long enough for the respawn to have happened, yet short enough that the screen is still black
  // for the second splash below.
  Step(1.05);
  ExpectAt(Position(Vehicle()), p4, "first respawn");
  // A second splash while the screen is still black changes nothing.
  PutVehicleAt({p0[0], p0[1] - 2, p0[2] + 3});
  Call("DroppedIntoWater");
  Step(1.5);
  EXPECT_FALSE(ScreenShowing("Canvas/blackScreen"));
  // The car may settle under gravity meanwhile; a respawn would have moved it across the map.
  const std::vector<float> after = Position(Vehicle());
  // Height is left out, as the car may drop a little. Half a unit sideways still tells settling
  // from a respawn, which would have taken off the 3 units along z.
  EXPECT_NEAR(after[0], p0[0], 0.5f) << "no second respawn";
  EXPECT_NEAR(after[2], p0[2] + 3, 0.5f) << "no second respawn";

  // After respawning at point 4, point 0 is still a candidate.
  Call("DroppedIntoWater");
  // The black screen has gone, so this splash counts again. The car is still about 3 units from
  // point 0, which makes that the nearest.
  Step(1.05);
  ExpectAt(Position(Vehicle()), p0, "second respawn");
  Step(1.5);
  EXPECT_FALSE(ScreenShowing("Canvas/blackScreen"));
}

// ------------------------------------------------------------------ fuel

TEST_F(RideScenario, AFullTankLasts121TicksOfDrivingAndHoldsOnFoot) {
  StartRide(0);
  Tap(kEnterExit);
  Step(60);
  // One tick a second takes 0.0084 of the tank: 60 ticks use 0.504 and leave 0.496.
  EXPECT_NEAR(Fill(kFuel), 1 - 60 * 0.0084, 1e-4);
  Tap(kEnterExit);  // out, on foot for half a minute
  Step(30);
  EXPECT_NEAR(Fill(kFuel), 1 - 60 * 0.0084, 1e-4) << "the tank holds while on foot";
  Tap(kEnterExit);
  Step(60);
  // After 119 ticks 0.0004 is left, and the 120th would take the level to -0.008. The exact
  // comparison requires the gauge to stop at 0.
  EXPECT_EQ(Fill(kFuel), 0.0) << "empty on the 120th tick";
  Step(1);  // the 121st tick stops the vehicle
  EXPECT_FALSE(ScreenShowing("Canvas/fuelEndPanel"));
  Step(1);
  EXPECT_TRUE(ScreenShowing("Canvas/fuelEndPanel"));
  EXPECT_FALSE(ScreenShowing("Canvas/GamePlay"));
  EXPECT_FALSE(Showing(kFuelContinue));
  const json banners = Send({{"cmd", "ads"}})["banners"];
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]["size"], "MediumRectangle");
  EXPECT_EQ(banners[0]["visible"], true);
}

TEST_F(RideScenario, TheRefillTakesAboutFiveSecondsAndPausingFreezesIt) {
  StartRide(0);
  Tap(kEnterExit);
  // 120 ticks empty the tank, the 121st stops the vehicle, and the panel is up a second later.
  Step(122);
  ASSERT_TRUE(ScreenShowing("Canvas/fuelEndPanel"));
  Step(2.5);
  EXPECT_NEAR(Fill(kPanelFuel), 0.5, 0.02);
  // Quit works as a toggle here: this call opens the confirmation and the next one closes it,
  // letting game time run again.
  Call("Quit");  // the quit confirmation stops game time
  const double frozen = Fill(kPanelFuel);
  Step(3);
  EXPECT_EQ(Fill(kPanelFuel), frozen);
  Call("Quit");
  // Only unpaused time counts: 2.5 + 2.4 = 4.9 seconds is just short of full, and the 0.2 below
  // passes the five-second mark.
  Step(2.4);
  EXPECT_LT(Fill(kPanelFuel), 1);
  EXPECT_FALSE(Showing(kFuelContinue));
  Step(0.2);
  EXPECT_EQ(Fill(kPanelFuel), 1.0);
  EXPECT_TRUE(Showing(kFuelContinue));
  Tap(kFuelContinue);
  EXPECT_TRUE(ScreenShowing("Canvas/GamePlay"));
  EXPECT_FALSE(ScreenShowing("Canvas/fuelEndPanel"));
  Step(3);
  EXPECT_NEAR(Fill(kFuel), 1 - 3 * 0.0084, 1e-4) << "driving on with a full tank";
}

TEST_F(RideScenario, TheExtraTankDrainsFirst) {
  StartRide(0);
  Tap(kEnterExit);
  // Uses about 0.084 of the main tank first, so that the refill after the video can be seen.
  Step(10);
  Tap("Canvas/GamePlay/WatchVideoAdForFreeFuel");
  Step(5.5);  // the video plays to its end and pays
  EXPECT_EQ(IntSetting("VideosWatched"), 1);
  EXPECT_FALSE(Showing("Canvas/GamePlay/WatchVideoAdForFreeFuel"));
  EXPECT_EQ(Fill(kFuel), 1.0) << "the main tank is refilled too";
  // Kept as the baseline because a tick may already have drained the extra tank to 0.9916, which
  // is why the next line allows anything above 0.99.
  const double extra = Fill(kExtraFuel);
  EXPECT_GT(extra, 0.99);
  Step(60);
  EXPECT_NEAR(Fill(kExtraFuel), extra - 60 * 0.0084, 1e-4);
  EXPECT_EQ(Fill(kFuel), 1.0);
  Step(61.5);  // the rest of the extra tank, then the switch to the main one
  EXPECT_EQ(Fill(kExtraFuel), 0.0);
  EXPECT_TRUE(Showing("Canvas/GamePlay/WatchVideoAdForFreeFuel"));
  // The switch may fall just before this reading, so one tick out of the main tank is allowed,
  // plus a little for rounding.
  EXPECT_GE(Fill(kFuel), 1 - 0.0084 - 1e-6);
  Step(10);
  // Ten seconds bring at least ten ticks, or 0.916 left at most; the bound of nine ticks, 0.9244,
  // leaves room for rounding.
  EXPECT_LT(Fill(kFuel), 1 - 9 * 0.0084);
}

// ------------------------------------------------------------------ readouts

TEST_F(RideScenario, SpeedSevenPointFourReadsZeroSeven) {
  StartRide(0);
  Tap(kEnterExit);
  CallOn("CarController", Vehicle(), "SetSpeed", {7.4});
  Frames(1);
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/speed_text"), "07");
  // The text drops the fraction and pads to two digits, while the gauge keeps the full value
  // against a scale of 120: 7.4 / 120 is about 0.062.
  EXPECT_NEAR(Fill("Canvas/GamePlay/Stats/SpeedFillImg"), 7.4 / 120, 1e-6);
}

TEST_F(RideScenario, TenHitsOfATenthEmptyTheHealthBarAndTheEleventhEndsTheMission) {
  StartRide(0);
  Controller().mission_continue = true;  // accepting a mission is not built yet
  Call("ResetHealthBar", {true});
  EXPECT_TRUE(Showing("Canvas/GamePlay/HealthBar"));
  // Clears the sounds so far, as the next line does for the log, so the later counts cover the
  // hits alone.
  Heard("MF_sound");
  LogTexts();
  // Ten subtractions of 0.1 need not come to exactly zero in floating point, yet the bar must read
  // exactly 0 afterwards and the mission must still be running.
  for (int hit = 0; hit < 10; ++hit) Call("HealthDamageFnc", {0.1, false});
  EXPECT_EQ(Fill("Canvas/GamePlay/HealthBar/HealthFillImg"), 0.0);
  EXPECT_EQ(Heard("MF_sound"), 0);
  Call("HealthDamageFnc", {0.1, false});
  EXPECT_EQ(Heard("MF_sound"), 1);
  // This covers all eleven hits, so a count of one also shows that none of the first ten logged a
  // failure.
  const auto lines = LogTexts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "mission: failed"), 1);
}

TEST_F(RideScenario, TheMotorbikeGaugesReadSpeedGearAndRpm) {
  struct Case {
    double speed;
    int gear;
    double rpm;
    const char* speedText;
    const char* gearText;
    std::vector<float> color;
    double needle;  // rotation about z, degrees in [0, 360)
  };
  // The needle stands at 175 degrees less one for every 20 rpm, wrapped into [0, 360): 5300 rpm
  // gives 175 - 265 = -90, read as 270. At a speed of 0.8 the display shows N although gear 2 is
  // set, gear 0 shows R, and 15.9 reads 15 because the fraction is cut, not rounded.
  const Case cases[] = {{0.8, 2, 0, "0", "N", {1, 1, 1, 1}, 175},
                        {15, 0, 1000, "15", "R", {1, 0, 0, 1}, 125},
                        {15.9, 3, 5300, "15", "3", {0, 1, 0, 1}, 270},
                        {60, 4, 2000, "60", "4", {0, 1, 0, 1}, 75}};
  // Unlocks vehicle 3, the motorbike, and so has to come before StartRide opens the garage.
  SetInt("VideosWatched", 30);
  StartRide(3);
  Tap(kEnterExit);
  ASSERT_TRUE(Showing(kBikeGui));
  const std::string bike = Vehicle();
  for (const Case& c : cases) {
    // All three readouts are set before the single frame, so the gauges are refreshed from one
    // complete row.
    CallOn("BikeController", bike, "SetSpeed", {c.speed});
    CallOn("BikeController", bike, "SetGear", {c.gear});
    CallOn("BikeController", bike, "SetEngineRpm", {c.rpm});
    Frames(1);
    EXPECT_EQ(Text(std::string(kBikeGui) + "/speedText"), c.speedText) << c.speed;
    const json gear = Get(std::string(kBikeGui) + "/GearText");
    EXPECT_EQ(gear["text"], c.gearText) << c.speed << " in gear " << c.gear;
    EXPECT_EQ(gear["color"].get<std::vector<float>>(), c.color) << c.gearText;
    const auto rotation = Get(std::string(kBikeGui) + "/tachometerNeedle")["rotation"];
    // The needle may turn about z only; a tilt about x or y would show up here.
    EXPECT_NEAR(rotation[0].get<double>(), 0, 1e-3);
    EXPECT_NEAR(rotation[1].get<double>(), 0, 1e-3);
    EXPECT_NEAR(rotation[2].get<double>(), c.needle, 1e-2) << c.rpm << " rpm";
  }
}

}  // namespace
}  // namespace scenario
