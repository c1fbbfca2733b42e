// The bird and dolphin templates: what the shot and the physics find on them, and where
// dolphins come up in the real city.
#include "content/animals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/city/city_plan.h"
#include "content/world.h"
#include "engine/core/log.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "missions/bird.h"
#include "missions/layers.h"

namespace content {
namespace {

using engine::GameObject;
using engine::Vec3;

const Vec3 kRelease{500, 330, 500};

// Visits the object itself first and then its descendants, depth first, so the root is checked
// along with its parts.
void Walk(const GameObject& o, const std::function<void(const GameObject&)>& visit) {
  visit(o);
  for (const auto& child : o.Children()) Walk(*child, visit);
}

class AnimalTemplateTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the log is already capturing when stderr goes
  // quiet. Physics is attached before a test instantiates anything, so that bodies and colliders
  // find their world.
  AnimalTemplateTest() {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
  }
  ~AnimalTemplateTest() override { engine::log::SetStderrEnabled(true); }

  engine::CaptureLog log;
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  // Declared after physics because it takes its address and because members are destroyed in
  // reverse order: the scene goes first.
  engine::Scene scene{engine::Services{.physics = &physics}};
};

// The parts list does double duty: each path must exist, and its length is the number of mesh
// renderers expected in the whole tree.
struct TemplateCase {
  const char* name;
  bool dolphin;
  std::vector<const char*> clips;
  std::vector<const char*> parts;  // paths below the root
};

class AnimalTemplates : public AnimalTemplateTest,
                        public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(AnimalTemplates, BuildWholeOnTheBirdLayerWithTheirClipsBodyAndCollider) {
  const TemplateCase& c = GetParam();
  const engine::Template t = c.dolphin ? MakeDolphinTemplate() : MakeBirdTemplate(kRelease);
  GameObject& root = scene.Instantiate(t);
  // Any captured line fails the test, whatever its level, so building a template has to be silent.
  for (const engine::LogLine& line : log.Lines()) ADD_FAILURE() << line.text;  // clips resolve
  EXPECT_EQ(root.Name(), c.name);

  int drawn = 0;
  Walk(root, [&](const GameObject& o) {
    EXPECT_EQ(o.Layer(), missions::kBirdLayer) << o.Path();
    drawn += o.GetComponent<engine::MeshRenderer>() != nullptr;
  });
  // The count catches a drawn object that the list leaves out, which looking up the listed paths
  // alone would miss. The bird has 3 and the dolphin 2.
  EXPECT_EQ(drawn, int(c.parts.size()));
  for (const char* part : c.parts) EXPECT_NE(scene.Find(std::string(c.name) + "/" + part), nullptr) << part;

  auto* animal = root.GetComponent<missions::bird>();
  ASSERT_NE(animal, nullptr);
  EXPECT_EQ(animal->Dolphin, c.dolphin);
  auto* anim = root.GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  for (const char* clip : c.clips) EXPECT_TRUE(anim->HasClip(clip)) << clip;
  auto* body = root.GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  // The dolphin is the opposite case: its body is not kinematic, so the physics moves it from the
  // start.
  EXPECT_EQ(body->IsKinematic(), !c.dolphin) << "a bird flies itself until it is shot";
  auto* collider = root.GetComponent<engine::Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_FALSE(collider->IsTrigger()) << "the shot's ray passes through triggers";
}

// The last argument names each case after its template. Google Test needs these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Animals, AnimalTemplates,
    ::testing::Values(TemplateCase{"Bird", false, {"flyNormal", "deathGoToFallNormal"},
                                   {"Body", "Body/Wing L", "Body/Wing R"}},
                      TemplateCase{"Dolphin", true, {"fastswim2"}, {"Body", "Body/Tail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The player's shot tries the "Bird" layer alone; it must find the animal's root.
TEST_F(AnimalTemplateTest, AShotAlongTheBirdLayerHitsEitherAnimalAtItsRoot) {
  GameObject& b = scene.Instantiate(MakeBirdTemplate(kRelease));
  GameObject& d = scene.Instantiate(MakeDolphinTemplate());
  // The frame may move the animals, so the physics is synced after it and the positions are read
  // last. In another order the rays could be aimed at places the colliders have left.
  scene.RunFrame(engine::Time::kFixedStep);
  physics.SyncTransforms();
  for (GameObject* animal : {&b, &d}) {
    const Vec3 at = animal->GetTransform().Position();
    engine::RaycastHit hit;
    // The ray starts 30 below the animal and runs 60 upwards, so it ends 30 above and the root
    // position lies at its middle.
    ASSERT_TRUE(physics.Raycast(at + Vec3(0, -30, 0), Vec3(0, 1, 0), 60, &hit,
                                engine::LayerMask::Of(missions::kBirdLayer)))
        << animal->Name();
    // The hit must name the root, not a part such as a wing, because the bird component sits on
    // the root.
    EXPECT_EQ(hit.object, animal);
    // The same ray with the inverted mask tries every layer but the bird one.
    EXPECT_FALSE(physics.Raycast(at + Vec3(0, -30, 0), Vec3(0, 1, 0), 60, nullptr,
                                 ~engine::LayerMask::Of(missions::kBirdLayer)))
        << "nothing of it on another layer";
  }
}

// ------------------------------------------------------------------ in the city

class DolphinsInTheCity : public AnimalTemplateTest {
 protected:
  // The base constructor has already attached the physics, so the world's colliders register with
  // it as they are built. One frame runs before any dolphin is added.
  DolphinsInTheCity() {
    GameObject& world = scene.CreateObject("World");
    GameObject& camera = scene.CreateObject("Main Camera");
    BuildWorld(world, camera, 1);
    scene.RunFrame(engine::Time::kFixedStep);
  }
};

TEST_F(DolphinsInTheCity, EveryDolphinComesUpInsideTheSeasWaterVolume) {
  const engine::Template dolphin = MakeDolphinTemplate();
  std::vector<GameObject*> pod;
  // Forty instances of one template, so that a position that varies from release to release is
  // sampled widely.
  for (int i = 0; i < 40; ++i) pod.push_back(&scene.Instantiate(dolphin));
  scene.SetTimeScale(0);  // placed, not leaping yet
  scene.RunFrame(engine::Time::kFixedStep);
  physics.SyncTransforms();
  for (GameObject* d : pod) {
    const Vec3 at = d->GetTransform().Position();
    // An exact comparison works because the clock is stopped and nothing has moved the dolphin
    // from where it was placed.
    EXPECT_EQ(at.y, city::kSeaSurfaceY);
    bool inWater = false;
    // The tiny radius makes this nearly a point test. Triggers must be included, since the water
    // volume is one, and the results are searched in full because other colliders may overlap the
    // same spot.
    for (engine::Collider* c :
         physics.OverlapSphere(at, 0.05f, engine::LayerMask::All(), /*hitTriggers=*/true))
      inWater |= c->IsTrigger() && c->Object().CompareTag("Water");
    EXPECT_TRUE(inWater) << at.x << " " << at.z;
  }
}

}  // namespace
}  // namespace content
