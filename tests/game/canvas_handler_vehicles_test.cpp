// The garage, unlocking, spawning, getting in and out, traffic hooks, reset and camera buttons,
// and the respawn after a fall into water.
#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "ride_fixture.h"
#include "traffic/traffic_lane_manager.h"

namespace game::testing {
namespace {

using engine::Vec3;

// Covers a vehicle's life from the garage through spawning and driving to recovery. Many scenarios
// call the controller directly where the player would press a button, then run game time past its
// delayed steps and look at the scene.
class VehiclesTest : public RideFixture {
 protected:
  // Reads the lock picture on the vehicle's own garage button, so the answer is what the player
  // sees and not the stored level. The pictures are brought up to date when the garage opens.
  bool Locked(int vehicle) {
    return Showing("Canvas/VehicleSelectionPanel/Vehicles/Play " + std::to_string(vehicle) +
                   "/Lock " + std::to_string(vehicle));
  }
};

// Compares one axis at a time, so a failure names the axis that is off, with `what` telling which
// position was meant.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// ------------------------------------------------------------------ unlocking

TEST_F(VehiclesTest, UnlockLevelIsTheHighestLevelReachedByCashOrByVideos) {
  struct Case {
    int cash;  // -1: not stored (reads as 1)
    int videos;
    int level;
  };
  // Videos give one level per ten, so 39 gives 3 and 109 gives 10. Cash has its own steps: 50
  // gives 1, 200 gives 4, 300 gives 5 and 900 gives 11. The higher of the two counts: 150 cash
  // with 5 videos gives 3 from cash, and 899 with 109 gives 10.
  const Case cases[] = {{-1, 0, 0},   {-1, 10, 1},  {150, 5, 3},  {899, 109, 10}, {49, 9, 0},
                        {50, 0, 1},   {200, 0, 4},  {299, 0, 4},  {300, 0, 5},    {900, 0, 11},
                        {1, 110, 11}, {5000, 0, 11}, {1, 39, 3}};
  StartGame();
  for (const Case& c : cases) {
    // Removes what the case before stored, so that the -1 case really has no cash entry and the
    // level below has to be written afresh.
    settings->DeleteAll();
    if (c.cash >= 0) settings->SetInt("Doller", c.cash);
    settings->SetInt("VideosWatched", c.videos);
    h->GoToGarage();
    EXPECT_EQ(h->PlayerUnlocked, c.level) << c.cash << " $, " << c.videos << " videos";
    // The default of -1 is not a possible level, so a level that was never stored cannot pass for
    // level 0.
    EXPECT_EQ(settings->GetInt("PlayerUnlock", -1), c.level);
    // A level opens the vehicles up to and including its own number. At level 0 vehicle 0 is open
    // and 1 to 11 are locked.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Locked(i), i > c.level) << "vehicle " << i;
  }
}

TEST_F(VehiclesTest, TheLockPanelShowsTheVideoGoalAndProgressOfTheChosenVehicle) {
  struct Case {
    int vehicle;
    int videos;
    const char* goal;
    const char* progress;
    float gauge;
  };
  // The goal is ten videos times the vehicle number. Vehicle 3 needs 30, so 25 watched reads
  // "25/30" and fills 25/30 of the gauge.
  const Case cases[] = {{3, 25, "30", "25/30", 25.0f / 30},
                        {10, 25, "100", "25/100", 0.25f},
                        {11, 0, "110", "0/110", 0}};
  for (const Case& c : cases) {
    settings->SetInt("VideosWatched", c.videos);
    StartGame();
    ASSERT_TRUE(Tap("Canvas/MainMenuPanel/GoToGarage"));
    ASSERT_TRUE(Tap("Canvas/VehicleSelectionPanel/Vehicles/Play " + std::to_string(c.vehicle)));
    EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel/AdPanel"));
    // The goal is looked for inside the text, because the label holds more than the number.
    EXPECT_NE(Text("Canvas/VehicleSelectionPanel/AdPanel/Card/VideosToWatch").find(c.goal),
              std::string::npos)
        << c.vehicle;
    EXPECT_EQ(Text("Canvas/VehicleSelectionPanel/AdPanel/Card/VideosWatched"), c.progress);
    EXPECT_FLOAT_EQ(Fill("Canvas/VehicleSelectionPanel/AdPanel/Card/VideosFillImg"), c.gauge);
    EXPECT_EQ(h->PlayerImg->sprite, "vehicle_" + std::to_string(c.vehicle));
    EXPECT_EQ(h->CurrentPlayerSelected, c.vehicle);
    EXPECT_FALSE(h->PlayerCar) << "a locked vehicle is not spawned";
    EXPECT_FALSE(Showing("Canvas/LoadingPanel"));
    // The scene is dropped so that the next case starts the game anew. The settings stay, and the
    // loop overwrites the video count.
    scene.reset();
  }
}

TEST_F(VehiclesTest, AWatchedVideoOnTheLockPanelCountsAndUnlocksAtTheGoal) {
  // One short of the 30 that vehicle 3 needs, so a single video has to tip it over.
  settings->SetInt("VideosWatched", 29);
  StartGame();
  Frames(2);  // the reward videos asked for at start are loaded
  h->GoToGarage();
  h->Play(3);
  ASSERT_TRUE(Tap("Canvas/VehicleSelectionPanel/AdPanel/Card/WatchVideoAdForFreeCar"));
  EXPECT_EQ(settings->GetInt("AdForCar"), 1);
  EXPECT_EQ(settings->GetInt("AdForFuel"), 0);
  Seconds(6);  // the video plays to its end and pays
  EXPECT_EQ(settings->GetInt("VideosWatched"), 30);
  EXPECT_EQ(Text("Canvas/VehicleSelectionPanel/AdPanel/Card/VideosWatched"), "30/30");
  EXPECT_FLOAT_EQ(Fill("Canvas/VehicleSelectionPanel/AdPanel/Card/VideosFillImg"), 1);
  EXPECT_TRUE(Showing("Canvas/VehicleSelectionPanel/AdPanel")) << "the panel stays open";
  ASSERT_TRUE(Tap("Canvas/VehicleSelectionPanel/AdPanel/Card/AdPanelClose"));
  // 30 videos make level 3, which opens vehicle 3 and leaves vehicle 4 locked.
  EXPECT_FALSE(Locked(3));
  EXPECT_TRUE(Locked(4));
}

TEST_F(VehiclesTest, TheUnlockNoticeLooksAtCashOnlyAndRisesOneStepAtATime) {
  struct Case {
    int storedLevel;
    int cash;
    int levelAfter;  // unchanged when no notice shows
  };
  // Three three-star missions from an empty store give 34, 67 and exactly 100 cash.
  const Case cases[] = {{0, 34, 0}, {0, 67, 1}, {1, 100, 1}, {1, 160, 2}, {11, 5000, 11},
                        {10, 901, 11}};
  StartGame();
  for (const Case& c : cases) {
    settings->SetInt("PlayerUnlock", c.storedLevel);
    settings->SetInt("Doller", c.cash);
    settings->SetInt("VideosWatched", 500);  // videos play no part in the notice
    h->PlayerUnlockNotification();
    const bool notice = c.levelAfter != c.storedLevel;
    EXPECT_EQ(Showing("Canvas/PlayerGotunlock_Panel"), notice) << c.cash;
    EXPECT_EQ(settings->GetInt("PlayerUnlock"), c.levelAfter) << c.cash;
    if (notice) {
      // The picture is indexed by the level before the rise, so going from 0 to 1 shows entry 0.
      EXPECT_TRUE(h->PlayerUnlockSprites[c.storedLevel]->Showing());
      Seconds(2.1);
      EXPECT_FALSE(Showing("Canvas/PlayerGotunlock_Panel"));
      // The pictures have to be switched off one by one. One left on would show together with the
      // next notice's picture.
      for (const auto& sprite : h->PlayerUnlockSprites) EXPECT_FALSE(sprite->ActiveSelf());
    }
  }
}

// ------------------------------------------------------------------ spawning

TEST_F(VehiclesTest, PlaySpawnsTheVehicleAndTheCharacterFifteenUnitsAlongWorldZ) {
  settings->SetInt("VideosWatched", 110);
  StartGame();
  engine::GameObject& spawn = *h->position_to_creat;
  spawn.GetTransform().SetPosition({10, 2, -40});
  // If this turn were used, the character would land on a different axis. Along world Z its place
  // is -40 + 15 = -25 with x unchanged.
  spawn.GetTransform().SetEulerAngles({0, 90, 0});  // its turn is not used
  h->GoToGarage();
  h->Play(kCar);
  EXPECT_TRUE(Showing("Canvas/LoadingPanel"));
  EXPECT_FALSE(Showing("Canvas/VehicleSelectionPanel"));
  ExpectNear(PositionOf(h->PlayerCar), {10, 2, -40}, "vehicle");
  ExpectNear(PositionOf(h->Player), {10, 2, -25}, "character");
  EXPECT_NEAR(engine::Angle(h->PlayerCar->GetTransform().Forward(), engine::Vec3Forward()), 0, 1e-3f)
      << "the spawn point's turn is not used";
  EXPECT_TRUE(h->PlayerCar->CompareTag("Player"));
  EXPECT_FALSE(h->PlayerisBike);
  // The icon shows what the button would switch to, so the car is shown on foot and the character
  // while driving.
  EXPECT_TRUE(h->CarIcon->ActiveSelf()) << "the player starts on foot";
  EXPECT_FALSE(h->PlayerIcon->ActiveSelf());

  // The medium rectangle for the fuel-empty screen waits hidden.
  Frame();
  const auto banners = ads.Banners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]->Size(), engine::ads::AdSize::MediumRectangle());
  EXPECT_EQ(banners[0]->Placement().anchor, engine::ads::AdPosition::Center);
  EXPECT_FALSE(banners[0]->Visible());

  // Still short of the 2.9 s, so the loading screen has to be up. The next 0.1 s reaches the
  // moment it goes.
  Seconds(2.8);
  EXPECT_TRUE(Showing("Canvas/LoadingPanel"));
  Seconds(0.1);  // LoadingOff, 2.9 s after Play
  EXPECT_FALSE(Showing("Canvas/LoadingPanel"));
  EXPECT_TRUE(Showing("Canvas/GamePlay"));
  EXPECT_TRUE(Showing("Canvas/GamePlay/FpsControlls"));
  EXPECT_FALSE(Showing("Canvas/GamePlay/CarControlls"));
  // The driving camera already follows the vehicle although its object is switched off, so it has
  // a target when the player gets in.
  EXPECT_EQ(Camera().target.Get(), h->PlayerCar.Get());
  EXPECT_FALSE(h->MainCamera->ActiveSelf()) << "the character's own camera is in use on foot";
  EXPECT_TRUE(h->Player->FindChild("FirstPersonCamera")->Showing());
}

TEST_F(VehiclesTest, EachVehicleNumberSpawnsItsKind) {
  StartRide(kCar);
  for (int vehicle = 0; vehicle < 12; ++vehicle) {
    h->Play(vehicle);
    Frame();
    // Three of the twelve numbers are motorbikes. The flag, the controller component and the icon
    // all have to agree on this.
    const bool bike = vehicle == 3 || vehicle == 7 || vehicle == 11;
    EXPECT_EQ(h->PlayerisBike, bike) << vehicle;
    EXPECT_EQ(h->PlayerCar->GetComponent<packages::BikeController>() != nullptr, bike);
    EXPECT_EQ(h->PlayerCar->GetComponent<packages::CarController>() != nullptr, !bike);
    // Getting out and firing rely on these parts, so both kinds of vehicle have to bring them. The
    // gun starts hidden.
    EXPECT_TRUE(EnterExit().LeftSpot && EnterExit().RightSpot && EnterExit().MachineGun);
    EXPECT_FALSE(EnterExit().MachineGun->ActiveSelf());
    EXPECT_EQ(Showing("Canvas/GamePlay/EnterExitPlayer/Bikeicon"), bike);
  }
  Frame();
  // Twelve spawns follow the first ride, so a vehicle or character collider left behind by an
  // earlier Play would raise these counts above one.
  EXPECT_EQ(scene->FindAllWithTag("Player").size(), 1u) << "each Play replaces the last vehicle";
  EXPECT_EQ(scene->FindAllWithTag("PlayerCollider").size(), 1u);
}

TEST_F(VehiclesTest, AVehicleNumberOutsideTheGarageIsRefused) {
  StartGame();
  for (int vehicle : {-1, 12, 1000}) {
    h->Play(vehicle);
    EXPECT_FALSE(h->PlayerCar) << vehicle;
    EXPECT_FALSE(Showing("Canvas/LoadingPanel"));
  }
  // Each refusal logs its own number once, and the ride does not begin: no vehicle and no loading
  // screen.
  EXPECT_EQ(log.Count("canvas_handler: there is no vehicle number 12"), 1);
}

// ------------------------------------------------------------------ traffic hooks

TEST_F(VehiclesTest, TheTrafficAnchorRidesOnTheVehicleWhileTrafficIsOut) {
  StartRide(kCar);
  EXPECT_TRUE(h->DestroyTraffic);
  EXPECT_EQ(h->TransformForTraffic->Parent(), h->PlayerCar.Get());
  ExpectNear(h->TransformForTraffic->GetTransform().LocalPosition(), {0, 0, 0}, "anchor");
  h->Home();
  EXPECT_FALSE(h->DestroyTraffic);
  // Home takes the anchor off the vehicle, so it no longer depends on the vehicle staying in the
  // scene.
  EXPECT_EQ(h->TransformForTraffic->Parent(), nullptr);
}

TEST_F(VehiclesTest, TheTrafficWatchesItsAnchorOnceRideAfterRide) {
  traffic::TrafficLaneManager* traffic = nullptr;
  for (int ride = 0; ride < 3; ++ride) {
    StartRide(kCar);
    traffic = scene->Get<traffic::TrafficLaneManager>();
    ASSERT_NE(traffic, nullptr);
    // A ride that added the anchor without the last one being taken off would make this 2, then 3,
    // as the rides go by.
    EXPECT_EQ(traffic->MonitoredTransformCount(), 1) << "ride " << ride;
    h->Home();
  }
  StartRide(kCar);
  // Fills the roads a second time within the same ride, where the anchor is already being watched
  // and must not be added again.
  h->RespawnTraffic();  // as Continue does after a mission
  EXPECT_EQ(traffic->MonitoredTransformCount(), 1) << "after a second fill";
}

TEST_F(VehiclesTest, ANewVehicleDoesNotTakeTheTrafficAnchorDownWithTheOldOne) {
  StartRide(kCar);
  // The anchor is a child of the first vehicle at this point, and destroying a parent destroys its
  // children. Play has to free it before the old vehicle goes.
  ASSERT_EQ(h->TransformForTraffic->Parent(), h->PlayerCar.Get());
  h->Play(kBike);
  // Runs past the 2.9 s of loading, after which the anchor has to sit on the new vehicle.
  Seconds(3);
  ASSERT_TRUE(h->TransformForTraffic);
  EXPECT_EQ(h->TransformForTraffic->Parent(), h->PlayerCar.Get());
}

// ------------------------------------------------------------------ getting in and out

TEST_F(VehiclesTest, GettingIntoACarHidesTheCharacterAndStartsTheEngine) {
  StartRide(kCar);
  // Leaves the camera in another mode first, or the reset to the near view on entry could not be
  // seen.
  Camera().NextCameraMode();
  ASSERT_EQ(Camera().Mode(), packages::CameraMode::ChaseFar);
  h->EnterExitPlayer();
  EXPECT_TRUE(EnterExit().isPlayerIn);
  // As a child of the vehicle the hidden character travels with it, and getting out has to detach
  // it again.
  EXPECT_EQ(h->Player->Parent(), h->PlayerCar.Get());
  EXPECT_FALSE(h->Player->Showing());
  EXPECT_TRUE(h->MainCamera->Showing());
  EXPECT_EQ(Camera().Mode(), packages::CameraMode::ChaseNear) << "every entry starts in the chase view";
  EXPECT_EQ(Camera().target.Get(), h->PlayerCar.Get());
  EXPECT_TRUE(Car().engineRunning);
  EXPECT_TRUE(Car().canControl);
  EXPECT_TRUE(Showing("Canvas/GamePlay/CarControlls"));
  EXPECT_FALSE(Showing("Canvas/GamePlay/FpsControlls"));
  EXPECT_TRUE(Showing("Canvas/GamePlay/EnterExitPlayer/PlayerIcon"));
  EXPECT_FALSE(Showing("Canvas/GamePlay/EnterExitPlayer/CarIcon"));
  EXPECT_TRUE(h->CarControlsOptionPause->ActiveSelf());
  EXPECT_FALSE(h->FpsControlOptionsPause->ActiveSelf());
}

TEST_F(VehiclesTest, AnExitWithinTheLockOutIsIgnored) {
  StartRide(kCar);
  h->EnterExitPlayer();
  Seconds(0.5);
  h->EnterExitPlayer();
  EXPECT_TRUE(EnterExit().isPlayerIn) << "half a second after getting in";
  // 0.5 s and 0.6 s make 1.1 s since entry, which is past the lock-out.
  Seconds(0.6);
  h->EnterExitPlayer();
  EXPECT_FALSE(EnterExit().isPlayerIn);
}

TEST_F(VehiclesTest, GettingOutPutsTheCharacterUprightBesideTheVehicle) {
  StartRide(kCar);
  GetIn();
  engine::Transform& car = h->PlayerCar->GetTransform();
  car.SetPosition({100, 5, 50});
  // Pitch and roll must not reach the character. It keeps just the heading of 90 degrees and
  // stands upright beside the tilted car.
  car.SetEulerAngles({20, 90, 10});  // tilted on a slope
  h->EnterExitPlayer();
  EXPECT_EQ(h->Player->Parent(), nullptr);
  EXPECT_TRUE(h->Player->Showing());
  // The place is 1.5 units along the vehicle's own negative X, so it turns and tilts with the
  // vehicle although the character's rotation does not tilt.
  ExpectNear(PositionOf(h->Player), car.TransformPoint({-1.5f, 0, 0}), "get-out position");
  const Vec3 euler = h->Player->GetTransform().EulerAngles();
  EXPECT_NEAR(euler.x, 0, 1e-3f);
  EXPECT_NEAR(euler.z, 0, 1e-3f);
  EXPECT_NEAR(euler.y, 90, 1e-3f);
  EXPECT_FALSE(h->MainCamera->ActiveSelf());
  EXPECT_FALSE(Car().canControl);
  EXPECT_FALSE(Car().engineRunning);
  EXPECT_TRUE(Showing("Canvas/GamePlay/FpsControlls"));
  EXPECT_FALSE(Showing("Canvas/GamePlay/CarControlls"));
  EXPECT_TRUE(Showing("Canvas/GamePlay/EnterExitPlayer/CarIcon"));
}

TEST_F(VehiclesTest, KeepEnginesAliveLeavesTheEngineRunningOnExit) {
  StartRide(kCar);
  // Shared by the scene, so it is set once the ride has begun and before the exit that reads it.
  scene->Shared<packages::CarPackageSettings>().keepEnginesAlive = true;
  GetIn();
  h->EnterExitPlayer();
  EXPECT_TRUE(Car().engineRunning);
  EXPECT_FALSE(Car().canControl);
}

TEST_F(VehiclesTest, AMotorbikeTakesItsRiderAndItsOwnControls) {
  StartRide(kBike);
  EXPECT_TRUE(Showing("Canvas/GamePlay/EnterExitPlayer/Bikeicon"));
  GetIn();
  EXPECT_TRUE(Bike().riderOn);
  EXPECT_TRUE(Showing("Canvas/GamePlay/BikeControls"));
  EXPECT_FALSE(Showing("Canvas/GamePlay/CarControlls"));
  // The pause screen's choice of car controls has no use on a motorbike, so it stays hidden here
  // although it shows for a car.
  EXPECT_FALSE(h->CarControlsOptionPause->ActiveSelf());
  h->EnterExitPlayer();
  EXPECT_FALSE(Bike().riderOn);
  EXPECT_FALSE(Showing("Canvas/GamePlay/BikeControls"));
  EXPECT_TRUE(Showing("Canvas/GamePlay/EnterExitPlayer/Bikeicon"));
}

TEST_F(VehiclesTest, TheRKeyGetsInAndOut) {
  StartRide(kCar);
  PressKey(engine::Key::R);
  EXPECT_TRUE(EnterExit().isPlayerIn);
  // An entry by key starts the same lock-out as the button, so the second press waits until it is
  // over.
  Seconds(1.1);
  PressKey(engine::Key::R);
  EXPECT_FALSE(EnterExit().isPlayerIn);
}

TEST_F(VehiclesTest, AnEmptyCarCannotBeControlled) {
  StartRide(kCar);
  // Control is forced on from outside with nobody in the car. The vehicle's own frame update has
  // to take it away again.
  Car().canControl = true;
  Frame();
  EXPECT_FALSE(Car().canControl);
}

// ------------------------------------------------------------------ reset and camera

TEST_F(VehiclesTest, ResetPutsTheVehicleUprightOnItsHeadingAndLiftsIt) {
  for (int vehicle : {kCar, kBike}) {
    StartRide(vehicle);
    engine::Transform& t = h->PlayerCar->GetTransform();
    t.SetPosition({3, 1, 4});
    t.SetEulerAngles({0, 45, 170});  // on its roof
    // Starting the ride may already have played clicks, so just the increase is checked.
    const int clicks = ClicksHeard();
    h->ResetCar();
    EXPECT_EQ(ClicksHeard(), clicks + 1);
    // The lift is half a unit, from 1 to 1.5, and the vehicle does not move sideways. The roll of
    // 170 degrees goes while the heading of 45 stays.
    ExpectNear(t.Position(), {3, 1.5f, 4}, "lifted");
    ExpectNear(t.Up(), engine::Vec3Up(), "upright");
    EXPECT_NEAR(t.EulerAngles().y, 45, 1e-3f);
    scene.reset();
  }
}

TEST_F(VehiclesTest, TheCameraButtonCyclesThroughTheThreeModes) {
  StartRide(kCar);
  GetIn();
  using packages::CameraMode;
  // Getting in sets the near view, so three presses go through the other two modes and come back
  // to it.
  for (CameraMode expected : {CameraMode::ChaseFar, CameraMode::Hood, CameraMode::ChaseNear}) {
    ASSERT_TRUE(Tap("Canvas/GamePlay/CarControlls/ChangeCamera"));
    EXPECT_EQ(Camera().Mode(), expected);
  }
}

// ------------------------------------------------------------------ water

TEST_F(VehiclesTest, WaterRespawnsTheVehicleAtTheNearestPointEveryTime) {
  StartRide(kCar);
  GetIn();
  struct Case {
    Vec3 fallAt;
    int expectedPoint;
  };
  ASSERT_EQ(h->Respawn_Objects.size(), 6u);
  // Copied before the vehicle is moved about. They serve both as places to fall near and as the
  // expected results.
  const Vec3 p4 = PositionOf(h->Respawn_Objects[4]);
  const Vec3 p0 = PositionOf(h->Respawn_Objects[0]);
  // After respawning at point 4, point 0 is still a candidate.
  const Case cases[] = {{p4 + Vec3(5, -3, 5), 4}, {p0 + Vec3(0, -3, 1), 0}, {p4, 4}};
  // The order matters: the third fall goes back to point 4 after a respawn at point 0, so a point
  // that was struck off after use would be missed. The flag checked last in the loop has to be
  // down again, or the next fall would be ignored.
  for (const Case& c : cases) {
    h->PlayerCar->GetTransform().SetPosition(c.fallAt);
    h->DroppedIntoWater();
    EXPECT_TRUE(Showing("Canvas/blackScreen"));
    // Until the move, the vehicle is held by a stopped engine and a drag of 10, and the camera
    // stops following it.
    EXPECT_FALSE(Camera().Enabled());
    EXPECT_FALSE(Car().engineRunning);
    EXPECT_FLOAT_EQ(Car().bodyDrag, 10);
    // The move comes one second after the fall, behind the black screen. The screen lifts 1.5 s
    // later, at about 2.5 s, and the engine starts again by then.
    Seconds(1.05);
    ExpectNear(PositionOf(h->PlayerCar), PositionOf(h->Respawn_Objects[c.expectedPoint]), "respawn");
    EXPECT_TRUE(Camera().Enabled());
    // A car returns to a drag of 0.05, whereas a motorbike returns to 0.
    EXPECT_FLOAT_EQ(Car().bodyDrag, 0.05f);
    EXPECT_TRUE(Showing("Canvas/blackScreen"));
    Seconds(1.5);
    EXPECT_FALSE(Showing("Canvas/blackScreen"));
    EXPECT_TRUE(Car().engineRunning);
    EXPECT_FALSE(h->respawingOnce);
  }
}

TEST_F(VehiclesTest, OnlyAWaterVolumeStartsTheRespawn) {
  StartRide(kCar);
  // Left without the water tag. It goes first, because once the sea has set the flag a wrong
  // reaction to the kerb could not be seen.
  engine::GameObject& kerb = scene->CreateObject("Kerb");
  engine::GameObject& sea = scene->CreateObject("Sea");
  sea.SetTag("Water");
  auto& kerbCollider = kerb.AddComponent<engine::BoxCollider>();
  auto& seaCollider = sea.AddComponent<engine::BoxCollider>();
  EnterExit().OnTriggerEnter(kerbCollider);
  EXPECT_FALSE(h->respawingOnce);
  EnterExit().OnTriggerEnter(seaCollider);
  EXPECT_TRUE(h->respawingOnce);
  EXPECT_TRUE(Showing("Canvas/blackScreen"));
}

TEST_F(VehiclesTest, ASecondWaterContactDuringARespawnIsIgnored) {
  StartRide(kCar);
  h->DroppedIntoWater();
  Seconds(0.5);
  // Moved while the first respawn is still waiting, so the nearest point is now number 3 whatever
  // it was at the first contact.
  h->PlayerCar->GetTransform().SetPosition(PositionOf(h->Respawn_Objects[3]));
  h->DroppedIntoWater();
  // 1.1 s after the first contact, when its move is done. A respawn begun by the second contact
  // would not be due before 1.5 s.
  Seconds(0.6);
  const Vec3 afterFirst = PositionOf(h->PlayerCar);
  ExpectNear(afterFirst, PositionOf(h->Respawn_Objects[3]), "one respawn, from where it stood");
  // Runs to 3.1 s, past the 3.0 s at which a second respawn would have lifted its black screen.
  Seconds(2);
  EXPECT_FALSE(Showing("Canvas/blackScreen"));
  ExpectNear(PositionOf(h->PlayerCar), afterFirst, "no second respawn");
}

TEST_F(VehiclesTest, OnEqualDistancesTheEarliestRespawnPointWins) {
  StartRide(kCar);
  // Whole metres, so that equal distances come out exactly equal.
  const Vec3 at(600, 280, 400);
  h->PlayerCar->GetTransform().SetPosition(at);
  // Sets the whole list 200 away first, since the next two lines then bring points 2 and 5 to
  // exactly 100. The earlier one is kept, so a later point has to be strictly nearer to replace
  // it.
  for (const auto& point : h->Respawn_Objects) point->GetTransform().SetPosition(at + Vec3(0, 0, 200));
  h->Respawn_Objects[2]->GetTransform().SetPosition(at + Vec3(0, 0, -100));
  h->Respawn_Objects[5]->GetTransform().SetPosition(at + Vec3(100, 0, 0));
  h->DroppedIntoWater();
  Seconds(1.1);
  ExpectNear(PositionOf(h->PlayerCar), at + Vec3(0, 0, -100), "respawn");
  // The distances stay readable after the respawn, with one entry per point in the list's order.
  EXPECT_FLOAT_EQ(h->Dist[2], 100);
  EXPECT_FLOAT_EQ(h->Dist[5], 100);
  EXPECT_FLOAT_EQ(h->Dist[0], 200);
}

TEST_F(VehiclesTest, AMotorbikeInWaterLetsGoOfItsInputsAndIsReset) {
  StartRide(kBike);
  GetIn();
  // Both inputs are held down at the moment of the fall. If they were kept, the motorbike would
  // drive off from the respawn point by itself.
  h->Accelration(1);
  h->Nitro(true);
  h->PlayerCar->GetTransform().SetEulerAngles({0, 30, 80});
  h->DroppedIntoWater();
  EXPECT_EQ(Bike().accelerateForward, 0);
  EXPECT_FALSE(Bike().shiftPressed);
  // The motorbike is set upright at the fall itself, before the delayed move to a respawn point.
  ExpectNear(h->PlayerCar->GetTransform().Up(), engine::Vec3Up(), "reset upright");
  EXPECT_FLOAT_EQ(Bike().bodyDrag, 10);
  Seconds(1.1);
  EXPECT_FLOAT_EQ(Bike().bodyDrag, 0);
}

TEST_F(VehiclesTest, WaterDuringAMissionFailsItOneSecondAfterTheBlackScreenLifts) {
  StartRide(kCar);
  // Raising the flag is enough to make the fall count against a mission, so no mission has to be
  // built.
  h->mission_continue = true;
  h->DroppedIntoWater();
  // Just short of the 2.5 s at which the black screen lifts. The next 0.1 s crosses it, and the
  // sound comes with the lifting.
  Seconds(2.45);
  EXPECT_EQ(SoundsHeard("MF_sound"), 0);
  Seconds(0.1);
  EXPECT_FALSE(Showing("Canvas/blackScreen"));
  EXPECT_EQ(SoundsHeard("MF_sound"), 1);
  // The failure is scheduled but not yet reported, so the sound is heard a second before the
  // result. The last wait of 1.05 s runs past that second.
  EXPECT_TRUE(h->IsInvoking("Mission_Failed_Fn"));
  EXPECT_FALSE(log.Contains("mission: failed"));
  Seconds(1.05);
  EXPECT_TRUE(log.Contains("mission: failed"));
}

}  // namespace
}  // namespace game::testing
