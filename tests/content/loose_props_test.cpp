// The city's loose props and the game camera's drawing distances, in a scene with a physics
// world: benches, bins and cones stand frozen under one manager and cost the physics step no
// body; lamp posts and traffic lights stay fixed posts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/city/city_builder.h"
#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "traffic/limit_render_distance.h"
#include "traffic/unfreeze_manager.h"
#include "traffic/unfreeze_on_collision.h"

namespace content::city {
namespace {

using engine::GameObject;
using engine::Vec3;

class LooseProps : public ::testing::Test {
 protected:
  // The physics member is declared before the scene, so it is already constructed when its address
  // is handed over here.
  LooseProps() : scene(engine::Services{.physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    // The physics world is attached before any object exists, so colliders and bodies created by
    // BuildWorld find it in place.
    engine::AttachPhysics(scene, physics);
    scene.BeginLoad();  // as the game scene is assembled
    GameObject& world = scene.CreateObject("World");
    camera = &scene.CreateObject("Main Camera");
    // Only the address is kept, so the plan that BuildWorld returns has to live as long as the
    // fixture uses it.
    plan = &BuildWorld(world, *camera, 1);
    scene.EndLoad();
    // One frame of exactly one fixed step runs before any test looks, so the checks see a scene
    // that has been running and not just assembled.
    scene.RunFrame(engine::Time::kFixedStep);
  }
  ~LooseProps() override { engine::log::SetStderrEnabled(true); }

  // Children by name, up to the first space ("Bench 12" is a "Bench").
  std::map<std::string, int> CountByKind(const GameObject& root) {
    std::map<std::string, int> counts;
    for (const auto& child : root.Children()) {
      const std::string& name = child->Name();
      // A name without a space makes find return npos, and substr then takes the whole name:
      // "LampPost" counts as itself.
      ++counts[name.substr(0, name.find(' '))];
    }
    return counts;
  }

  engine::PhysicsWorld physics;  // outlives the scene's colliders
  engine::Scene scene;
  GameObject* camera = nullptr;
  const CityPlan* plan = nullptr;
};

TEST_F(LooseProps, BenchesBinsAndConesAreListedByTheManagerAndShownFrozen) {
  GameObject* loose = scene.Find("World/StreetFurniture/LooseProps");
  ASSERT_NE(loose, nullptr);
  auto* manager = loose->GetComponent<traffic::UnfreezeManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(scene.Get<traffic::UnfreezeManager>(), manager);

  int benches = 0, bins = 0;
  // The expected counts come from the plan, each comparison adding 0 or 1. Cones are not counted
  // here; they are checked below by their grouping instead.
  for (const Prop& p : plan->props) {
    benches += p.kind == PropKind::Bench;
    bins += p.kind == PropKind::Bin;
  }
  const auto counts = CountByKind(*loose);
  // at() throws for a kind that is absent, so a missing kind fails the test instead of being read
  // as 0.
  EXPECT_EQ(counts.at("Bench"), benches);
  EXPECT_EQ(counts.at("Bin"), bins);
  ASSERT_GT(counts.at("Cone"), 0) << "roadworks at some corners";
  EXPECT_EQ(counts.at("Cone") % 3, 0) << "three to a corner";
  EXPECT_EQ(counts.size(), 3u) << "nothing else among them";
  // This has to stop the test on a mismatch, because the loop below indexes both lists with the
  // same i.
  ASSERT_EQ(manager->UnfreezeBodies.size(), loose->ChildCount());

  for (std::size_t i = 0; i < loose->ChildCount(); ++i) {
    traffic::UnfreezeOnCollision* prop = manager->UnfreezeBodies[i].Get();
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(&prop->Object(), &loose->Child(i)) << "hierarchy order";
    // If two props shared a path, Find could not return both of them for it, so one of the two
    // would fail here.
    EXPECT_EQ(scene.Find(prop->Object().Path()), &prop->Object()) << "a path of its own";
    const GameObject& o = prop->Object();
    EXPECT_TRUE(o.GetComponent<engine::MeshRenderer>()->Enabled()) << o.Name() << ": shown";
    EXPECT_TRUE(o.GetComponent<engine::Collider>()->Enabled()) << o.Name();
    EXPECT_FALSE(prop->Triggered());
    EXPECT_EQ(o.GetComponent<engine::Rigidbody>()->Constraints(), engine::Freeze::All);
    EXPECT_EQ(o.Layer(), kStreetPropLayer);
  }
  // This counts the whole physics world, after the fixture's step, so a body made by anything else
  // in the city would fail it too.
  EXPECT_EQ(physics.BodyCount(), 0) << "frozen props cost the step no body";
}

TEST_F(LooseProps, LampPostsAndTrafficLightsStayFixed) {
  const auto counts = CountByKind(*scene.Find("World/StreetFurniture"));
  EXPECT_GT(counts.at("LampPost"), 0);
  EXPECT_GT(counts.at("TrafficLight"), 0);
  // The names are compared whole, and the other children, such as LooseProps, are skipped. The
  // posts must have a box to hit but neither a Rigidbody nor the component that would unfreeze
  // them.
  for (const auto& child : scene.Find("World/StreetFurniture")->Children()) {
    if (child->Name() != "LampPost" && child->Name() != "TrafficLight") continue;
    EXPECT_EQ(child->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(child->GetComponent<traffic::UnfreezeOnCollision>(), nullptr);
    EXPECT_NE(child->GetComponent<engine::BoxCollider>(), nullptr);
  }
}

TEST_F(LooseProps, EveryLoosePropStandsOnThePavementClearOfTheRoads) {
  // Leaving out the props' own layer lets the ray pass through the prop it starts above and reach
  // the ground.
  const engine::LayerMask ground = ~engine::LayerMask::Of(kStreetPropLayer);
  for (const auto& prop : scene.Find("World/StreetFurniture/LooseProps")->Children()) {
    const Vec3 at = prop->GetTransform().Position();
    engine::RaycastHit hit;
    // The ray starts 2 above the prop's position and is 4 long, so it finds ground down to 2 below
    // it. Without a hit the collider read next would not be set, hence the ASSERT.
    ASSERT_TRUE(physics.Raycast(at + Vec3(0, 2, 0), Vec3(0, -1, 0), 4, &hit, ground))
        << prop->Name() << " at " << at.x << ", " << at.z;
    EXPECT_NE(hit.collider->Object().Layer(), kRoadLayer) << prop->Name();
    EXPECT_NEAR(hit.point.y, at.y, 0.01f) << prop->Name() << " at " << at.x << ", " << at.z;
  }
}

TEST_F(LooseProps, TheGameCameraCullsStreetPropsAndTrafficNearerThanTheRest) {
  auto* limits = camera->GetComponent<traffic::LimitRenderDistance>();
  ASSERT_NE(limits, nullptr);
  const engine::Camera& view = *camera->GetComponent<engine::Camera>();
  EXPECT_EQ(limits->SelfCamera.Get(), &view);
  const int trafficLayer = engine::LayerNames::NameToLayer("AIcar");
  // A negative index would match no layer in the loop, and the traffic checks would be skipped
  // without a word.
  ASSERT_GE(trafficLayer, 0);
  for (int layer = 0; layer < engine::Camera::kLayers; ++layer) {
    const float distance = view.layerCullDistances[std::size_t(layer)];
    if (layer == kStreetPropLayer) {
      EXPECT_EQ(distance, kStreetPropCullDistance);
    } else if (layer == trafficLayer) {
      EXPECT_GT(distance, kStreetPropCullDistance) << "traffic shows further than benches";
      EXPECT_LT(distance, view.farClipPlane);
    } else {
      // The remaining layers must stay at 0, so a distance set on the wrong layer is caught.
      EXPECT_EQ(distance, 0) << layer;
    }
  }
}

}  // namespace
}  // namespace content::city
