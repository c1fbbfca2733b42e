// Fuel ticks while driving, the empty tank and the fuel-empty screen's refill, the extra tank,
// and the speed and mileage readouts.
#include "ride_fixture.h"

namespace game::testing {
namespace {

constexpr const char* kFuel = "Canvas/GamePlay/Stats/fill_Image";
constexpr const char* kExtraFuel = "Canvas/GamePlay/Stats/extraFuelFillImg";
constexpr const char* kPanelFuel = "Canvas/fuelEndPanel/fill_img_on_panel";
constexpr const char* kContinue = "Canvas/fuelEndPanel/OnClickFuelFill";

// Scenarios count fuel in whole ticks. `count` starts a ride at 120 and drops by one for a tick
// spent driving, while the gauge falls by 0.0084. The helpers set up the two usual starting
// points, a vehicle being driven and a tank that has just run dry.
class FuelTest : public RideFixture {
 protected:
  // In the vehicle before the first tick of the ride.
  void StartDriving(int vehicle = kCar) {
    StartRide(vehicle);
    // StartRide leaves the player on foot, where no fuel burns, so without this step the ticks
    // that follow would leave `count` at 120.
    h->EnterExitPlayer();
  }
  // n fuel ticks from now (ticks fall on whole seconds after LoadingOff).
  void Ticks(int n) { Seconds(n); }
  void RunTankDry() {
    // 120 ticks bring `count` to zero and one more stops the vehicle. The fuel-empty screen comes
    // up within the second after that, which is what the next wait covers.
    Ticks(121);
    Seconds(1);  // "LaterOff"
  }
};

// ------------------------------------------------------------------ ticks

TEST_F(FuelTest, AFullTankLasts121TicksOfDriving) {
  StartDriving();
  // 119 steps of 0.0084 take off 0.9996, so a sliver of 0.0004 is left on the gauge. The 120th
  // step would take it below zero, and it reads exactly 0.
  Ticks(119);
  EXPECT_EQ(h->count, 1);
  EXPECT_GT(Fill(kFuel), 0);
  Ticks(1);
  EXPECT_EQ(h->count, 0);
  EXPECT_FLOAT_EQ(Fill(kFuel), 0) << "reads empty on the 120th tick";
  EXPECT_TRUE(Car().engineRunning) << "but still runs";
  EXPECT_TRUE(Camera().Enabled());
  Ticks(1);
  EXPECT_FALSE(Car().engineRunning) << "the 121st tick stops the vehicle";
  EXPECT_FALSE(Camera().Enabled());
  // The repeating tick is no longer scheduled once the vehicle stops, so driving on later has to
  // start it again.
  EXPECT_FALSE(h->IsInvoking("Timer_Start"));
  EXPECT_FALSE(Showing("Canvas/fuelEndPanel"));
  Seconds(1);
  EXPECT_TRUE(Showing("Canvas/fuelEndPanel"));
  EXPECT_FALSE(Showing("Canvas/GamePlay"));
  EXPECT_FALSE(Object(kContinue).ActiveSelf()) << "the continue control waits for the refill";
  EXPECT_TRUE(h->Fill_fuel_start);
  const auto banners = ads.Banners();
  // A fatal check, because the next line indexes the first banner.
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_TRUE(banners[0]->Visible()) << "the medium rectangle comes up on this screen";
}

TEST_F(FuelTest, TheTankHoldsWhileThePlayerIsOutOfTheVehicle) {
  StartRide(kCar);
  Ticks(30);  // on foot
  EXPECT_EQ(h->count, 120);
  EXPECT_FLOAT_EQ(Fill(kFuel), 1);
  h->EnterExitPlayer();
  Ticks(10);
  EXPECT_EQ(h->count, 110);
  h->EnterExitPlayer();
  Ticks(10);
  EXPECT_EQ(h->count, 110);
  // Ten ticks of driving cost 0.084, which leaves 0.916. The 30 ticks before getting in and the 10
  // after getting out cost nothing.
  EXPECT_NEAR(Fill(kFuel), 1 - 10 * 0.0084f, 1e-5f);
}

TEST_F(FuelTest, NoFuelBurnsDuringAMissionOrWhileAResultShows) {
  StartDriving();
  Ticks(5);
  ASSERT_EQ(h->count, 115);
  // The flag is raised by hand with no mission behind it, which shows that the flag alone holds
  // the tank.
  h->mission_continue = true;
  Ticks(5);
  EXPECT_EQ(h->count, 115);
  h->mission_continue = false;
  for (const char* result : {"Canvas/M_complete_Panel", "Canvas/M_failed_Panel"}) {
    Object(result).SetActive(true);
    Ticks(3);
    EXPECT_EQ(h->count, 115) << result;
    // The panel is hidden again before the next one is tried, so that each result screen is seen
    // to hold the tank by itself.
    Object(result).SetActive(false);
  }
  Ticks(1);
  EXPECT_EQ(h->count, 114) << "it resumes from where it stood";
}

TEST_F(FuelTest, HomeStopsTheTickAndTheNextRideStartsFull) {
  StartDriving();
  Ticks(10);
  h->Home();
  Ticks(5);
  // Home leaves `count` where it stood. It goes back to 120 with the next ride.
  EXPECT_EQ(h->count, 110);
  StartRide(kCar);
  EXPECT_EQ(h->count, 120);
  EXPECT_FLOAT_EQ(Fill(kFuel), 1);
}

// ------------------------------------------------------------------ refill

TEST_F(FuelTest, TheRefillTakesFiveSecondsOfGameTimeAndPausingFreezesIt) {
  StartDriving();
  RunTankDry();
  ASSERT_TRUE(h->Fill_fuel_start);
  // Half of the five seconds gives half a tank. The tolerance of 0.02 equals 0.1 s of filling.
  Seconds(2.5);
  EXPECT_NEAR(Fill(kFuel), 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(Fill(kPanelFuel), Fill(kFuel));
  scene->SetTimeScale(0);
  const float frozen = Fill(kFuel);
  // Frames go on running here with the time scale at zero, so a refill driven by real time or by a
  // frame count would move the gauge.
  Seconds(3);
  EXPECT_FLOAT_EQ(Fill(kFuel), frozen);
  scene->SetTimeScale(1);
  // 2.5 s and 2.4 s make 4.9 s of game time, just short of full. The next 0.2 s crosses the
  // five-second mark.
  Seconds(2.4);
  EXPECT_LT(Fill(kFuel), 1);
  EXPECT_FALSE(Object(kContinue).ActiveSelf());
  Seconds(0.2);
  EXPECT_FLOAT_EQ(Fill(kFuel), 1);
  EXPECT_FLOAT_EQ(Fill(kPanelFuel), 1);
  EXPECT_TRUE(Showing(kContinue));
  EXPECT_FALSE(h->Fill_fuel_start);
  EXPECT_EQ(settings->GetInt("Game Won"), 1) << "a completed refill counts toward the rate-us prompt";
}

TEST_F(FuelTest, ContinuingAfterTheRefillDrivesOnWithAFullTank) {
  StartDriving();
  RunTankDry();
  Seconds(5.1);
  ASSERT_TRUE(Tap(kContinue));
  EXPECT_TRUE(Showing("Canvas/GamePlay"));
  EXPECT_FALSE(Showing("Canvas/fuelEndPanel"));
  EXPECT_TRUE(Car().engineRunning);
  EXPECT_TRUE(Camera().Enabled());
  EXPECT_EQ(h->count, 120);
  // The banner is hidden and not removed: it is still the first entry in the list.
  EXPECT_FALSE(ads.Banners()[0]->Visible());
  Ticks(3);
  // `count` falls again from 120, so Continue has restarted the tick that the dry tank stopped.
  EXPECT_EQ(h->count, 117);
}

TEST_F(FuelTest, AMotorbikeRunningDryIsHeldByDragAndLetsGoOfItsInputs) {
  StartDriving(kBike);
  // Stops one tick short of the standstill, so that the inputs set next are still held when the
  // 121st tick has to clear them.
  Ticks(120);
  h->Accelration(1);
  h->Steering(-1);
  Ticks(1);
  EXPECT_FLOAT_EQ(Bike().bodyDrag, 10);
  EXPECT_EQ(Bike().accelerateForward, 0);
  EXPECT_EQ(Bike().steer, 0);
  // About one second until the screen comes up, five for the refill, and a small margin.
  Seconds(6.1);
  ASSERT_TRUE(Tap(kContinue));
  EXPECT_FLOAT_EQ(Bike().bodyDrag, 0);
}

// ------------------------------------------------------------------ extra tank

TEST_F(FuelTest, TheExtraTankDrainsFirstThenTheMainTankFullSinceTheReward) {
  StartDriving();
  Ticks(60);  // the main tank half empty
  Frames(1);
  ASSERT_TRUE(Tap("Canvas/GamePlay/WatchVideoAdForFreeFuel"));
  // The two flags record what the video is to pay for, so setting one has to clear the other.
  EXPECT_EQ(settings->GetInt("AdForFuel"), 1);
  EXPECT_EQ(settings->GetInt("AdForCar"), 0);
  Seconds(5.5);  // the video plays to its end and pays
  ASSERT_TRUE(h->ExtraFueling);
  EXPECT_EQ(settings->GetInt("VideosWatched"), 111) << "fuel videos count toward unlocks too";
  EXPECT_FALSE(Showing("Canvas/GamePlay/WatchVideoAdForFreeFuel"));
  EXPECT_FLOAT_EQ(Fill(kFuel), 1) << "the reward refills the main tank as well";
  // The reward puts `count` back to 120 for the extra tank. If one tick has passed since, `count`
  // is 119, ticksSoFar is 1, and 119 more ticks bring it to exactly 0.
  const int ticksSoFar = 120 - h->count;  // ticks of the extra tank during the video's end
  Ticks(120 - ticksSoFar);
  EXPECT_EQ(h->count, 0);
  EXPECT_FLOAT_EQ(Fill(kExtraFuel), 0);
  EXPECT_FLOAT_EQ(Fill(kFuel), 1);
  // The tick after zero changes tanks: `count` starts again at 120 for the main tank, and no main
  // fuel is taken.
  Ticks(1);
  EXPECT_FALSE(h->ExtraFueling);
  EXPECT_TRUE(Showing("Canvas/GamePlay/WatchVideoAdForFreeFuel"));
  EXPECT_EQ(h->count, 120);
  EXPECT_FLOAT_EQ(Fill(kFuel), 1);
  Ticks(121);
  EXPECT_FALSE(Car().engineRunning) << "the main tank's own 121 ticks";
}

TEST_F(FuelTest, AnotherFuelVideoWhileTheExtraTankIsInUseIsNotOffered) {
  StartDriving();
  h->RewardedFuel();
  // The flags are set opposite to what a fuel video would write, so that a request that got
  // through would show in both.
  settings->SetInt("AdForFuel", 0);
  settings->SetInt("AdForCar", 1);
  h->WatchVideoAdForFreeFuel();
  EXPECT_EQ(settings->GetInt("AdForFuel"), 0);
  EXPECT_EQ(settings->GetInt("AdForCar"), 1);
  EXPECT_FALSE(ads.ShowingRewardedVideo());
}

// ------------------------------------------------------------------ speed and mileage

TEST_F(FuelTest, SpeedReadoutAndGauge) {
  // The text is rounded, padded to two digits and not capped, while the gauge is the speed over
  // 120, capped at 1. So 7.4 reads "07", and 250 reads "250" on a full gauge.
  struct Case {
    float speed;
    const char* text;
    float gauge;
  };
  const Case cases[] = {{7.4f, "07", 7.4f / 120}, {0, "00", 0},    {12.6f, "13", 12.6f / 120},
                        {120, "120", 1},          {250, "250", 1}, {60, "60", 0.5f}};
  StartDriving();
  for (const Case& c : cases) {
    Car().SetSpeed(c.speed);
    Frame();
    EXPECT_EQ(Text("Canvas/GamePlay/Stats/speed_text"), c.text) << c.speed;
    EXPECT_FLOAT_EQ(Fill("Canvas/GamePlay/Stats/SpeedFillImg"), c.gauge) << c.speed;
    EXPECT_FLOAT_EQ(h->speed, c.speed);
  }
}

TEST_F(FuelTest, MileageGrowsEveryFrameOnEveryScreenOnceAVehicleExists) {
  settings->SetFloat("Mileage", 1.234f);
  StartDriving();
  Frame();
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/distanceCalculatorText"), "1.23");
  Car().SetSpeed(100);
  Frames(300);
  // This holds the last frame's step and not a sum: 100 / 500000 = 0.0002. Over 300 frames that
  // adds 0.06, so 1.234 becomes 1.294 and is shown as "1.29".
  EXPECT_FLOAT_EQ(h->TotalDistanceTravelled, 100.0f / 500000);
  EXPECT_NEAR(settings->GetFloat("Mileage"), 1.234f + 300 * 0.0002f, 1e-4f);
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/distanceCalculatorText"), "1.29");
  h->Home();  // the menus too, and with nobody inside
  Frames(50);
  EXPECT_NEAR(settings->GetFloat("Mileage"), 1.234f + 350 * 0.0002f, 1e-4f);
}

TEST_F(FuelTest, AMotorbikeFeedsTheBoostGaugeFromItsShiftPower) {
  StartDriving(kBike);
  Bike().SetSpeed(7.4f);
  Bike().SetShiftPower(40);
  Frame();
  EXPECT_EQ(Text("Canvas/GamePlay/Stats/speed_text"), "07");
  // A shift power of 40 fills 0.4, so the gauge is read against 100.
  EXPECT_FLOAT_EQ(Fill("Canvas/GamePlay/Stats/NitroFillImg"), 0.4f);
}

}  // namespace
}  // namespace game::testing
