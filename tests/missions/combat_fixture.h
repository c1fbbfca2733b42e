// A mission in the real game scene with its physics world, so shots, sight boxes and contacts
// are real: the player on foot at the ride's start, a kill mission running, and short ways to
// place soldiers and plain shapes where the player looks.
#pragma once

#include <memory>
#include <string>

#include "content/game_config.h"
#include "content/game_scene.h"
#include "content/soldiers.h"
#include "engine/graphics/animation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "missions/enemy_behaviour.h"
#include "missions/layers.h"
#include "missions/player_weapon.h"
#include "mission_fixture.h"
#include "packages/first_person_controller.h"

namespace missions::testing {

class CombatFixture : public MissionFixture {
 protected:
  static constexpr const char* kHealth = "Canvas/GamePlay/HealthBar/HealthFillImg";

  // The game with a physics world, a ride on foot and a kill mission of `totalEnemy`.
  void StartCombat(int totalEnemy = 8) {
    settings->SetInt("VideosWatched", 110);
    scene = std::make_unique<engine::Scene>(
        engine::Services{settings.get(), &input, &audio, &app, &ads, &random, &physics});
    engine::AttachPhysics(*scene, physics);
    content::AssembleGameScene(*scene, content::DefaultGameConfig());
    Frame();
    h = scene->Get<game::canvas_handler>();
    ASSERT_NE(h, nullptr);
    StartRide(kCar);
    Launch({.kind = 0, .countDown = 90, .totalEnemy = totalEnemy});
    // High above the city, looking along +z: nothing but what a test puts there is in view.
    StandAt(engine::Vec3(0, 600, 0));
  }

  // The on-foot player moved to `feet`, facing +z with a level view.
  void StandAt(engine::Vec3 feet) {
    engine::Transform& t = h->Player->GetTransform();
    t.SetPosition(feet);
    t.SetRotation(engine::QuatIdentity());
    Camera().GetTransform().SetLocalRotation(engine::QuatIdentity());
    // Hanging in the air: the walker would let it fall.
    Walker().gravity = 0;
    Walker().jumpSpeed = 0;
    Settle();
  }
  engine::Vec3 Eye() { return Camera().GetTransform().Position(); }
  engine::Vec3 Feet() { return h->Player->GetTransform().Position(); }

  // Every body and collider moved by a test is where the queries see it.
  void Settle() {
    Frame();
    physics.SyncTransforms();
  }

  // A soldier of the mission `distance` metres ahead of the player's feet, facing the player.
  EnemyBehaviour& SoldierAhead(float distance, float sideways = 0) {
    scene->BeginLoad();
    engine::GameObject& soldier = content::AddSoldier(Mission(), engine::Vec3(0), 180);
    scene->EndLoad();
    soldier.GetTransform().SetPosition(Feet() + engine::Vec3(sideways, 0, distance));
    soldier.GetTransform().SetRotation(engine::AngleAxis(180, engine::Vec3Up()));
    Settle();
    return *soldier.GetComponent<EnemyBehaviour>();
  }

  // A static box on `layer` (tagged `tag`) centred `distance` metres ahead at eye height.
  engine::GameObject& BoxAhead(float distance, int layer, const std::string& tag = "Untagged",
                               engine::Vec3 size = engine::Vec3(4, 4, 0.5f)) {
    engine::GameObject& box = scene->CreateObject("Box " + tag);
    box.SetLayer(layer);
    box.SetTag(tag);
    box.GetTransform().SetPosition(Eye() + engine::Vec3(0, 0, distance));
    box.AddComponent<engine::BoxCollider>().SetSize(size);
    Settle();
    return box;
  }

  PlayerWeapon& Weapon() { return *h->Player->GetComponent<PlayerWeapon>(); }
  packages::FirstPersonController& Walker() {
    return *h->Player->GetComponent<packages::FirstPersonController>();
  }
  engine::GameObject& Camera() { return h->Player->Child(0); }
  bool FireGunPlaying() {
    return h->Player->GetComponent<engine::Animation>()->IsPlaying(PlayerWeapon::kFireClip);
  }
  // One shot, and the pistol ready again afterwards.
  void Shoot() {
    Weapon().ShotABulletAnim();
    Seconds(0.5);
  }
  // The impact effects lying under `object`.
  int ImpactsOn(const engine::GameObject& object) {
    int n = 0;
    for (const auto& child : object.Children()) n += child->Name() == "BulletHitEffect";
    return n;
  }
  float Health() { return Fill(kHealth); }

  // Before the scene in the destruction order of the base: the scene is reset in TearDown.
  engine::PhysicsWorld physics;
};

}  // namespace missions::testing
