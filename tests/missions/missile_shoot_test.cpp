// The vehicle's missiles in a running mission: their flight, what their explosion does to a
// target and to anything else, and the player's own vehicle they leave from.
#include <gtest/gtest.h>

#include <string>

#include "combat_fixture.h"
#include "missions/missile_shoot.h"

namespace missions::testing {
namespace {

using engine::Vec3;

class MissileShootTest : public CombatFixture {
 protected:
  void SetUp() override { StartCombat(); }

  // A missile fired from `from` along +z, the way the controller makes its copies.
  engine::GameObject& Fire(Vec3 from) {
    return scene->Instantiate(*h->MissileTemplate, from, engine::QuatIdentity());
  }
  // A target with the five children a chase car has: child 4 is its hidden damage effect.
  engine::GameObject& TargetAhead(float distance, const std::string& tag) {
    engine::GameObject& target = BoxAhead(distance, engine::kDefaultLayer, tag, Vec3(3, 3, 2));
    for (int i = 0; i < 5; ++i) scene->CreateObject("Part " + std::to_string(i), &target);
    target.Child(4).SetActive(false);
    return target;
  }
};

TEST_F(MissileShootTest, AMissileHittingAnEnemyDamagesItsBarAndShowsItsDamage) {
  engine::GameObject& target = TargetAhead(60, std::string(kEnemyTag));
  engine::GameObject& missile = Fire(Eye());
  engine::Ref<MissileShoot> shot(missile.GetComponent<MissileShoot>());
  Seconds(0.5);
  EXPECT_FALSE(shot) << "gone at the hit";
  EXPECT_NEAR(Health(), 1 - MissileShoot::kTargetDamage, 1e-5f);
  EXPECT_TRUE(target.Child(4).ActiveSelf());
  const std::vector<engine::GameObject*> explosions = scene->FindAllByName("Explosion");
  ASSERT_EQ(explosions.size(), 1u);
  const Vec3 at = explosions[0]->GetTransform().Position();
  EXPECT_NEAR(at.y, Eye().y + MissileShoot::kExplosionRise, 0.01f);
  EXPECT_NEAR(at.z, target.GetTransform().Position().z, 5) << "where the missile met it";
}

TEST_F(MissileShootTest, AMissileHittingAnythingElseExplodesWithoutDamage) {
  engine::GameObject& wall = TargetAhead(60, "Untagged");
  Fire(Eye());
  Seconds(0.5);
  EXPECT_FLOAT_EQ(Health(), 1);
  EXPECT_FALSE(wall.Child(4).ActiveSelf());
  EXPECT_EQ(scene->FindAllByName("Explosion").size(), 1u);
  EXPECT_TRUE(scene->FindAllByName("Missile").empty());
}

TEST_F(MissileShootTest, AMissileThatMeetsNothingIsGoneAfterThreeSeconds) {
  engine::GameObject& missile = Fire(Eye());
  engine::Ref<engine::GameObject> alive(&missile);
  Seconds(0.5);
  ASSERT_TRUE(alive);
  EXPECT_NEAR(missile.GetTransform().Position().z - Eye().z, 0.5f * MissileShoot::kSpeed, 10);
  Seconds(2.6);
  EXPECT_FALSE(alive);
  EXPECT_TRUE(scene->FindAllByName("Explosion").empty());
}

TEST_F(MissileShootTest, MissilesLeaveThePlayersVehicleWithoutMeetingIt) {
  GetIn();
  engine::GameObject& car = *h->PlayerCar;
  car.GetComponent<engine::Rigidbody>()->SetKinematic(true);  // parked in the air
  car.GetTransform().SetPosition(Vec3(0, 600, 0));
  car.GetTransform().SetRotation(engine::QuatIdentity());
  Settle();
  h->ShotMissile();
  engine::Ref<engine::GameObject> left(h->Missile);
  ASSERT_TRUE(left);
  Seconds(0.2);
  ASSERT_TRUE(left) << "it did not explode on the car";
  EXPECT_GT(left->GetTransform().Position().z, 30);
  EXPECT_TRUE(scene->FindAllByName("Explosion").empty());
}

}  // namespace
}  // namespace missions::testing
