// Soldiers in a running mission: what they absorb, how they die, when they start firing and
// what their shots cost the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat_fixture.h"
#include "engine/physics/collision.h"
#include "missions/vehicle_run_over.h"

namespace missions::testing {
namespace {

using engine::Vec3;

// Plays soldiers through a kill mission in a live physics world, checking what wounds them, what
// wakes them and what they cost the player. Some tests go the whole way, with pistol shots,
// trigger boxes and a moving car; others call a handler directly with a hand-made collider or
// collision to isolate one rule. Results are read from the soldier, the mission's kill counter,
// the health bar and the log. The log accumulates, so it is cleared just before the action whose
// messages are checked.
class EnemyBehaviourTest : public CombatFixture {
 protected:
  void SetUp() override { StartCombat(); }
  engine::Animation& AnimOf(EnemyBehaviour& e) { return *e.Object().GetComponent<engine::Animation>(); }
  engine::BoxCollider& HitBox(EnemyBehaviour& e) { return *e.Object().GetComponent<engine::BoxCollider>(); }
  // The sight box sits on a child of its own, apart from the body box that takes hits, so spending
  // one leaves the other enabled.
  engine::GameObject& SightOf(EnemyBehaviour& e) { return *e.Object().FindChild("Triggered"); }
};

TEST_F(EnemyBehaviourTest, ASoldierStartsIdleWithItsFlashHidden) {
  EnemyBehaviour& soldier = SoldierAhead(40);  // beyond its sight
  EXPECT_TRUE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kIdleClip));
  EXPECT_EQ(soldier.health, 2);
  EXPECT_FALSE(soldier.Dead);
  ASSERT_TRUE(soldier.Flash);
  EXPECT_EQ(soldier.Flash.Get(), &soldier.BulletSpawner->Child(0));
  EXPECT_FALSE(soldier.Flash->ActiveSelf());
  EXPECT_EQ(soldier.Object().Layer(), kEnemyLayer);
  EXPECT_TRUE(soldier.Object().CompareTag(kEnemyTag));
}

// Health runs 2, 1, 0 and the soldier still stands at 0: the hit that finds nothing left to take
// is the one that kills. The kill counter moves only on that third hit.
TEST_F(EnemyBehaviourTest, TwoPistolHitsLeaveHealthZeroAndTheThirdKillsAndCountsOnce) {
  EnemyBehaviour& soldier = SoldierAhead(10);
  Shoot();
  EXPECT_EQ(soldier.health, 1);
  Shoot();
  EXPECT_EQ(soldier.health, 0);
  EXPECT_FALSE(soldier.Dead);
  EXPECT_EQ(Handler().enemyKilledCounter, 0);
  Shoot();
  EXPECT_TRUE(soldier.Dead);
  EXPECT_EQ(Handler().enemyKilledCounter, 1);
  EXPECT_EQ(CounterText(), "1/8");
  EXPECT_TRUE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kDieClip));
  EXPECT_FALSE(HitBox(soldier).Enabled()) << "no longer hit or run over";

  // The dead soldier is out of the line of fire, and one called dead again counts nothing.
  Shoot();
  soldier.EnemyIsDead();
  soldier.EnemyDamage();
  EXPECT_EQ(Handler().enemyKilledCounter, 1);
}

TEST_F(EnemyBehaviourTest, TheDeadSoldierFallsOntoItsBack) {
  EnemyBehaviour& soldier = SoldierAhead(10);
  soldier.EnemyIsDead();
  Seconds(1);
  const engine::GameObject& figure = *soldier.Object().FindChild("Figure");
  // The figure's up now points where the soldier's back was.
  const Vec3 up = figure.GetTransform().Up();
  // A dot product above 0.9 allows about 25 degrees off perfectly flat, so the pose need not be
  // exact.
  EXPECT_GT(glm::dot(up, -soldier.GetTransform().Forward()), 0.9f);
}

TEST_F(EnemyBehaviourTest, ThePlayerComingNearStartsTheFiringOnceAndStrangersDoNot) {
  // At 60 m the player starts outside the sight box, so the idle checks below are not spoiled by
  // the player itself.
  EnemyBehaviour& soldier = SoldierAhead(60);
  auto& sight = *SightOf(soldier).GetComponent<engine::BoxCollider>();

  // Something else walking in changes nothing.
  engine::GameObject& stranger = scene->CreateObject("Stranger");
  stranger.GetTransform().SetPosition(soldier.GetTransform().Position() + Vec3(2, 1, 0));
  // Kinematic keeps the stranger from falling out of the box during the frames that follow.
  stranger.AddComponent<engine::Rigidbody>().SetKinematic(true);
  stranger.AddComponent<engine::SphereCollider>();
  Frames(3);
  EXPECT_TRUE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kIdleClip));
  EXPECT_TRUE(sight.Enabled());

  // The player walks into the sight box: the soldier fires, the box is spent.
  StandAt(soldier.GetTransform().Position() + Vec3(0, 0, -10));
  Frames(2);
  EXPECT_TRUE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kFiringClip));
  EXPECT_FALSE(sight.Enabled());

  // Out and in again: nothing starts a second time.
  AnimOf(soldier).Play(EnemyBehaviour::kIdleClip);
  StandAt(soldier.GetTransform().Position() + Vec3(0, 0, -60));
  StandAt(soldier.GetTransform().Position() + Vec3(0, 0, -10));
  Frames(2);
  EXPECT_TRUE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kIdleClip));
}

TEST_F(EnemyBehaviourTest, TheSightBoxAnswersThePlayerAndItsVehicleOnly) {
  struct Case {
    std::string tag;
    bool fires;
  };
  for (const Case& c : std::vector<Case>{{"PlayerCollider", true}, {"Player", true},
                                         {"Untagged", false}, {"Enemy", false}}) {
    SCOPED_TRACE(c.tag);
    EnemyBehaviour& soldier = SoldierAhead(60);
    engine::GameObject& visitor = scene->CreateObject("Visitor");
    visitor.SetTag(c.tag);
    auto& collider = visitor.AddComponent<engine::SphereCollider>();
    // The handler is called directly, so only the tag decides here; the visitor never has to
    // overlap the box. The 60 m distance keeps the real player from setting it off first.
    SightOf(soldier).GetComponent<Triggered>()->OnTriggerEnter(collider);
    EXPECT_EQ(AnimOf(soldier).IsPlaying(EnemyBehaviour::kFiringClip), c.fires);
    EXPECT_EQ(SightOf(soldier).GetComponent<engine::BoxCollider>()->Enabled(), !c.fires);
    scene->DestroyImmediate(soldier.Object());
    scene->DestroyImmediate(visitor);
  }
}

TEST_F(EnemyBehaviourTest, TheFiringClipSetsTheRateAndEveryShotThatReachesThePlayerCostsAHundredth) {
  // The 3 m sideways matters: facing straight back, the soldier would score 20 / sqrt(20² + 3²) =
  // 0.989 against the direction to the player, just under the 0.99 asked for below. Without
  // turning it fails.
  EnemyBehaviour& soldier = SoldierAhead(20, 3);
  log.Clear();
  soldier.StartShooting();
  // Four passes of the firing clip, one shot each.
  Seconds(4 / content::kSoldierShotsPerSecond + 0.02);
  EXPECT_NEAR(Health(), 1 - 4 * EnemyBehaviour::kShotDamage, 1e-4f);
  EXPECT_EQ(log.Count("player raycasted........"), 4);
  // It turned to the player, who stood off its line.
  const Vec3 toPlayer = glm::normalize(Feet() - soldier.GetTransform().Position());
  EXPECT_GT(glm::dot(soldier.GetTransform().Forward(), toPlayer), 0.99f);
  // The flash shows for a tenth of a second per shot.
  AnimOf(soldier).Stop();
  Seconds(0.2);
  soldier.ShootBullet();
  EXPECT_TRUE(soldier.Flash->ActiveSelf());
  Seconds(0.15);
  EXPECT_FALSE(soldier.Flash->ActiveSelf());
}

TEST_F(EnemyBehaviourTest, ShotsReachThePlayerInTheVehicleToo) {
  GetIn();
  h->PlayerCar->GetComponent<engine::Rigidbody>()->SetKinematic(true);  // parked in the air
  h->PlayerCar->GetTransform().SetPosition(Vec3(0, 600, 0));
  h->PlayerCar->GetTransform().SetRotation(engine::QuatIdentity());
  Settle();
  EnemyBehaviour& soldier = SoldierAhead(15);
  log.Clear();
  const float before = Health();
  soldier.ShootBullet();
  EXPECT_NEAR(Health(), before - EnemyBehaviour::kShotDamage, 1e-5f);
  EXPECT_EQ(log.Count("player raycasted........"), 0) << "the vehicle was hit, not the character";
}

TEST_F(EnemyBehaviourTest, ADeadSoldierNeverFiresAgain) {
  EnemyBehaviour& soldier = SoldierAhead(20);
  soldier.StartShooting();
  Seconds(0.1);
  soldier.EnemyIsDead();
  // Health is read after the death, since a shot in the first tenth of a second may already have
  // cost some.
  const float after = Health();
  soldier.StartShooting();
  Seconds(2);
  EXPECT_FALSE(AnimOf(soldier).IsPlaying(EnemyBehaviour::kFiringClip));
  EXPECT_FLOAT_EQ(Health(), after);
}

TEST_F(EnemyBehaviourTest, ASoldierWithoutItsClipsIsNamedInTheLogAndTheRideGoesOn) {
  scene->BeginLoad();
  engine::GameObject& bare = scene->CreateObject("BareSoldier", &Mission());
  bare.SetTag(std::string(kEnemyTag));
  bare.AddComponent<engine::BoxCollider>();
  auto& enemy = bare.AddComponent<EnemyBehaviour>();
  scene->EndLoad();
  // Cleared after loading and before the first frame, so the message has to come from that frame.
  log.Clear();
  Frame();
  EXPECT_TRUE(log.Contains("EnemyBehaviour: TestMission (TestMission/BareSoldier) has no clip \"Idle 2 (gun down)\""));
  // This soldier has no animation, bullet spawner, flash or sight child, so each call has to cope
  // with the missing parts. The kill must still count.
  enemy.StartShooting();
  enemy.ShootBullet();
  enemy.EnemyIsDead();
  Frames(10);
  EXPECT_TRUE(enemy.Dead);
  EXPECT_EQ(Handler().enemyKilledCounter, 1);
}

// ------------------------------------------------------------------ run over

TEST_F(EnemyBehaviourTest, AHardEnoughHitByThePlayersVehicleKillsWhateverTheHealth) {
  auto& runOver = *h->PlayerCar->GetComponent<RunOverEnemies>();
  // The threshold is a speed: 5000 N / 80 kg = 62.5 m/s², which over a 0.02 s step gives 1.25 m/s.
  const float kill = runOver.KillSpeed();
  EXPECT_NEAR(kill, 1.25f, 1e-4f) << "5000 N on an 80 kg soldier within one step";
  struct Case {
    const char* what;
    float speed;
    int contacts;
    bool enemyTag;
    bool dies;
    bool logged;
  };
  // The limit is inclusive: 1.25 kills, 0.625 does not. Speed alone is not enough either, as 10
  // m/s without a contact point or without the enemy tag does nothing.
  for (const Case& c : std::vector<Case>{{"hard", kill + 0.1f, 1, true, true, true},
                                         {"just enough", kill, 2, true, true, true},
                                         {"a nudge", kill * 0.5f, 1, true, false, false},
                                         {"no contact point", 10, 0, true, false, false},
                                         {"not tagged", 10, 1, false, false, false}}) {
    SCOPED_TRACE(c.what);
    EnemyBehaviour& soldier = SoldierAhead(30);
    if (!c.enemyTag) soldier.Object().SetTag("Untagged");
    engine::Collision hit;
    hit.gameObject = &soldier.Object();
    hit.collider = soldier.Object().GetComponent<engine::BoxCollider>();
    hit.relativeVelocity = Vec3(0, 0, -c.speed);
    hit.contacts.resize(std::size_t(c.contacts));
    log.Clear();
    runOver.OnCollisionEnter(hit);
    EXPECT_EQ(soldier.Dead, c.dies);
    EXPECT_EQ(log.Contains("..........EnemyGotHitByCar....................."), c.logged);
    // Health stays at 2 even for the dead, because running over kills outright instead of wearing
    // health down.
    EXPECT_EQ(soldier.health, 2);
    scene->DestroyImmediate(soldier.Object());
  }
}

TEST_F(EnemyBehaviourTest, AnEnemyThatIsNoSoldierIsLoggedButNotKilled) {
  auto& runOver = *h->PlayerCar->GetComponent<RunOverEnemies>();
  engine::GameObject& chaseCar = BoxAhead(30, 0, std::string(kEnemyTag));
  engine::Collision hit;
  hit.gameObject = &chaseCar;
  // The sign is opposite to the cases above and the hit is still logged, so the direction of the
  // relative velocity does not matter.
  hit.relativeVelocity = Vec3(0, 0, 20);
  hit.contacts.resize(1);
  log.Clear();
  runOver.OnCollisionEnter(hit);
  EXPECT_TRUE(log.Contains("..........EnemyGotHitByCar....................."));
  EXPECT_EQ(Handler().enemyKilledCounter, 0);
}

TEST_F(EnemyBehaviourTest, TheCarDrivenIntoASoldierKillsItAtOnce) {
  GetIn();
  engine::GameObject& car = *h->PlayerCar;
  // A floor of its own high above the city, the soldier standing on it ahead of the car.
  engine::GameObject& floor = scene->CreateObject("Floor");
  // The box is 1 m thick and centred at 599.5, which puts its top at exactly 600, where the
  // soldier stands. Along z it reaches from -20 to 60, enough for the whole run.
  floor.GetTransform().SetPosition(Vec3(0, 599.5f, 20));
  floor.AddComponent<engine::BoxCollider>().SetSize(Vec3(40, 1, 80));
  car.GetTransform().SetPosition(Vec3(0, 600.2f, 0));
  car.GetTransform().SetRotation(engine::QuatIdentity());
  Settle();
  EnemyBehaviour& soldier = SoldierAhead(12);
  // SoldierAhead measures from the player object, so the position is set again in world terms to
  // stand on the floor ahead of the car.
  soldier.GetTransform().SetPosition(Vec3(0, 600, 12));
  Settle();
  // At 12 m/s the 12 m gap closes in about a second, within the 1.5 s simulated, and far above the
  // 1.25 m/s needed to kill.
  car.GetComponent<engine::Rigidbody>()->SetVelocity(Vec3(0, 0, 12));
  log.Clear();
  Seconds(1.5);
  EXPECT_TRUE(soldier.Dead);
  EXPECT_EQ(soldier.health, 2);
  EXPECT_EQ(Handler().enemyKilledCounter, 1);
  // The log line may repeat if the car touches the soldier more than once, but the counter above
  // must stay at one.
  EXPECT_GE(log.Count("..........EnemyGotHitByCar....................."), 1);
}

}  // namespace
}  // namespace missions::testing
