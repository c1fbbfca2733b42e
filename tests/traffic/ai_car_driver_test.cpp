// A traffic car knocked out of its lane: weapon hits and collisions, what each of the manager's
// actions does with it, the sounds of a crash, and the rejoin at the end of a drive back.
#include "ai_car_scene.h"
#include "engine/physics/collision.h"
#include "tests/traffic/traffic_templates.h"

namespace traffic::testing {
namespace {

// Sets the manager's action, makes a car, strikes it through its handler and reads the outcome
// from the lane record, the body, the wheels, the health and the audio history. The action goes in
// before the blow, because the handler looks to the manager to decide whether the car leaves its
// lane. Collision cases let 0.2 s pass between making the car and hitting it, since a new car
// ignores hits at first. The last two cases set up their state by hand and run one physics step,
// so neither needs a floor or a real drive.
struct DetachCase {
  ActionWhenHit action;
  bool leavesLane;
  bool hazards;
  bool waitsToPlan;  // a rejoin delay starts
};

class DetachTest : public AICarScene, public ::testing::WithParamInterface<DetachCase> {};

TEST_P(DetachTest, AShotDamagesTheCarAndTheActionDecidesWhetherItLeavesItsLane) {
  const DetachCase c = GetParam();
  manager->TrafficActionWhenHit = c.action;
  MakeCar();
  // With the colliders off beforehand, finding them enabled after the shot shows that leaving the
  // lane switched them on.
  handler->SetWheelCollidersActive(false);  // as in its lane
  // Interpolation starts switched on so that the None expected for StopBecomePhysical is a real
  // change and not the starting value.
  body->SetInterpolation(engine::Interpolation::Interpolate);
  // Counted before the shot, so routines that already run do not matter and the difference is the
  // rejoin delay alone.
  const std::size_t routines = scene.RoutineCount();
  handler->OnWeaponAttack(0.1f);
  EXPECT_FLOAT_EQ(handler->VehicleHealth, 0.5f) << "five times the weapon's damage";
  EXPECT_TRUE(handler->SmokeEffect());
  EXPECT_EQ(!record->IsOnRoad, c.leavesLane);
  EXPECT_EQ(!body->IsKinematic(), c.leavesLane);
  EXPECT_EQ(body->UseGravity(), c.leavesLane);
  for (auto* w : wheels) EXPECT_EQ(w->Enabled(), c.leavesLane);
  EXPECT_EQ(handler->HazardsActive(), c.hazards);
  EXPECT_EQ(LitShown(), c.hazards);
  EXPECT_EQ(scene.RoutineCount(), routines + (c.waitsToPlan ? 1 : 0));
  if (c.action == ActionWhenHit::StopBecomePhysical) {
    EXPECT_EQ(body->GetInterpolation(), engine::Interpolation::None);
  }
}

// Hazards and the rejoin delay exclude each other here: a car that just stops lights its hazards
// and plans nothing, while one that will drive back starts a delay and keeps them dark.
INSTANTIATE_TEST_SUITE_P(
    Actions, DetachTest,
    ::testing::Values(DetachCase{ActionWhenHit::NothingIgnoreCollisions, false, false, false},
                      DetachCase{ActionWhenHit::StopBecomePhysical, true, true, false},
                      DetachCase{ActionWhenHit::SmartAIDynamicallyRejoin, true, false, true}));

TEST_F(AICarScene, EachShotAtACarOffItsLaneStartsAFurtherRejoinDelay) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  const std::size_t routines = scene.RoutineCount();
  handler->OnWeaponAttack(0.1f);
  handler->OnWeaponAttack(0.1f);
  EXPECT_EQ(scene.RoutineCount(), routines + 2);
  // Two shots of 0.1 cost 0.5 each: 1 -> 0.5 -> 0.
  EXPECT_FLOAT_EQ(handler->VehicleHealth, 0);
  // Just longer than the two-second wait before a drive back is planned.
  Seconds(2.1);
  EXPECT_EQ(scene.RoutineCount(), routines) << "both delays have run out";
}

TEST_F(AICarScene, AnUnknownActionIsReportedAndTheCarStaysInItsLane) {
  // The cast gives a value outside the three actions tried above, to reach the branch that only
  // logs.
  manager->TrafficActionWhenHit = static_cast<ActionWhenHit>(7);
  MakeCar();
  engine::CaptureLog log;
  handler->DetachVehicleFromRails();
  EXPECT_TRUE(log.Contains(
      "This TrafficLaneManager action when hit does is not setup on how to handle a collision!"));
  EXPECT_TRUE(record->IsOnRoad);
}

// ------------------------------------------------------------------------------ collisions

class CollisionTest : public AICarScene {
 protected:
  // The sound source and both clips are on the manager before a test makes its car. The clip names
  // matter: HitSounds and the sound cases recognise a crash by them.
  CollisionTest() {
    GameObject& hitObj = scene.CreateObject("HitSource");
    hitSource = &hitObj.AddComponent<engine::AudioSource>();
    manager->HitSource = hitSource;
    manager->BigHitSound = std::make_shared<engine::AudioClip>(engine::AudioClip{"BigHit", 22050, {0}});
    manager->SmallHitSound =
        std::make_shared<engine::AudioClip>(engine::AudioClip{"SmallHit", 22050, {0}});
    player = &scene.CreateObject("PlayerCar");
    player->SetLayer(kPlayerLayer);
    wall = &scene.CreateObject("Wall");
  }
  // A hit from `other` at a relative speed, touching at `point`.
  void Hit(GameObject& other, float speed, Vec3 point = Vec3(1, 0.5f, 2)) {
    // No rigidbody is filled in, so these hits carry no body to share the blow with; they test
    // sound, damage, sparks and leaving the lane.
    engine::Collision c;
    c.gameObject = &other;
    c.relativeVelocity = Vec3(0, 0, -speed);
    engine::ContactPoint contact;
    contact.point = point;
    c.contacts.push_back(contact);
    handler->OnCollisionEnter(c);
  }

  // Crash sounds played so far (the burning loop counts in the history too).
  int HitSounds() const {
    int n = 0;
    for (const engine::PlayedSound& p : audio.History())
      if (p.clip == "BigHit" || p.clip == "SmallHit") ++n;
    return n;
  }

  engine::AudioSource* hitSource = nullptr;
  GameObject* player = nullptr;
  GameObject* wall = nullptr;
};

struct SoundCase {
  float speed;
  const char* clip;
  float scale;
};

class CrashSoundTest : public CollisionTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(CrashSoundTest, HarderHitsPlayTheBigClipLouder) {
  const SoundCase c = GetParam();
  MakeCar();
  Seconds(0.2);
  Hit(*wall, c.speed, Vec3(3, 1, 4));
  // Stops the test unless exactly one sound was played, as back() on an empty history would be
  // undefined.
  ASSERT_EQ(audio.History().size(), 1u);
  EXPECT_EQ(audio.History().back().clip, c.clip);
  EXPECT_NEAR(audio.History().back().volumeScale, c.scale, 1e-5f);
  // The pitch may vary by a tenth around 1, so a range is checked and not a value.
  EXPECT_GE(hitSource->pitch, 0.9f);
  EXPECT_LE(hitSource->pitch, 1.1f);
  EXPECT_EQ(hitSource->GetTransform().Position(), Vec3(3, 1, 4)) << "the sound moves to the hit";
}

// The rows fit speed / 15 held to 0.3..1 for the small clip and speed / 40 capped at 2 for the big
// one, which takes over at 30. So 3 gives 0.2, raised to 0.3; 29.9 gives 1.99, cut to 1; 30 gives
// 0.75; 100 gives 2.5, cut to 2.
INSTANTIATE_TEST_SUITE_P(Speeds, CrashSoundTest,
                         ::testing::Values(SoundCase{3, "SmallHit", 0.3f},
                                           SoundCase{10, "SmallHit", 10 / 15.0f},
                                           SoundCase{29.9f, "SmallHit", 1.0f},
                                           SoundCase{30, "BigHit", 0.75f},
                                           SoundCase{60, "BigHit", 1.5f},
                                           SoundCase{100, "BigHit", 2.0f}));

// A hit at 10 m/s or more throws the manager's next pooled spark at the first contact point; a
// softer one throws none. The car scene's manager has no spark template, so it gets one here.
TEST_F(CollisionTest, AHitOfTenOrMoreThrowsAPooledSparkAtTheFirstContact) {
  manager->HitParticle = &SparkTemplate();
  // The pool is built from the template, so HitParticle has to be set first.
  manager->CreateSparkPool();
  ASSERT_EQ(manager->SparkPool.size(), 5u);
  // Counts over the whole pool, so a spark started at the wrong index shows up too.
  const auto playing = [&] {
    int n = 0;
    for (const SparkData& spark : manager->SparkPool) n += spark.Particle->IsPlaying() ? 1 : 0;
    return n;
  };
  const auto sparkAt = [&](std::size_t i) {
    return manager->SparkPool[i].Obj->GetTransform().Position();
  };
  MakeCar();
  Seconds(0.2);

  Hit(*wall, 9.9f, Vec3(3, 1, 4));
  EXPECT_EQ(playing(), 0) << "9.9 m/s";
  EXPECT_EQ(sparkAt(0), Vec3(0)) << "the pool's first spark stays where it was made";

  // The soft hit also starts the short time in which further collisions are ignored, so it has to
  // pass before the next one.
  Seconds(0.2);
  engine::Collision c;
  c.gameObject = wall;
  // The length is sqrt(36 + 64) = 10, while neither component reaches 10 alone, so the threshold
  // must be on the full relative speed.
  c.relativeVelocity = Vec3(6, 0, -8);  // 10 m/s
  // The two contacts lie on opposite sides: using the last one or their average, (0, 1, 0), would
  // put the spark visibly elsewhere.
  for (const Vec3& at : {Vec3(5, 1, 6), Vec3(-5, 1, -6)}) {
    engine::ContactPoint contact;
    contact.point = at;
    c.contacts.push_back(contact);
  }
  handler->OnCollisionEnter(c);
  EXPECT_TRUE(manager->SparkPool[0].Particle->IsPlaying()) << "10 m/s";
  EXPECT_EQ(sparkAt(0), Vec3(5, 1, 6)) << "at the first contact";
  EXPECT_EQ(playing(), 1);

  Seconds(0.2);
  // A soft hit must not use up a place in the pool either; the hard hit after it still gets index
  // 1.
  Hit(*wall, 9.9f, Vec3(3, 1, 4));
  EXPECT_FALSE(manager->SparkPool[1].Particle->IsPlaying()) << "the next one is not used";
  EXPECT_EQ(sparkAt(0), Vec3(5, 1, 6));
  Seconds(0.2);
  Hit(*player, 30, Vec3(-2, 0.5f, 1));
  EXPECT_TRUE(manager->SparkPool[1].Particle->IsPlaying()) << "the pool's next spark";
  EXPECT_EQ(sparkAt(1), Vec3(-2, 0.5f, 1));
}

TEST_F(CollisionTest, APlayerHitCostsPointEightAndTakesTheCarOffItsLane) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  Seconds(0.2);
  // Capturing starts before the hit, because the notice is logged while the collision is handled.
  engine::CaptureLog log;
  Hit(*player, 20);
  EXPECT_FLOAT_EQ(handler->VehicleHealth, 0.2f);
  EXPECT_FALSE(record->IsOnRoad);
  EXPECT_TRUE(log.Contains("Developer notice! Call RestorePlayerVelocity in your vehicle script here!"));
}

TEST_F(CollisionTest, OtherBodiesDoNoDamageButStillKnockTheCarOff) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  Seconds(0.2);
  engine::CaptureLog log;
  Hit(*wall, 20);
  EXPECT_EQ(handler->VehicleHealth, 1);
  EXPECT_FALSE(record->IsOnRoad);
  EXPECT_FALSE(log.Contains("Developer notice! Call RestorePlayerVelocity in your vehicle script here!"));
}

// Damage and leaving the lane are decided separately: the action settles the second, and the
// player's 0.8 is taken regardless.
TEST_F(CollisionTest, WhenHitsAreIgnoredThePlayerStillDamagesTheCarInItsLane) {
  MakeCar();  // NothingIgnoreCollisions
  Seconds(0.2);
  Hit(*player, 20);
  EXPECT_FLOAT_EQ(handler->VehicleHealth, 0.2f);
  EXPECT_TRUE(record->IsOnRoad);
}

TEST_F(CollisionTest, ACollisionSoonAfterAnotherDoesNothingAtAll) {
  MakeCar();
  Seconds(0.2);
  Hit(*player, 20);
  Seconds(0.04);  // two frames: 0.04 s
  Hit(*player, 40);
  EXPECT_EQ(HitSounds(), 1);
  EXPECT_FLOAT_EQ(handler->VehicleHealth, 0.2f);
  // Now 0.14 s after the first hit, which is past the quiet time, so this one counts.
  Seconds(0.1);
  Hit(*player, 40);
  EXPECT_EQ(HitSounds(), 2);
  EXPECT_TRUE(handler->IsDestroyed) << "1 -> 0.2 -> -0.6";
}

TEST_F(CollisionTest, TheDebugActionTakesTheCarOffWithoutSoundOrDamage) {
  manager->TrafficActionWhenHit = ActionWhenHit::StopBecomePhysical;
  MakeCar();
  Seconds(0.2);
  // Goes straight to the action without a collision, hence no clip and full health, yet the same
  // hazards as a shot brings under this action.
  handler->DebugBringOffRoad();
  EXPECT_TRUE(audio.History().empty());
  EXPECT_EQ(handler->VehicleHealth, 1);
  EXPECT_FALSE(record->IsOnRoad);
  EXPECT_TRUE(handler->HazardsActive());
}

TEST_F(CollisionTest, AWreckIgnoresCollisions) {
  MakeCar();
  // Takes health from 1 to -0.6, which wrecks the car.
  handler->DamageVehicle(1.6f);
  // Outlasts the new car's quiet time, so the silence below comes from the wreck and not from the
  // delay.
  Seconds(0.2);
  Hit(*player, 50);
  EXPECT_EQ(HitSounds(), 0);
}

// --------------------------------------------------------------------------------- rejoin

TEST_F(AICarScene, AtTheEndOfItsDriveTheCarRejoinsItsLane) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  // This action leaves the hazards dark, so they are lit by hand to show that the rejoin puts them
  // out.
  handler->SetHazardsActive(true);
  // A shot of zero damage knocks the car off its lane and leaves its health whole.
  handler->OnWeaponAttack(0);
  ASSERT_FALSE(record->IsOnRoad);
  Seconds(0.5);
  // Still within the two-second wait, so no route of its own exists; the two flags stand in for a
  // drive that has just arrived.
  handler->PathData.HasPathGenerated = true;
  handler->PathData.HasReachedDestination = true;
  Steps(1);
  EXPECT_TRUE(record->IsOnRoad);
  EXPECT_TRUE(body->IsKinematic());
  EXPECT_FALSE(handler->HazardsActive());
  for (auto* w : wheels) EXPECT_FALSE(w->Enabled());
  // Cleared so that the next knock starts without a leftover route.
  EXPECT_FALSE(handler->PathData.HasPathGenerated);
  EXPECT_FLOAT_EQ(handler->TimeSinceImpact(), 0.1f) << "so the next collision counts at once";
}

TEST_F(AICarScene, RestoreAIVelocityGivesBackTheLastPhysicsStepsMotion) {
  manager->TrafficActionWhenHit = ActionWhenHit::SmartAIDynamicallyRejoin;
  MakeCar();
  handler->OnWeaponAttack(0);
  // Without gravity the step adds no fall to the velocity that is compared below.
  body->SetUseGravity(false);
  body->SetVelocity(Vec3(3, 0, 4));
  // This step lets the handler record the motion; the velocity is then wiped, as a crash might do,
  // and must come back from that record.
  Steps(1);
  body->SetVelocity(Vec3(0));
  handler->RestoreAIVelocity();
  EXPECT_NEAR(glm::distance(body->Velocity(), Vec3(3, 0, 4)), 0, 0.05f);
}

}  // namespace
}  // namespace traffic::testing
