// The city built into a scene with a physics world: what wheels, traffic and the water respawn
// will meet there.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "content/city/city_builder.h"
#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

namespace content::city {
namespace {

using engine::Vec3;

// Builds the city of seed 1 into a scene attached to a physics world, then probes it with downward
// rays and overlap spheres, so the tests judge the colliders and layers that exist and not just
// the plan. The constructor attaches physics, builds the world and runs one frame before a test
// body starts, and each test gets its own fresh city. The plan supplies the places to probe and
// the counts to expect; the physics world or the scene tree supplies the answer.
class CityScene : public ::testing::Test {
 protected:
  CityScene() : scene(engine::Services{.physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    engine::GameObject& world = scene.CreateObject("World");
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    plan = &BuildWorld(world, camera, 1);
    scene.RunFrame(engine::Time::kFixedStep);
  }
  ~CityScene() override { engine::log::SetStderrEnabled(true); }

  // The first solid thing straight below (x, z), from high above the tallest building.
  bool GroundBelow(float x, float z, engine::RaycastHit* hit) {
    // The ray is 400 long from 200 above the ground, so it still finds things down to 200 below
    // ground level, such as the sea bed. The hit may be read only when this returns true.
    return physics.Raycast(Vec3(x, kGroundY + 200, z), Vec3(0, -1, 0), 400, hit);
  }

  engine::PhysicsWorld physics;  // outlives the scene's colliders
  engine::Scene scene;
  const CityPlan* plan = nullptr;
};

TEST_F(CityScene, TheSpawnPointAndTheRespawnPointsAreOnTheRoadLayerAtGroundLevel) {
  ASSERT_EQ(CityPlanOf(scene), plan);
  const int road = engine::LayerNames::NameToLayer("Road");
  // A negative index would mean the layer has no name here, and comparing layers with it would
  // prove nothing.
  ASSERT_GE(road, 0);
  // A copy, so that the spawn point can join the list without changing the plan.
  std::vector<RoadPoint> points = plan->respawnPoints;
  points.push_back(plan->spawn);
  for (const RoadPoint& p : points) {
    engine::RaycastHit hit;
    ASSERT_TRUE(GroundBelow(p.position.x, p.position.z, &hit));
    EXPECT_EQ(hit.collider->Object().Layer(), road) << hit.object->Name();
    EXPECT_NEAR(hit.point.y, kGroundY, 1e-3f);
  }
}

TEST_F(CityScene, EveryLaneMidpointLiesOnTheRoadSurface) {
  const int road = engine::LayerNames::NameToLayer("Road");
  for (const Road& r : plan->roads)
    for (const Lane& lane : r.lanes) {
      const Vec3 p = lane.PointAt(0.5f);
      engine::RaycastHit hit;
      ASSERT_TRUE(GroundBelow(p.x, p.z, &hit));
      EXPECT_EQ(hit.collider->Object().Layer(), road) << p.x << ", " << p.z;
      EXPECT_NEAR(hit.point.y, kGroundY, 1e-3f);
    }
}

TEST_F(CityScene, TheDolphinStretchIsWaterWithNothingSolidAboveTheSurface) {
  // A grid of five by five points, x 1080 to 1100 and z 1175 to 1195, both ends included.
  for (float x = 1080; x <= 1100; x += 5)
    for (float z = 1175; z <= 1195; z += 5) {
      const Vec3 under(x, 278.5f, z);
      bool water = false;
      // One matching collider is enough: others that overlap the small sphere neither help nor
      // spoil the result.
      for (engine::Collider* c : physics.OverlapSphere(under, 0.05f, engine::LayerMask::All(), true))
        water |= c->IsTrigger() && c->Object().Tag() == "Water" &&
                 c->Object().Layer() == engine::LayerNames::NameToLayer("Water");
      EXPECT_TRUE(water) << x << ", " << z;
      engine::RaycastHit hit;
      ASSERT_TRUE(GroundBelow(x, z, &hit)) << "a sea bed";
      // The ray stops at the first solid thing, so a deck or pier above the water would be hit
      // first and fail here.
      EXPECT_LT(hit.point.y, kSeaSurfaceY) << x << ", " << z;
    }
}

TEST_F(CityScene, BuildingsOfOneKindShareTheirMeshAndMaterial) {
  engine::GameObject* buildings = scene.Find("World/Buildings");
  ASSERT_NE(buildings, nullptr);
  std::vector<engine::MeshRenderer*> renderers;
  buildings->GetComponentsInChildren(renderers);
  ASSERT_EQ(renderers.size(), plan->buildings.size());
  // Pairs of addresses, not contents: two equal meshes loaded separately count as two kinds.
  std::set<std::pair<const void*, const void*>> kinds;
  for (const auto* r : renderers) kinds.insert({r->mesh.get(), r->material.get()});
  EXPECT_LE(kinds.size(), BuildingTypes().size() * kBuildingStyles);
  // More than four buildings per kind on average: 100 buildings may use 24 kinds (96 < 100) but
  // not 25.
  EXPECT_LT(kinds.size() * 4, renderers.size()) << "drawn as a few instanced batches";
}

}  // namespace
}  // namespace content::city
