// Traffic moving along its lanes: progress by the speed rule, spacing behind the vehicle ahead,
// closed roads and intersections held at the lane end, the player in the lane's band, the
// horn, and the straight-line form of far vehicles. The map is in movement_fixture.h.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/graphics/camera.h"
#include "packages/car_controller.h"
#include "tests/traffic/movement_fixture.h"

namespace traffic::testing {
namespace {

TEST_F(Movement, ALoneVehicleAdvancesByItsSpeedAndSpeedsUpToFull) {
  const struct {
    const char* what;
    float dt;
    Vec3 player;  // beside the lane, out of its band
  } cases[] = {
      {"far, physics steps", 0.02f, kFarAway},
      {"far, frames", 1.0f / 60.0f, kFarAway},
      {"near", 0.02f, {20, 0, 260}},
  };
  for (const auto& c : cases) {
    Clear();
    const int id = Put(4, 0, 0.1f, 0.0f);
    player->GetTransform().SetPosition(c.player);
    const float L = Length(4, 0);
    float progress = 0.1f, speed = 0.0f;
    for (int i = 0; i < 150; ++i) {
      Step(1, c.dt);
      if (speed < 1.0f) speed += c.dt;
      progress += speed * 15.0f * c.dt / L;
      const Place at = Find(id);
      ASSERT_NEAR(at.slot->VehicleProgress, progress, 1e-4f) << c.what << " step " << i;
      ASSERT_FLOAT_EQ(at.slot->VehicleSpeed, speed) << c.what << " step " << i;
    }
    EXPECT_GE(speed, 1.0f) << c.what;
    EXPECT_LT(speed, 1.0f + c.dt) << c.what << ": the speed-up stops once full";
    EXPECT_EQ(manager->GetCarData()[std::size_t(id)].Speed, speed) << c.what;
    ExpectRecordsConsistent();
  }
}

TEST_F(Movement, TheFramePassesMoveSlotsOnEveryRoadWhereverTheyWerePut) {
  // The passes walk the roads known to hold slots; slots put straight into a lane, onto roads
  // the passes had found empty, and slots passed on to a road further down in the same walk
  // must move all the same.
  const int a = Put(7, 0, 0.2f);
  scene.RunFrame(kStep);
  const int b = Put(8, 0, 0.2f);      // road 8 was empty in the last walk
  const int c = Put(0, 0, 0.9999f);  // passes on to road 1 during the walk
  const float before[] = {Find(a).slot->VehicleProgress, 0.2f};
  scene.RunFrame(kStep);
  EXPECT_GT(Find(a).slot->VehicleProgress, before[0]);
  EXPECT_GT(Find(b).slot->VehicleProgress, before[1]);
  const Place passed = Find(c);
  EXPECT_EQ(passed.road, 1);
  EXPECT_GT(passed.slot->VehicleProgress, 0.0f) << "moved on in the walk that passed it on";
  ExpectRecordsConsistent();
}

TEST_F(Movement, TheFramePassesFollowALaneCurveMeasuredAnewOrGone) {
  // The passes keep the lanes' curves and lengths to hand; a lane measured again is driven at
  // its new length from the next frame on, and one whose curve is gone is left standing.
  const int far = Put(8, 0, 0.2f);
  const int other = Put(7, 0, 0.2f);
  scene.RunFrame(kStep);
  const auto advance = [&](int id) {
    const float before = Find(id).slot->VehicleProgress;
    scene.RunFrame(kStep);
    return Find(id).slot->VehicleProgress - before;
  };
  EXPECT_NEAR(advance(far), 15.0f * kStep / 100.0f, 1e-5f);

  LaneBezierHandler& curve = *LaneOf(8, 0).Bezier;
  curve.SetPoint(3, {3000, 50, 200});
  EXPECT_NEAR(curve.GetLength(10, true), 200.0f, 1e-3f);
  EXPECT_NEAR(advance(far), 15.0f * kStep / 200.0f, 1e-5f) << "at the new length";

  scene.Destroy(curve);
  scene.RunFrame(kStep);
  EXPECT_EQ(advance(far), 0.0f) << "a lane without its curve stands still";
  EXPECT_GT(advance(other), 0.0f) << "the rest drives on";
}

TEST_F(Movement, ANearVehiclePassedOnToARoadAlreadyWalkedIsPlacedByTheNextPhysicsStep) {
  // Road 5 leads onto road 1, which the frame's walk has passed when the vehicle gets there;
  // the physics step's placement must still find it on its new lane.
  manager->UpdateMovementOn = UpdateModes::PerPhysicsStep;
  const int id = Put(5, 0, 0.999f);
  player->GetTransform().SetPosition({-10, 0, 195});
  scene.RunFrame(kStep);
  const Place at = Find(id);
  ASSERT_EQ(at.road, 1);
  ASSERT_EQ(at.slot->CalculationMode, 0);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  const Vec3 target = car.LastTargetPosition;
  car.VehicleBody->GetTransform().SetPosition({500, 0, 500});
  scene.RunFrame(kStep);
  EXPECT_EQ(car.VehicleBody->GetTransform().Position(), target);
}

TEST_F(Movement, AFollowerStopsAStoppingDistanceBehindTheVehicleAhead) {
  // The leader waits at the dead end of road 4; sometimes it is knocked off its lane.
  const struct {
    bool stopForOffRoadCars, leaderOnLane, followerStops;
  } cases[] = {
      {true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
  for (const auto& c : cases) {
    Clear();
    manager->StopForOffRoadCars = c.stopForOffRoadCars;
    const int leader = Put(4, 0, 1.0f, 0.0f);
    const int follower = Put(4, 0, 0.6f);
    VehicleTrafficData& leaderCar = manager->GetCarData()[std::size_t(leader)];
    leaderCar.IsOnRoad = c.leaderOnLane;
    Find(leader).slot->TimeUntilNextDistanceCheck = 1000;  // not put back on its lane
    Step(500);
    const AIVehicleLaneData& behind = *Find(follower).slot;
    const float gap = (1.0f - behind.VehicleProgress) * Length(4, 0);
    if (c.followerStops) {
      EXPECT_EQ(behind.VehicleSpeed, 0.0f);
      EXPECT_EQ(behind.LastBlockageReason, BlockageType::AI);
      EXPECT_LE(gap, manager->DistanceBetweenVehicles);
      EXPECT_GT(gap, manager->DistanceBetweenVehicles - 15.0f * kStep * 1.05f);
    } else {
      EXPECT_EQ(behind.VehicleProgress, 1.0f) << "drove through the empty place";
    }
  }
}

// The index in road 0 lane 1's following lanes of the one on `road`.
int ExitTo(MapTrafficData& map, int road) {
  const auto& exits = map.RoadData[0].Lanes[1].JointLanes;
  for (std::size_t i = 0; i < exits.size(); ++i)
    if (exits[i].RoadID == road) return int(i);
  ADD_FAILURE() << "no exit to road " << road;
  return 0;
}

TEST_F(Movement, AClosedExitHoldsOnlyTheVehiclesThatChoseItUntilTheRoadReopens) {
  // Road 0 lane 1 goes on to roads 2 and 3; road 3 is closed.
  manager->CloseRoad(3);
  const int free = Put(0, 1, 0.999f);
  Find(free).slot->ChosenExit = ExitTo(Map(), 2);
  Step(5);
  EXPECT_EQ(Find(free).road, 2) << "its own way was open: the closed one does not hold it";

  const int id = Put(0, 1, 0.9f);
  Find(id).slot->ChosenExit = ExitTo(Map(), 3);
  Step(250);
  Place at = Find(id);
  EXPECT_EQ(at.road, 0);
  EXPECT_EQ(at.slot->VehicleProgress, 1.0f);
  EXPECT_EQ(at.slot->VehicleSpeed, 0.0f);
  EXPECT_EQ(at.slot->ChosenExit, ExitTo(Map(), 3)) << "it keeps to the way it chose";

  manager->ResetAllClosedRoads();
  manager->UpdateAIMovement(Map().RoadData[0], kStep);  // before road 3 moves it on
  at = Find(id);
  EXPECT_EQ(at.road, 3);
  EXPECT_EQ(at.slot->VehicleProgress, 0.0f) << "starts the new lane, and waited at speed 0";
  EXPECT_EQ(at.slot->CalculationMode, 3);
  EXPECT_EQ(at.slot->TimeUntilNextProgressCheck, 0.0f);
  EXPECT_EQ(at.slot->LastBlockageReason, BlockageType::None);
  EXPECT_EQ(at.slot->ChosenExit, -1) << "a new lane, a new choice";
  ExpectRecordsConsistent();
  Step(10);
  EXPECT_GT(Find(id).slot->VehicleProgress, 0.0f);
}

TEST_F(Movement, AVehicleWaitingAtALaneEndChecksAheadLessOftenTheFartherItIs) {
  // Seconds to its next blockage check after one and after two steps at a refused exit: near
  // vehicles count their wait down, far ones are put off again at every refusal, and a dead
  // end puts the check off for good.
  const struct {
    const char* what;
    int road, mode;
    float afterOne, afterTwo;
  } cases[] = {
      {"mode 0", 0, 0, 0.1f - kStep, 0.1f - 2 * kStep},
      {"mode 1", 0, 1, 0.25f - kStep, 0.25f - 2 * kStep},
      {"mode 2", 0, 2, 0.5f - kStep, 0.5f - kStep},
      {"mode 3", 0, 3, 1.0f - kStep, 1.0f - kStep},
      {"dead end", 2, 3, 10.0f - kStep, 10.0f - kStep},
  };
  for (const auto& c : cases) {
    Clear();
    manager->CloseRoad(2);  // one of the two exits of road 0 lane 1
    const int id = Put(c.road, c.road == 0 ? 1 : 0, 1.0f, 0.0f);
    AIVehicleLaneData& slot = *Find(id).slot;
    slot.CalculationMode = c.mode;
    slot.TimeUntilNextDistanceCheck = 100;  // keeps its mode
    if (c.road == 0) slot.ChosenExit = ExitTo(Map(), 2);  // the closed one
    Step();
    EXPECT_NEAR(Find(id).slot->TimeUntilNextProgressCheck, c.afterOne, 1e-5f) << c.what;
    Step();
    EXPECT_NEAR(Find(id).slot->TimeUntilNextProgressCheck, c.afterTwo, 1e-5f) << c.what;
    EXPECT_EQ(Find(id).slot->VehicleProgress, 1.0f) << c.what;
  }
}

TEST_F(Movement, VehiclesPassingOnToTheFollowingLanesKeepOneSlotEachAndTakeBothExits) {
  std::vector<int> ids;
  for (float p : {0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f}) ids.push_back(Put(0, 1, p));
  float speedOnArrival = -1;
  for (int i = 0; i < 1500; ++i) {
    Step();
    ExpectRecordsConsistent();
    const Place first = Find(ids.back());
    if (speedOnArrival < 0 && first.road != 0) speedOnArrival = first.slot->VehicleSpeed;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GE(speedOnArrival, 1.0f) << "the first vehicle found its exits free and kept its speed";
  std::set<int> roads;
  for (int id : ids) roads.insert(Find(id).road);
  EXPECT_EQ(roads, (std::set<int>{2, 3})) << "each exit drawn at random";
}

TEST_F(Movement, IntersectionLanesLetVehiclesInByTheirWaitFlags) {
  const struct {
    const char* what;
    int fromRoad, occupiedLane;
    bool goes;
  } cases[] = {
      {"waiting lane, a plain lane busy", 0, 2, false},
      {"waiting lane, a never-waiting lane busy", 0, 1, true},
      {"waiting lane, itself busy (no spacing inside the box)", 0, 0, true},
      {"plain lane, a waiting lane busy", 5, 0, false},
      {"plain lane, a never-waiting lane busy", 5, 1, true},
  };
  for (const auto& c : cases) {
    Clear();
    Put(1, c.occupiedLane, 0.5f, 0.0f);
    const int id = Put(c.fromRoad, 0, 0.995f);
    Step(25);
    const Place at = Find(id);
    EXPECT_EQ(at.road == 1, c.goes) << c.what;
    if (!c.goes) {
      EXPECT_EQ(at.slot->VehicleProgress, 1.0f) << c.what;
    }
    ExpectRecordsConsistent();
  }
}

TEST_F(Movement, AVehicleWaitingForAClearIntersectionClaimsItAgainstAStreamOfCrossingTraffic) {
  // It waits to take road 1's lane 0, which needs the box clear; a close stream from road 5
  // crosses the box on lane 2 and would keep it busy for the next eight seconds.
  const int waiting = Put(0, 0, 1.0f, 0.0f);
  Find(waiting).slot->ChosenExit = 0;
  std::vector<int> stream = {Put(1, 2, 0.2f)};
  for (int i = 0; i < 10; ++i) stream.push_back(Put(5, 0, 0.97f - 0.06f * float(i)));
  double t = 0;
  while (Find(waiting).road == 0 && t < 20) {
    Step();
    t += kStep;
  }
  EXPECT_LT(t, 3) << "in once the box has emptied for it, not when the stream has passed";
  int held = 0;
  for (int id : stream) held += Find(id).road == 5 ? 1 : 0;
  EXPECT_GE(held, 3) << "the stream waits at its lane end meanwhile";
  Step(1500);
  for (int id : stream) EXPECT_EQ(Find(id).road, 4) << "the claim ends with the vehicle in";
  ExpectRecordsConsistent();
}

TEST_F(Movement, AFarVehicleWaitsAtATurningPathUntilTheOneAheadIsAStoppingDistanceIn) {
  // Both far from the player: neither looks into the following lanes.
  const int ahead = Put(1, 0, 0.15f, 0.0f);  // 3 m into the turning path, standing
  const int follower = Put(0, 0, 0.995f);
  Step(25);
  ASSERT_EQ(Find(follower).road, 0) << "it would stand 3 m behind the one ahead";
  EXPECT_EQ(Find(follower).slot->VehicleProgress, 1.0f);
  // The one ahead drives on; once it is a stopping distance in, the follower enters.
  LaneOf(1, 0).ActiveAIVehicles[0].VehicleSpeed = 1.0f;
  Step(50);
  EXPECT_NE(Find(ahead).road, 0);
  const Place at = Find(follower);
  EXPECT_NE(at.road, 0);
  if (at.road == Find(ahead).road) {
    EXPECT_GE(std::abs(Find(ahead).slot->VehicleProgress - at.slot->VehicleProgress) *
                  Length(at.road, at.lane),
              4.2f);
  }
  ExpectRecordsConsistent();
}

TEST_F(Movement, TwoVehiclesReachingOneLaneInTheSamePassDoNotShareItsStart) {
  // Road 1 lanes 0 and 2 both lead on to road 4; their vehicles arrive at once.
  const int a = Put(1, 0, 0.999f);
  const int b = Put(1, 2, 0.999f);
  Step();
  const Place first = Find(a), second = Find(b);
  EXPECT_NE(first.road == 4, second.road == 4) << "one joins, the other waits for its room";
  Step(200);
  const float gap = std::abs(Find(a).slot->VehicleProgress - Find(b).slot->VehicleProgress);
  if (Find(a).road == Find(b).road) {
    EXPECT_GT(gap * Length(4, 0), 5.0f);
  }
  ExpectRecordsConsistent();
}

TEST_F(Movement, APlayerInTheLaneBandAheadStopsANearVehicleAndIsHonkedAt) {
  const struct {
    const char* what;
    float sideways, ahead;
    bool stops;
  } cases[] = {
      {"ahead, in the band", 1.0f, 5.0f, true},
      {"ahead on the other side", -1.5f, 8.0f, true},
      {"behind", 1.0f, -5.0f, false},
      {"ahead, beside the band", 3.0f, 5.0f, false},
      {"beyond the look-ahead", 0.0f, 15.0f, false},
  };
  for (const auto& c : cases) {
    Clear();
    const int id = Put(4, 0, 0.5f);
    const Vec3 at = LaneOf(4, 0).Bezier->GetPosition(0.5f, true);
    player->GetTransform().SetPosition(at + Vec3(c.sideways, 0, c.ahead));
    Step();
    const AIVehicleLaneData& slot = *Find(id).slot;
    EXPECT_EQ(slot.CalculationMode, 0) << c.what;
    EXPECT_EQ(slot.VehicleSpeed == 0.0f, c.stops) << c.what;
    EXPECT_EQ(slot.LastBlockageReason, c.stops ? BlockageType::Player : BlockageType::None)
        << c.what;
    const float pitch = manager->GetCarData()[std::size_t(id)].HornAudio->pitch;
    if (c.stops) {
      EXPECT_GE(slot.TimeUntilHornCanBeUsedAgain, 1.0f - kStep) << c.what;
      EXPECT_LE(slot.TimeUntilHornCanBeUsedAgain, 5.0f) << c.what;
      EXPECT_TRUE(pitch >= 0.9f && pitch <= 1.1f) << c.what;
    } else {
      EXPECT_LE(slot.TimeUntilHornCanBeUsedAgain, 0.0f) << c.what;
    }
  }
}

TEST_F(Movement, AQueueHeldUpByThePlayerHonksOnlyNearThePlayer) {
  // The front vehicle is stopped by the player; the one behind sees Player passed back.
  const int front = Put(4, 0, 0.5f);
  const int back = Put(4, 0, 0.5f - 9.0f / Length(4, 0));
  const Vec3 at = LaneOf(4, 0).Bezier->GetPosition(0.5f, true);
  player->GetTransform().SetPosition(at + Vec3(1, 0, 5));
  Step(2);
  EXPECT_EQ(Find(front).slot->LastBlockageReason, BlockageType::Player);
  const AIVehicleLaneData& queued = *Find(back).slot;
  EXPECT_EQ(queued.LastBlockageReason, BlockageType::Player);
  EXPECT_EQ(queued.VehicleSpeed, 0.0f);
  EXPECT_GT(queued.TimeUntilHornCanBeUsedAgain, 0.0f) << "it honks too";

  // Far from the player (mode 2 or 3) a vehicle never honks.
  AIVehicleLaneData& farSlot = *Find(back).slot;
  farSlot.CalculationMode = 2;
  farSlot.TimeUntilNextDistanceCheck = 100;
  farSlot.TimeUntilHornCanBeUsedAgain = 0;
  Step();
  EXPECT_LE(Find(back).slot->TimeUntilHornCanBeUsedAgain, 0.0f);
}

TEST_F(Movement, AVehicleKnockedOffItsLaneIsPutBackOnceFarAndItsPlaceWaitsForIt) {
  const struct {
    const char* what;
    ActionWhenHit action;
    bool playerNear, putBack, placeMoves;
  } cases[] = {
      {"physical, player near", ActionWhenHit::StopBecomePhysical, true, false, false},
      {"rejoining, player near", ActionWhenHit::SmartAIDynamicallyRejoin, true, false, false},
      {"physical, player far", ActionWhenHit::StopBecomePhysical, false, true, false},
  };
  for (const auto& c : cases) {
    Clear();
    manager->TrafficActionWhenHit = c.action;
    const int id = Put(4, 0, 0.5f);
    VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
    car.IsOnRoad = false;
    if (c.playerNear)
      player->GetTransform().SetPosition(car.VehicleObj->GetTransform().Position() + Vec3(5, 0, 0));
    Step(10);
    EXPECT_EQ(car.IsOnRoad, c.putBack) << c.what;
    if (c.putBack) {
      EXPECT_TRUE(car.VehicleBody->IsKinematic()) << c.what;
      EXPECT_FALSE(car.VehicleBody->UseGravity()) << c.what;
      EXPECT_FALSE(car.IsAllowedOffRoadMovement) << c.what;
    } else {
      EXPECT_FALSE(car.VehicleBody->IsKinematic()) << c.what << ": a physical car near the player";
      EXPECT_EQ(Find(id).slot->VehicleProgress > 0.5f, c.placeMoves) << c.what;
    }
  }
}

TEST_F(Movement, ACarThatGaveUpDrivingBackIsPutOnItsLaneOnlyOutOfTheMainCamerasView) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  const int id = Put(4, 0, 0.5f, 0.0f);  // standing at (0, 0, 370), heading north
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  const Vec3 at(0, 0, 370);
  player->GetTransform().SetPosition(at + Vec3(5, 0, 0));
  GameObject& eye = scene.CreateObject("Camera");
  eye.SetTag("MainCamera");
  eye.GetTransform().SetPosition(at + Vec3(0, 3, -20));
  eye.AddComponent<engine::Camera>();
  // Brought up from underground next to the player; a new car ignores hits for a moment.
  for (int i = 0; i < 50; ++i) scene.RunFrame(kStep);
  ASSERT_LT(Find(id).slot->CalculationMode, 3);
  car.CarHandler->DebugBringOffRoad();
  ASSERT_FALSE(car.IsOnRoad);
  // Wedged beside the road, 8 m from its place in the lane.
  car.VehicleBody->GetTransform().SetPosition(at + Vec3(8, 0, 0));
  car.VehicleBody->SetConstraints(engine::Freeze::All);
  car.VehicleBody->SetVelocity(Vec3(0));
  double t = 0;
  while (!car.CarHandler->HasGivenUpDriveBack() && t < 30) {
    scene.RunFrame(kStep);
    t += kStep;
  }
  ASSERT_TRUE(car.CarHandler->HasGivenUpDriveBack());
  for (int i = 0; i < 50; ++i) scene.RunFrame(kStep);
  EXPECT_FALSE(car.IsOnRoad) << "in view it stays where it is";
  eye.GetTransform().SetEulerAngles(Vec3(0, 180, 0));  // the camera looks away
  scene.RunFrame(kStep);
  EXPECT_TRUE(car.IsOnRoad);
  EXPECT_TRUE(car.VehicleBody->IsKinematic());
  EXPECT_FALSE(car.CarHandler->HasGivenUpDriveBack());
  ExpectRecordsConsistent();
}

TEST_F(Movement, FarVehiclesAreSortedByTheStraightLineFromTheirLaneStartToItsEnd) {
  // Road 6 bows out to x = 1200 at its middle; its chord runs along x = 1000.
  const struct {
    const char* what;
    Vec3 player;
    int mode;
  } cases[] = {
      {"beside the chord, 200 m from the car on its curve", {1000, 0, 200}, 0},
      {"beside the car on its curve, 200 m from the chord", {1200, 0, 200}, 3},
  };
  for (const auto& c : cases) {
    Clear();
    const int id = Put(6, 0, 0.5f, 0.0f);
    player->GetTransform().SetPosition(c.player);
    Step();
    EXPECT_EQ(Find(id).slot->CalculationMode, c.mode) << c.what;
  }
}

TEST_F(Movement, ALaneWithoutLengthIsCrossedAtOnce) {
  // Not a lane the map check lets through, but one that is made by hand.
  LaneBezierHandler& curve = *LaneOf(7, 0).Bezier;
  curve.SetPoint(3, curve.GetPoint(0));
  curve.CachedLength = 0;
  const int id = Put(7, 0, 0.2f);
  Step(5);
  const AIVehicleLaneData& slot = *Find(id).slot;
  EXPECT_EQ(slot.VehicleProgress, 1.0f);
  EXPECT_EQ(slot.VehicleSpeed, 0.0f) << "a dead end";
}

// A loop through one intersection: the plain lane k1 leads onto the short road Q, whose only
// way on is k0, which waits for a clear intersection.
//
//   road 0, ordinary:        P  (0,0,-200) -> (0,0,0), on to k1
//   road 1, intersection 0:  k0 (0,0,18) -> (0,0,30), waits, on to road 3
//                            k1 (0,0,0) -> (0,0,10), on to Q
//   road 2, ordinary:        Q  (0,0,10) -> (0,0,18), on to k0
//   road 3, ordinary:        R  (0,0,30) -> (0,0,330), a dead end
std::vector<RoadSpec> LoopThroughAnIntersection() {
  return {
      {-1, {{{0, 0, -200}, {0, 0, 0}, {{1, 1}}}}},
      {0, {{{0, 0, 18}, {0, 0, 30}, {{3, 0}}, true, false}, {{0, 0, 0}, {0, 0, 10}, {{2, 0}}}}},
      {-1, {{{0, 0, 10}, {0, 0, 18}, {{1, 0}}}}},
      {-1, {{{0, 0, 30}, {0, 0, 330}, {}}}},
  };
}

class Loop : public Movement {
 protected:
  Loop() : Movement(LoopThroughAnIntersection(), 3) {}
};

TEST_F(Loop, AVehicleDoesNotEnterAnIntersectionItCannotLeaveSoTheOneAheadCanGetThrough) {
  // One vehicle is on its way along Q to k0, which needs k1 empty; another comes up to k1,
  // whose way out is Q. Were it to enter k1 and wait there, each would wait for the other.
  const int ahead = Put(2, 0, 0.5f, 0.0f);
  const int behind = Put(0, 0, 0.999f);
  Step(25);
  EXPECT_EQ(Find(behind).road, 0) << "held back before the intersection";
  Step(2000);
  EXPECT_EQ(Find(ahead).road, 3);
  EXPECT_EQ(Find(behind).road, 3) << "both through the loop";
  ExpectRecordsConsistent();
}


// ---------------------------------------------------------------- making way for the horn

// road 0, ordinary: lanes 0 (inner) and 1 (kerb) run north, 3.5 m apart; lane 2 runs south.
// road 1, ordinary: far away, where the vehicles spawn.
std::vector<RoadSpec> TwoWayStreet() {
  return {
      {-1,
       {{{0, 0, 0}, {0, 0, 300}, {}},
        {{3.5f, 0, 0}, {3.5f, 0, 300}, {}},
        {{-3.5f, 0, 300}, {-3.5f, 0, 0}, {}}}},
      {-1, {{{5000, 0, 0}, {5000, 0, 300}, {}}}},
  };
}

class Siren : public Movement {
 protected:
  Siren() : Movement(TwoWayStreet(), 1) {
    playerCar = &player->AddComponent<packages::CarController>();
    playerCar->canControl = true;
  }
  // A vehicle driving at full speed at `progress` of a lane, sorted near the player.
  int Driving(int lane, float progress) {
    const int id = Put(0, lane, progress);
    // Beside the road, near enough for the vehicle's distance check to sort it near.
    player->GetTransform().SetPosition(LaneOf(0, lane).Bezier->GetPosition(progress, true) +
                                       Vec3(15, 0, 0));
    Step(30);
    EXPECT_EQ(Find(id).slot->CalculationMode, 0);
    return id;
  }
  // The player `behind` metres behind the vehicle, facing `yaw`, with the horn held or not.
  void PlayerBehind(int id, float behind, float yaw, bool horn) {
    const Place at = Find(id);
    const Vec3 p = LaneOf(at.road, at.lane).Bezier->GetPosition(at.slot->VehicleProgress, true);
    const Vec3 way = at.lane == 2 ? Vec3(0, 0, -1) : Vec3(0, 0, 1);
    player->GetTransform().SetPosition(p - behind * way);
    player->GetTransform().SetEulerAngles(Vec3(0, yaw, 0));
    if (horn) input.QueueKeyDown(engine::Key::H);
    input.BeginFrame();
  }
  packages::CarController* playerCar = nullptr;
};

TEST_F(Siren, TheHornRightBehindMovesACarToTheNextLowerLaneAndItBlendsAcross) {
  const int id = Driving(1, 0.3f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  PlayerBehind(id, 8, 0, true);
  const float progress = Find(id).slot->VehicleProgress;
  const Vec3 before = car.LastTargetPosition;
  Step();
  const Place now = Find(id);
  ASSERT_EQ(now.lane, 0) << "it gives way to the inner lane";
  EXPECT_NEAR(now.slot->VehicleProgress, progress, 1e-6f) << "beside where it was";
  EXPECT_GT(now.slot->VehicleSpeed, 0.9f) << "at its speed";
  EXPECT_TRUE(car.IsChangingLane);
  EXPECT_NEAR(car.LaneChangePositionOffset.x, 3.5f, 1e-3f);
  EXPECT_LT(glm::distance(car.LastTargetPosition + car.LaneChangePositionOffset, before), 0.5f)
      << "placed where it was, not a lane over at once";
  ExpectRecordsConsistent();

  // 3.4 m to blend at 2.5 m/s: the change ends after about 1.36 s.
  double t = 0;
  while (car.IsChangingLane && t < 3) {
    const float offset = car.LaneChangePositionOffset.x;
    Step();
    t += kStep;
    if (car.IsChangingLane) {
      EXPECT_NEAR(offset - car.LaneChangePositionOffset.x, 2.5f * kStep, 1e-4f);
    }
  }
  EXPECT_NEAR(t, 3.4 / 2.5, 2 * kStep);
  EXPECT_LE(glm::length(car.LaneChangePositionOffset), 0.1f);
  EXPECT_EQ(Find(id).lane, 0) << "the horn behind in the other lane leaves it alone";
}

TEST_F(Siren, ACarThatTurnsFarWhileBlendingAcrossEndsItsLaneChange) {
  const int id = Driving(1, 0.3f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  PlayerBehind(id, 8, 0, true);
  Step();
  ASSERT_TRUE(car.IsChangingLane);
  // The player is gone at once, and the car's next distance check is due.
  player->GetTransform().SetPosition({-3000, 0, 0});
  Find(id).slot->TimeUntilNextDistanceCheck = 0;
  Step(2);
  ASSERT_EQ(Find(id).slot->CalculationMode, 3);
  EXPECT_FALSE(car.IsChangingLane);
  EXPECT_EQ(car.LaneChangePositionOffset, Vec3(0.0f));
}

TEST_F(Siren, NoLaneChangeWhereTheNeighbourLaneIsTakenOrRunsTheOtherWayOrTheHornIsNotForIt) {
  const struct {
    const char* what;
    int lane;
    float behind, yaw;
    bool horn;
    float neighbourOffset;  // metres from the car's place of a vehicle in lane 0; 0: none
  } cases[] = {
      {"a vehicle beside it in the lower lane", 1, 8, 0, true, 0.5f},
      {"a vehicle a little ahead in the lower lane", 1, 8, 0, true, 6},
      {"a vehicle behind in the lower lane", 1, 8, 0, true, -15},
      {"the lower lane runs the other way", 2, 8, 180, true, 0},
      {"no horn", 1, 8, 0, false, 0},
      {"the horn too far behind", 1, 25, 0, true, 0},
      {"the horn's vehicle facing away", 1, 8, 180, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const int id = Driving(c.lane, 0.5f);
    if (c.neighbourOffset != 0) {
      const float p = Find(id).slot->VehicleProgress + c.neighbourOffset / Length(0, 0);
      Put(0, 0, p, 0.0f);
    }
    PlayerBehind(id, c.behind, c.yaw, c.horn);
    Step();
    EXPECT_EQ(Find(id).lane, c.lane);
    EXPECT_FALSE(manager->GetCarData()[std::size_t(id)].IsChangingLane);
    input.QueueKeyUp(engine::Key::H);
    input.BeginFrame();
    ExpectRecordsConsistent();
  }
}

TEST_F(Siren, OnLaneZeroTheHornOnlyLowersTheSpeedCopyAndTheCarStillStopsForWhatIsAhead) {
  const int id = Driving(0, 0.5f);
  VehicleTrafficData& car = manager->GetCarData()[std::size_t(id)];
  PlayerBehind(id, 8, 0, true);
  const float speed = Find(id).slot->VehicleSpeed;
  Step();
  EXPECT_EQ(Find(id).lane, 0);
  EXPECT_EQ(Find(id).slot->LastBlockageReason, BlockageType::PlayerSiren);
  EXPECT_FLOAT_EQ(Find(id).slot->VehicleSpeed, speed) << "the speed factor is left as it was";
  EXPECT_NEAR(car.Speed, speed - kStep, 1e-6f) << "only its copy is lowered";

  // A vehicle standing a few metres ahead: the horn does not push it into that one.
  Put(0, 0, Find(id).slot->VehicleProgress + 5 / Length(0, 0), 0.0f);
  Step();
  EXPECT_EQ(Find(id).slot->VehicleSpeed, 0);
}

}  // namespace
}  // namespace traffic::testing
