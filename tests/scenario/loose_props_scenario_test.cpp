// The player's car drives along a pavement into a bench: the bench is knocked loose and carried
// off, the car drives on, and the bench stands frozen at its place again once its object is
// enabled again.
#include <string>

#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "scenario_fixture.h"
#include "traffic/unfreeze_manager.h"
#include "traffic/unfreeze_on_collision.h"

namespace scenario {
namespace {

using engine::Vec3;

class LoosePropsScenario : public Scenario {
 protected:
  void TearDown() override {
    Runtime().GetInput().SetAxis("Vertical", 0);
    Scenario::TearDown();
  }
  engine::Vec3 Position(const std::string& path) {
    const auto p = Get(path)["position"].get<std::vector<float>>();
    return {p.at(0), p.at(1), p.at(2)};
  }

  // The first bench beside a road with a clear run of pavement behind it, along the road: the
  // ray from there at bumper height meets the bench before anything else.
  traffic::UnfreezeOnCollision* BenchWithARunUp(Vec3* from) {
    engine::Scene& scene = Runtime().GetScene();
    engine::PhysicsWorld& physics = *scene.GetServices().physics;
    for (const auto& prop : scene.Get<traffic::UnfreezeManager>()->UnfreezeBodies) {
      if (!prop || !prop->Object().Name().starts_with("Bench ")) continue;
      const engine::Transform& t = prop->GetTransform();
      const Vec3 along = t.Right();  // a roadside bench faces the road
      const Vec3 start = t.Position() - along * kRunUp + Vec3(0, 0.5f, 0);
      engine::RaycastHit down, ahead;
      if (!physics.Raycast(start, Vec3(0, -1, 0), 2, &down)) continue;
      if (std::abs(down.point.y - t.Position().y) > 0.01f) continue;  // the same pavement
      if (!physics.Raycast(start, along, kRunUp + 1, &ahead) || ahead.object != &prop->Object())
        continue;
      *from = Vec3(start.x, t.Position().y, start.z);
      return prop.Get();
    }
    return nullptr;
  }
  static constexpr float kRunUp = 14;  // metres of pavement behind the bench
};

TEST_F(LoosePropsScenario, ThePlayersCarKnocksABenchFlyingAndTheBenchComesBackFrozen) {
  Frames(1);
  Call("Play", {0});
  Step(3);
  Call("EnterExitPlayer");
  Step(1.1);
  const json cars = Send({{"cmd", "find"}, {"tag", "Player"}})["paths"];
  ASSERT_EQ(cars.size(), 1u);
  engine::GameObject* car = Runtime().GetScene().Find(cars[0].get<std::string>());
  ASSERT_NE(car, nullptr);

  Vec3 from(0.0f);
  traffic::UnfreezeOnCollision* bench = BenchWithARunUp(&from);
  ASSERT_NE(bench, nullptr) << "a roadside bench with pavement behind it";
  engine::GameObject& benchObject = bench->Object();
  const Vec3 spawn = benchObject.GetTransform().Position();
  const Vec3 along = benchObject.GetTransform().Right();
  car->GetTransform().SetPosition(from + Vec3(0, 0.1f, 0));
  car->GetTransform().SetRotation(engine::LookRotation(along));
  Step(1);  // settled on its wheels
  EXPECT_LT(glm::length(benchObject.GetTransform().Position() - spawn), 1e-3f);

  Runtime().GetInput().SetAxis("Vertical", 1);
  bool loose = false;
  for (int i = 0; i < 40 && !loose; ++i) {
    Step(0.1);
    loose = bench->Triggered();
  }
  ASSERT_TRUE(loose) << "the car reached the bench";
  Step(1);
  Runtime().GetInput().SetAxis("Vertical", 0);
  const Vec3 flown = benchObject.GetTransform().Position();
  EXPECT_GT(glm::dot(flown - spawn, along), 2) << "carried off ahead of the car";
  EXPECT_GT(glm::dot(car->GetTransform().Position() - spawn, along), 0)
      << "the car drove on past where the bench stood";

  benchObject.SetActive(false);
  benchObject.SetActive(true);
  Step(1);
  EXPECT_FALSE(bench->Triggered());
  EXPECT_LT(glm::length(benchObject.GetTransform().Position() - spawn), 1e-3f)
      << "back at its place";
}

}  // namespace
}  // namespace scenario
