// Loose props: frozen until the player's vehicle touches them, cheap while nobody looks, back
// at their place when their object is enabled again; and the manager that shows them all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/mesh.h"
#include "engine/graphics/mesh_builder.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/scene_culler.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "traffic/unfreeze_manager.h"
#include "traffic/unfreeze_on_collision.h"

namespace traffic {
namespace {

using engine::Freeze;
using engine::GameObject;
using engine::Interpolation;
using engine::Rigidbody;
using engine::Vec3;

// Fixture for the tests below: a scene stepping its own physics world, a ground slab and a Props
// object holding the manager. A test adds props with Prop and a sliding block with Rammer,
// advances time with Steps or SeenFrame, then reads the components back through the static
// helpers.
class PropScene : public ::testing::Test {
 protected:
  PropScene() : scene(engine::Services{.physics = &physics}) {
    // This switch is not tied to the scene, so the destructor has to turn it on again for whatever
    // runs after this test.
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
    GameObject& ground = scene.CreateObject("Ground");
    // The slab is 1 thick and centred at -0.5, so its top face lies at y = 0 and a prop placed at
    // y = 0 stands exactly on it.
    ground.GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground.AddComponent<engine::BoxCollider>().SetSize(Vec3(200, 1, 200));
    props = &scene.CreateObject("Props");
    manager = &props->AddComponent<UnfreezeManager>();
  }
  ~PropScene() override { engine::log::SetStderrEnabled(true); }

  // A bench-sized prop standing on the ground, turned a little.
  UnfreezeOnCollision& Prop(const std::string& name, Vec3 at, GameObject* parent = nullptr) {
    // Without a parent the prop goes under Props, where the manager's PopulateList finds it.
    GameObject& o = scene.CreateObject(name, parent ? parent : props);
    o.GetTransform().SetPosition(at);
    o.GetTransform().SetEulerAngles(Vec3(0, 30, 0));
    o.AddComponent<engine::MeshRenderer>(mesh, nullptr);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(Vec3(1.8f, 0.9f, 0.5f));
    // The box is 0.9 high and centred at 0.45, so it spans 0 to 0.9 above the object's origin: the
    // origin is at the prop's foot.
    box.SetCenter(Vec3(0, 0.45f, 0));
    o.AddComponent<Rigidbody>().SetMass(40);
    // Added last, because the component logs an error as soon as it is added to an object that
    // lacks the body or collider it needs.
    return o.AddComponent<UnfreezeOnCollision>();
  }

  // A heavy block sliding at the prop along +z at 10 m/s, clear of the ground.
  GameObject& Rammer(const std::string& tag, float z = -4) {
    GameObject& o = scene.CreateObject("Rammer");
    o.SetTag(tag);
    // The block is 1 high, so at y = 0.6 it spans 0.1 to 1.1 and meets a prop standing on the
    // ground. It is 4 long: with z = -4 its front face starts at -2, while the turned prop reaches
    // back to about -0.67, which leaves some 1.3 m to cover before the touch.
    o.GetTransform().SetPosition(Vec3(0, 0.6f, z));
    o.AddComponent<engine::BoxCollider>().SetSize(Vec3(1.8f, 1, 4));
    Rigidbody& body = o.AddComponent<Rigidbody>();
    body.SetMass(1200);
    // Without gravity it keeps its height and never rubs on the ground, so only the prop can slow
    // it.
    body.SetUseGravity(false);
    body.SetVelocity(Vec3(0, 0, 10));
    return o;
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(engine::Time::kFixedStep);
  }
  // One frame with the camera drawn: the visibility reactions run as the renderer sends them.
  void SeenFrame(engine::Camera& camera) {
    // The frame is simulated before the culler looks, so what a visibility reaction changes on a
    // body or collider first counts in the next frame's physics.
    scene.RunFrame(engine::Time::kFixedStep);
    culler.Collect(scene, camera, 1, list);
    culler.DeliverVisibilityEvents();
  }
  // Yaw 0 looks along +z, towards props at the origin from a camera at negative z; yaw 180 turns
  // its back on them.
  engine::Camera& Camera(Vec3 at, float yaw) {
    GameObject& o = scene.CreateObject("Camera");
    o.GetTransform().SetPosition(at);
    o.GetTransform().SetEulerAngles(Vec3(0, yaw, 0));
    return o.AddComponent<engine::Camera>();
  }

  // These helpers dereference the component unchecked, so call them only on a prop that has it;
  // the bare prop of the last test has a renderer and nothing else.
  static Rigidbody& Body(UnfreezeOnCollision& p) { return *p.Object().GetComponent<Rigidbody>(); }
  static engine::MeshRenderer& Renderer(UnfreezeOnCollision& p) {
    return *p.Object().GetComponent<engine::MeshRenderer>();
  }
  static engine::Collider& Collider(UnfreezeOnCollision& p) {
    return *p.Object().GetComponent<engine::Collider>();
  }
  static float Moved(UnfreezeOnCollision& p) {
    return glm::length(p.GetTransform().Position() - p.SpawnPoint());
  }
  // Frozen as reset leaves it: standing at its spawn pose, no gravity, every axis locked.
  static void ExpectFrozenAtSpawn(UnfreezeOnCollision& p, const char* when) {
    EXPECT_FALSE(p.Triggered()) << when;
    EXPECT_LT(Moved(p), 1e-4f) << when;
    // The same 30 degrees that Prop gives each object; change the two together. Forward and up are
    // both compared, since one direction alone would miss a roll around it.
    const engine::Quat spawn = engine::QuatFromEuler(Vec3(0, 30, 0));
    EXPECT_LT(engine::Angle(p.GetTransform().Forward(), spawn * engine::Vec3Forward()), 0.05f)
        << when;
    EXPECT_LT(engine::Angle(p.GetTransform().Up(), engine::Vec3Up()), 0.05f) << when;
    EXPECT_EQ(Body(p).Constraints(), Freeze::All) << when;
    EXPECT_FALSE(Body(p).UseGravity()) << when;
    EXPECT_EQ(glm::length(Body(p).Velocity()), 0) << when;
  }

  std::shared_ptr<const engine::Mesh> mesh =
      std::make_shared<engine::Mesh>(engine::MeshBuilder::Box(Vec3(1.8f, 0.9f, 0.5f)));
  engine::PhysicsWorld physics;  // outlives the scene's bodies
  engine::Scene scene;
  engine::SceneCuller culler;
  engine::RenderList list;
  GameObject* props = nullptr;
  UnfreezeManager* manager = nullptr;
};

TEST_F(PropScene, APropNobodyTouchesStandsFrozenAndCostsTheStepNothing) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  // With nothing below it, this prop would drop within the 200 steps if gravity acted on it.
  UnfreezeOnCollision& high = Prop("OnAShelf", Vec3(5, 3, 0));  // nothing under it
  Steps(200);
  ExpectFrozenAtSpawn(bench, "on the ground");
  ExpectFrozenAtSpawn(high, "in the air: no gravity");
  EXPECT_EQ(Body(bench).SolverIterations(), 1);
  // The ground has a collider but no Rigidbody, so it does not count here, and zero means that
  // neither prop's body is in the world.
  EXPECT_EQ(physics.BodyCount(), 0) << "no body in the world while frozen";
  EXPECT_TRUE(Collider(bench).Enabled()) << "still solid";
}

TEST_F(PropScene, OnlyTheTagPlayerKnocksAPropLoose) {
  // The tag must match as a whole: PlayerCollider begins with Player and still leaves the prop
  // frozen.
  struct Case {
    const char* tag;
    bool loose;
  } cases[] = {{"Player", true}, {"PlayerCollider", false}, {"Enemy", false}, {"Untagged", false}};
  for (const Case& c : cases) {
    UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
    GameObject& rammer = Rammer(c.tag);
    Steps(60);
    EXPECT_EQ(bench.Triggered(), c.loose) << c.tag;
    if (c.loose) {
      EXPECT_GT(bench.GetTransform().Position().z, 3) << "carried off ahead of the rammer";
      // The block weighs 1200 against 40, so even if it carried the bench along it would keep 10 *
      // 1200 / 1240, about 9.7 m/s; 8.5 leaves room for friction.
      EXPECT_GT(rammer.GetComponent<Rigidbody>()->Velocity().z, 8.5f)
          << "a bench is no wall: the rammer drives on";
      EXPECT_EQ(Body(bench).Constraints(), Freeze::None);
      EXPECT_TRUE(Body(bench).UseGravity());
      EXPECT_EQ(Body(bench).GetInterpolation(), Interpolation::Interpolate);
      EXPECT_TRUE(Body(bench).Enabled());
    } else {
      ExpectFrozenAtSpawn(bench, c.tag);
      // The block's front is 2 ahead of its centre, so stopping at the prop leaves the centre near
      // -2.7, well short of -1.
      EXPECT_LT(rammer.GetTransform().Position().z, -1) << c.tag << ": stopped at the prop";
    }
    // Both objects go at once, so the next case starts with neither an old block nor an old bench
    // in the way.
    scene.DestroyImmediate(rammer);
    scene.DestroyImmediate(bench.Object());
  }
}

TEST_F(PropScene, ALoosePropFallsUnderGravity) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 1.5f, 0));  // frozen in the air
  GameObject& rammer = Rammer("Player");
  // Raised by the same 1.5 as the bench, so the hit is the same as on the ground.
  rammer.GetTransform().SetPosition(Vec3(0, 2.1f, -4));
  Steps(150);
  ASSERT_TRUE(bench.Triggered());
  // The limit is not 0 because a bench that has tipped over has its foot off the ground: lying on
  // its back, 0.5 deep, its origin is at 0.25.
  EXPECT_LT(bench.GetTransform().Position().y, 0.6f) << "down on the ground";
}

TEST_F(PropScene, ATouchedPropIsFrozenBackAtItsPlaceWhenItsObjectIsEnabledAgain) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  GameObject& rammer = Rammer("Player");
  Steps(60);
  ASSERT_TRUE(bench.Triggered());
  ASSERT_GT(Moved(bench), 2);
  // With the block gone, nothing can knock the bench loose again during the 100 steps below.
  scene.DestroyImmediate(rammer);

  bench.Object().SetActive(false);
  bench.Object().SetActive(true);
  // No frame runs between the two SetActive calls and this check, so the reset has to happen
  // within the enabling itself.
  ExpectFrozenAtSpawn(bench, "at once");
  Steps(100);
  ExpectFrozenAtSpawn(bench, "100 steps later");
  EXPECT_EQ(physics.BodyCount(), 0);

  Rammer("Player");  // and it can be knocked loose again
  Steps(60);
  EXPECT_TRUE(bench.Triggered());
  EXPECT_GT(Moved(bench), 2);
}

TEST_F(PropScene, EnablingAnUntouchedPropLeavesItAsItIs) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  Steps(5);
  // Here the component is switched off and on, not its object, and the prop was never touched:
  // only a triggered prop is sent back to its spawn pose, so the new position must survive.
  bench.SetEnabled(false);
  bench.GetTransform().SetPosition(Vec3(3, 0, 3));  // moved by scene logic while off
  bench.SetEnabled(true);
  EXPECT_EQ(bench.GetTransform().Position(), Vec3(3, 0, 3));
}

TEST_F(PropScene, ASecondTouchWhileLooseChangesNothingMore) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  GameObject& first = Rammer("Player");
  Steps(30);
  ASSERT_TRUE(bench.Triggered());
  scene.DestroyImmediate(first);
  Steps(100);  // at rest again
  // Coming loose switches both of these on, so turning them off by hand makes a second run of that
  // reaction show up.
  Body(bench).SetInterpolation(Interpolation::None);
  Body(bench).SetUseGravity(false);
  const Vec3 rest = bench.GetTransform().Position();
  // Aimed at where the bench came to rest, since the first hit may also have moved it sideways.
  Rammer("Player", rest.z - 4).GetTransform().SetPosition(Vec3(rest.x, 0.6f, rest.z - 4));
  Steps(30);
  EXPECT_EQ(Body(bench).GetInterpolation(), Interpolation::None) << "not switched on again";
  EXPECT_FALSE(Body(bench).UseGravity());
  EXPECT_TRUE(bench.Triggered());
}

TEST_F(PropScene, APropStartsHiddenAndTheManagerShowsAndHidesThemAll) {
  UnfreezeOnCollision& a = Prop("A", Vec3(0, 0, 0));
  GameObject& row = scene.CreateObject("Row", props);
  UnfreezeOnCollision& b = Prop("B", Vec3(3, 0, 0), &row);
  UnfreezeOnCollision& c = Prop("C", Vec3(6, 0, 0));
  GameObject& shed = scene.CreateObject("Shed", props);
  Prop("InTheShed", Vec3(9, 0, 0), &shed);
  // A prop under an inactive parent must stay out of the list, although it is a descendant of
  // Props.
  shed.SetActive(false);
  UnfreezeOnCollision& elsewhere = Prop("Elsewhere", Vec3(12, 0, 0), &scene.CreateObject("Away"));

  for (auto* p : {&a, &b, &c, &elsewhere}) EXPECT_FALSE(Renderer(*p).Enabled()) << "hidden";
  manager->PopulateList();
  ASSERT_EQ(manager->UnfreezeBodies.size(), 3u) << "showing descendants only";
  // Row was created between A and C, so a depth-first walk gives A, B, C, while going level by
  // level would give A, C, B.
  EXPECT_EQ(manager->UnfreezeBodies[0].Get(), &a) << "hierarchy order";
  EXPECT_EQ(manager->UnfreezeBodies[1].Get(), &b);
  EXPECT_EQ(manager->UnfreezeBodies[2].Get(), &c);

  manager->ShowAllPhysicalObjects();
  for (auto* p : {&a, &b, &c}) EXPECT_TRUE(Renderer(*p).Enabled()) << p->Object().Name();
  EXPECT_FALSE(Renderer(elsewhere).Enabled()) << "not in the list";
  manager->HideAllPhysicalObjects();
  for (auto* p : {&a, &b, &c}) EXPECT_FALSE(Renderer(*p).Enabled()) << p->Object().Name();

  // The list is not populated again, so it still holds the entry for B when the manager walks it.
  scene.DestroyImmediate(b.Object());  // a destroyed prop is skipped
  manager->ShowAllPhysicalObjects();
  EXPECT_TRUE(Renderer(c).Enabled());
  EXPECT_EQ(scene.Get<UnfreezeManager>(), manager);
}

TEST_F(PropScene, UnseenItIsKinematicWithoutItsCollider) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  engine::Camera& camera = Camera(Vec3(0, 1.5f, -10), 0);
  SeenFrame(camera);
  EXPECT_FALSE(Renderer(bench).IsVisible()) << "hidden: not drawn, so no reaction yet";
  EXPECT_TRUE(Collider(bench).Enabled());

  // Only an enabled renderer can be drawn, so without Show the component would get no visibility
  // events at all.
  bench.Show();
  SeenFrame(camera);
  ASSERT_TRUE(Renderer(bench).IsVisible());
  EXPECT_TRUE(Collider(bench).Enabled());
  EXPECT_FALSE(Body(bench).IsKinematic());
  EXPECT_TRUE(Body(bench).DetectCollisions());

  camera.GetTransform().SetEulerAngles(Vec3(0, 180, 0));  // looking away
  SeenFrame(camera);
  SeenFrame(camera);
  ASSERT_FALSE(Renderer(bench).IsVisible());
  EXPECT_FALSE(Collider(bench).Enabled());
  EXPECT_TRUE(Body(bench).IsKinematic());
  EXPECT_FALSE(Body(bench).DetectCollisions());

  GameObject& rammer = Rammer("Player");  // passes through what nobody sees
  Steps(60);
  EXPECT_FALSE(bench.Triggered());
  // From -4 to beyond 4 the block has crossed the bench's place. Its rear face is then past 2,
  // clear of the bench, so the collider that comes back below touches nothing.
  EXPECT_GT(rammer.GetTransform().Position().z, 4);
  ExpectFrozenAtSpawn(bench, "unseen");

  camera.GetTransform().SetEulerAngles(Vec3(0, 0, 0));
  SeenFrame(camera);
  EXPECT_TRUE(Collider(bench).Enabled());
  EXPECT_FALSE(Body(bench).IsKinematic());
  EXPECT_TRUE(Body(bench).DetectCollisions());
}

TEST_F(PropScene, ALoosePropIsInterpolatedOnlyWhileSeen) {
  UnfreezeOnCollision& bench = Prop("Bench", Vec3(0, 0, 0));
  engine::Camera& camera = Camera(Vec3(0, 1.5f, -15), 0);
  bench.Show();
  SeenFrame(camera);
  Rammer("Player");
  // Drawn frames rather than Steps, so the bench counts as seen at the moment it is hit.
  for (int i = 0; i < 20; ++i) SeenFrame(camera);
  ASSERT_TRUE(bench.Triggered());
  EXPECT_EQ(Body(bench).GetInterpolation(), Interpolation::Interpolate);

  camera.GetTransform().SetEulerAngles(Vec3(0, 180, 0));
  SeenFrame(camera);
  SeenFrame(camera);
  EXPECT_EQ(Body(bench).GetInterpolation(), Interpolation::None);
  EXPECT_FALSE(Body(bench).IsKinematic()) << "a loose prop stays a free body when unseen";
  EXPECT_TRUE(Collider(bench).Enabled());

  camera.GetTransform().SetEulerAngles(Vec3(0, 0, 0));
  SeenFrame(camera);
  EXPECT_EQ(Body(bench).GetInterpolation(), Interpolation::Interpolate);
}

TEST_F(PropScene, APropWithoutABodySaysSoAndDoesNotBreak) {
  // Capturing has to start before the component is added, because the message comes during
  // AddComponent.
  engine::CaptureLog log;
  GameObject& o = scene.CreateObject("Bare", props);
  o.AddComponent<engine::MeshRenderer>(mesh, nullptr);
  auto& bare = o.AddComponent<UnfreezeOnCollision>();
  EXPECT_TRUE(log.Contains(
      "UnfreezeOnCollision: 'Props/Bare' needs a Rigidbody, a MeshRenderer and a collider of its "
      "own"));
  // Each entry point must cope with the missing body and collider, and Show must still work, as it
  // needs only the renderer.
  bare.ResetObj(false);
  bare.OnBecameVisible();
  bare.OnBecameInvisible();
  bare.Show();
  EXPECT_TRUE(Renderer(bare).Enabled());
}

}  // namespace
}  // namespace traffic
