// The on-foot pistol in a running mission: the pace of its shots, the order in which it tries
// the layers, its impacts, the visible bullet, the key F and the fall into water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat_fixture.h"
#include "content/traffic_vehicles.h"
#include "engine/input/input.h"
#include "traffic/ai_car_handler.h"

namespace missions::testing {

// Stands in for the birds' component, which the pistol reaches by its class name only.
class bird : public engine::Component {
  ENGINE_COMPONENT(bird)
 public:
  bool Dolphin = false;
  int birdDeaths = 0;
  int dolphinDeaths = 0;
  void Bird_Death() { ++birdDeaths; }
  void Dolphin_Death() { ++dolphinDeaths; }
  bool IsDolphin() const { return Dolphin; }
};

// An op makes a method callable by its name, without the class's type. Which counter goes up then
// shows which of the two deaths a shot chose.
ENGINE_REGISTER(bird, c) {
  c.Op("Bird_Death", &bird::Bird_Death);
  c.Op("Dolphin_Death", &bird::Dolphin_Death);
  c.Op("IsDolphin", &bird::IsDolphin);
}

namespace {

using engine::Vec3;

class PlayerWeaponTest : public CombatFixture {
 protected:
  void SetUp() override { StartCombat(); }

  // An animal on the "Bird" layer whose body part (a child) is what the shot meets.
  bird& AnimalAhead(float distance, bool dolphin) {
    engine::GameObject& animal = scene->CreateObject(dolphin ? "Dolphin" : "Bird");
    animal.GetTransform().SetPosition(Eye() + Vec3(0, 0, distance));
    // The collider sits on this child and the bird component on its parent, so a shot has to look
    // upwards from what it met to find the animal.
    engine::GameObject& body = scene->CreateObject("Body", &animal);
    body.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
    animal.SetLayer(kBirdLayer);
    body.SetLayer(kBirdLayer);
    auto& b = animal.AddComponent<bird>();
    b.Dolphin = dolphin;
    Settle();
    return b;
  }
};

TEST_F(PlayerWeaponTest, TheCharactersCameraIsItsChildZeroAndThePistolStartsReady) {
  EXPECT_EQ(Weapon().NormalCamera.Get(), h->Player->FindChild("FirstPersonCamera"));
  EXPECT_EQ(&Camera(), h->Player->FindChild("FirstPersonCamera"));
  ASSERT_TRUE(Weapon().Flash);
  EXPECT_FALSE(Weapon().Flash->ActiveSelf());
  EXPECT_NE(Weapon().BulletTemplate, nullptr);
  EXPECT_NE(Weapon().BulletHitEffect, nullptr);
}

// Health tells the shots apart: 1 after the first call, still 1 after the second, which comes a
// frame later, and 0 after the third, once the clip has ended.
TEST_F(PlayerWeaponTest, FireWhileFireGunPlaysFiresNothing) {
  EnemyBehaviour& soldier = SoldierAhead(40);
  Weapon().ShotABulletAnim();
  EXPECT_TRUE(FireGunPlaying());
  EXPECT_TRUE(Weapon().Flash->ActiveSelf());
  Frame();
  Weapon().ShotABulletAnim();  // the clip still plays
  EXPECT_EQ(soldier.health, 1);
  EXPECT_EQ(ImpactsOn(soldier.Object()), 1);
  Seconds(0.5);
  EXPECT_FALSE(Weapon().Flash->ActiveSelf());
  // No frame runs between this call and the check below it, so the hit has to land inside the call
  // and not on a later event of the clip.
  Weapon().ShotABulletAnim();
  EXPECT_EQ(soldier.health, 0);
}

TEST_F(PlayerWeaponTest, TheFireButtonShootsThroughTheCharacter) {
  EnemyBehaviour& soldier = SoldierAhead(40);
  ASSERT_TRUE(Tap("Canvas/GamePlay/FpsControlls/ShootBullet"));
  EXPECT_EQ(soldier.health, 1);
  EXPECT_EQ(Walker().shotsFired, 1);
}

// With the key held, the second shot falls between about 0.2 and 0.5 seconds after the first:
// health is still 1 at the earlier check and 0 at the later one.
TEST_F(PlayerWeaponTest, TheKeyFFiresAtThePaceOfTheClipAndNotWhilePaused) {
  EnemyBehaviour& soldier = SoldierAhead(40);
  input.QueueKeyDown(engine::Key::F);
  Frame();
  EXPECT_EQ(soldier.health, 1);
  Seconds(0.2);
  EXPECT_EQ(soldier.health, 1) << "held, it waits for the clip";
  Seconds(0.3);
  EXPECT_EQ(soldier.health, 0);
  input.QueueKeyUp(engine::Key::F);
  // The clip has to run out first; otherwise the press below could be refused because of the clip
  // and would prove nothing about the pause.
  Seconds(0.5);
  scene->SetTimeScale(0);
  input.QueueKeyPress(engine::Key::F);
  Frames(2);
  // No frame runs after time is switched back on, so the checks see only what the press did during
  // the two paused frames.
  scene->SetTimeScale(1);
  EXPECT_EQ(soldier.health, 0);
  EXPECT_FALSE(soldier.Dead);
}

TEST_F(PlayerWeaponTest, EachLayerIsTriedAloneSoAnEnemyBehindAWallIsStillHit) {
  EnemyBehaviour& soldier = SoldierAhead(40);
  // The wall covers the line at 20, halfway to the soldier at 40. A single ray against all layers
  // at once would stop on it and put the impact there.
  engine::GameObject& wall = BoxAhead(20, engine::kDefaultLayer, "Untagged", Vec3(4, 4, 0.5f));
  Shoot();
  EXPECT_EQ(soldier.health, 1);
  EXPECT_EQ(ImpactsOn(wall), 0);
  ASSERT_EQ(ImpactsOn(soldier.Object()), 1);
  // On an enemy the sparks (child 0 of the effect) are hidden: it is not metal.
  const engine::GameObject* effect = soldier.Object().FindChild("BulletHitEffect");
  EXPECT_FALSE(effect->Child(0).ActiveSelf());
}

TEST_F(PlayerWeaponTest, PlainSurfacesOnlyTakeTheImpactRidingOnThem) {
  for (const char* layer : {"Default", "Road"}) {
    SCOPED_TRACE(layer);
    engine::GameObject& wall = BoxAhead(20, engine::LayerNames::NameToLayer(layer));
    Shoot();
    ASSERT_EQ(ImpactsOn(wall), 1);
    const engine::GameObject& effect = *wall.FindChild("BulletHitEffect");
    EXPECT_TRUE(effect.Child(0).ActiveSelf()) << "sparks on a wall";
    // The impact lies on the near face, not at the centre: with a box at 20, half its thickness,
    // 0.25, puts the impact 19.75 ahead of the eye.
    EXPECT_NEAR(effect.GetTransform().Position().z, Eye().z + 20 - 0.25f, 1e-3f);
    // Rotated from world up onto the surface's normal, which faces the shot.
    EXPECT_GT(glm::dot(effect.GetTransform().Up(), Vec3(0, 0, -1)), 0.99f);
    scene->DestroyImmediate(wall);
  }
}

TEST_F(PlayerWeaponTest, NothingInRangeIsNoHit) {
  // Soldiers at 40 are hit and this box at 120 is not, which places the end of the pistol's range
  // between the two.
  engine::GameObject& far = BoxAhead(120, engine::kDefaultLayer);
  Shoot();
  EXPECT_EQ(ImpactsOn(far), 0);
}

TEST_F(PlayerWeaponTest, ABirdOrDolphinShotDiesAndCountsForTheMission) {
  struct Case {
    bool dolphin;
  };
  for (const Case& c : std::vector<Case>{{false}, {true}}) {
    SCOPED_TRACE(c.dolphin ? "dolphin" : "bird");
    bird& animal = AnimalAhead(30, c.dolphin);
    // The counter carries over from the bird to the dolphin, so each pass compares with its own
    // start: 0 to 1, then 1 to 2.
    const int before = Handler().enemyKilledCounter;
    Shoot();
    EXPECT_EQ(animal.birdDeaths, c.dolphin ? 0 : 1);
    EXPECT_EQ(animal.dolphinDeaths, c.dolphin ? 1 : 0);
    EXPECT_EQ(Handler().enemyKilledCounter, before + 1);
    // The impact rides on the part that was hit... or rather its body's object: here the animal
    // has no body, so the part itself.
    const engine::GameObject& part = animal.Object().Child(0);
    ASSERT_EQ(ImpactsOn(part), 1);
    EXPECT_FALSE(part.FindChild("BulletHitEffect")->Child(0).ActiveSelf());
    scene->DestroyImmediate(animal.Object());
  }
}

TEST_F(PlayerWeaponTest, AnimalsWithoutTheirComponentOrWithoutAMissionCountNowhere) {
  // On the animals' layer but without the bird component: the shot still leaves its impact, and no
  // kill is counted.
  engine::GameObject& stone = BoxAhead(30, kBirdLayer);
  Shoot();
  EXPECT_EQ(ImpactsOn(stone), 1);
  EXPECT_EQ(Handler().enemyKilledCounter, 0);
  scene->DestroyImmediate(stone);

  bird& animal = AnimalAhead(30, false);
  scene->DestroyImmediate(Mission());
  Shoot();
  EXPECT_EQ(animal.birdDeaths, 1) << "the kill itself happens";
}

TEST_F(PlayerWeaponTest, AnEnemyOnTheLineIsHitBeforeABirdOrATrafficCarNearer) {
  // Both nearer targets, at 10 and 20, lie on the line to the soldier at 40; the order of the
  // layers decides, not the distance.
  EnemyBehaviour& soldier = SoldierAhead(40);
  bird& animal = AnimalAhead(10, false);
  engine::GameObject& car = BoxAhead(20, content::kTrafficLayer);
  Shoot();
  EXPECT_EQ(soldier.health, 1);
  EXPECT_EQ(animal.birdDeaths, 0);
  EXPECT_EQ(ImpactsOn(car), 0);
}

TEST_F(PlayerWeaponTest, ATrafficCarShotIsAttackedAtItsRoot) {
  engine::GameObject& car = scene->CreateObject("TrafficCar");
  car.SetLayer(content::kTrafficLayer);
  car.GetTransform().SetPosition(Eye() + Vec3(0, 0, 25));
  // The handler is on the root and the collider on the shell below it, so the damage has to travel
  // up while the impact stays on the shell.
  auto& handler = car.AddComponent<traffic::AICarHandler>();
  engine::GameObject& shell = scene->CreateObject("Shell", &car);
  shell.SetLayer(content::kTrafficLayer);
  shell.AddComponent<engine::BoxCollider>().SetSize(Vec3(2, 2, 4));
  Settle();
  const float before = handler.VehicleHealth;
  Shoot();
  EXPECT_LT(handler.VehicleHealth, before);
  EXPECT_EQ(ImpactsOn(shell), 1);
  EXPECT_TRUE(shell.FindChild("BulletHitEffect")->Child(0).ActiveSelf());
}

TEST_F(PlayerWeaponTest, EveryShotSendsAVisibleBulletAlongTheView) {
  Weapon().ShotABulletAnim();
  Frame();  // the clip's first event
  const std::vector<engine::GameObject*> bullets = scene->FindAllByName("Bullet");
  ASSERT_EQ(bullets.size(), 1u);
  // This reference lasts only as long as the bullet: its last use is after 0.2 seconds, before the
  // wait in which the bullet is removed.
  const engine::Transform& bullet = bullets[0]->GetTransform();
  EXPECT_GT(glm::dot(bullet.Forward(), Camera().GetTransform().Forward()), 0.999f);
  // Taking the z part away leaves only the sideways and upward error, so the bullet may be at any
  // distance ahead but not off the line.
  const Vec3 offset = bullet.Position() - Eye();
  EXPECT_NEAR(glm::length(offset - Vec3(0, 0, offset.z)), 0, 1e-3f) << "on the line of sight";
  Seconds(0.2);
  EXPECT_GT(bullet.Position().z, Eye().z + 10) << "it flies";
  Seconds(1);
  EXPECT_TRUE(scene->FindAllByName("Bullet").empty()) << "and goes";
}

TEST_F(PlayerWeaponTest, FallingIntoWaterOnFootTakesThePlayerBackToTheVehicle) {
  engine::GameObject& sea = scene->CreateObject("Sea");
  sea.SetTag("Water");
  auto& volume = sea.AddComponent<engine::BoxCollider>();
  volume.SetTrigger(true);
  Weapon().OnTriggerEnter(volume);
  EXPECT_FLOAT_EQ(h->Player->GetComponent<engine::Rigidbody>()->Drag(), PlayerWeapon::kWaterDrag);
  EXPECT_TRUE(h->blackScreen->Showing()) << "the water respawn started";
  // The player is still on foot at 1.4 seconds and back in the vehicle at 1.6, so the switch comes
  // between the two.
  Seconds(1.4);
  EXPECT_FALSE(EnterExit().isPlayerIn);
  Seconds(0.2);
  EXPECT_TRUE(EnterExit().isPlayerIn);
}

TEST_F(PlayerWeaponTest, TheSmoothingSettingReachesTheCharactersLook) {
  ASSERT_TRUE(Weapon().CallOp("SmoothTimeSetting", std::vector<engine::Value>{0.25}));
  EXPECT_FLOAT_EQ(Walker().lookSmoothTime, 0.25f);
}

}  // namespace
}  // namespace missions::testing
