// On foot against a soldier, through the automation channel: the FIRE button's shots wear the
// soldier down and the third kills it, its state read back by name.
#include <string>

#include "content/soldiers.h"
#include "engine/scene/scene.h"
#include "scenario_fixture.h"

namespace scenario {
namespace {

class CombatScenario : public Scenario {
 protected:
  json Soldier(const std::string& op) {
    return Send({{"cmd", "call"}, {"component", "EnemyBehaviour"}, {"path", "Squad/Soldier"},
                 {"op", op}})["result"];
  }
};

TEST_F(CombatScenario, ThreeShotsOfTheFireButtonKillTheSoldierInView) {
  Frames(1);
  Tap("Canvas/MainMenuPanel/GoToGarage");
  Tap("Canvas/VehicleSelectionPanel/Vehicles/Play 0");
  Step(3);
  const json paths = Send({{"cmd", "find"}, {"tag", "PlayerCollider"}})["paths"];
  ASSERT_EQ(paths.size(), 1u);
  const std::vector<float> feet = Get(paths[0])["position"].get<std::vector<float>>();

  // A soldier 10 m ahead (the character is spawned facing +z), facing the player.
  engine::Scene& scene = Runtime().GetScene();
  scene.BeginLoad();
  content::AddSoldier(scene.CreateObject("Squad"), engine::Vec3(feet[0], feet[1], feet[2] + 10), 180);
  scene.EndLoad();
  Frames(2);
  ASSERT_EQ(Soldier("Health"), 2);

  for (int expected : {1, 0}) {
    Tap("Canvas/GamePlay/FpsControlls/ShootBullet");
    Step(0.5);
    EXPECT_EQ(Soldier("Health"), expected);
    EXPECT_EQ(Soldier("IsDead"), false);
  }
  Tap("Canvas/GamePlay/FpsControlls/ShootBullet");
  Step(0.5);
  EXPECT_EQ(Soldier("IsDead"), true);
}

}  // namespace
}  // namespace scenario
