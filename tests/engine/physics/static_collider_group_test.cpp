// A StaticColliderGroup merges the static colliders under it into one collision object per cell,
// and nothing a caller sees changes: rays, sweeps, overlaps and contacts still name each
// collider and its object, layers still hold per collider, and a collider that moves, leaves or
// is disabled does so as one of its own would.
#include <algorithm>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/physics/static_collider_group.h"
#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

constexpr int kRedLayer = 10, kBlueLayer = 11;
using Journal = std::vector<std::string>;

// Under "City" (a group of 50 m cells): a row of eight 2 m blocks, "Block0" to "Block7", at
// x = 0, 4, ... 28, tops at y = 2, odd ones on the blue layer and even ones on the red; a loose
// ground far below catches what falls through.
class StaticColliderGroupTest : public PhysicsScene {
 protected:
  StaticColliderGroupTest() : city(scene.CreateObject("City")) {
    city.AddComponent<StaticColliderGroup>().SetCellSize(50);
    Box("Floor", Vec3(0, -20.5f, 0), Vec3(400, 1, 400));
    for (int i = 0; i < 8; ++i)
      blocks.push_back(&Box("Block" + std::to_string(i), Vec3(4.0f * float(i), 1, 0), Vec3(2),
                            &city));
    for (int i = 0; i < 8; ++i) blocks[std::size_t(i)]->SetLayer(i % 2 ? kBlueLayer : kRedLayer);
    Steps(1);
  }

  std::string Below(float x, float z = 0, LayerMask mask = LayerMask::All()) {
    RaycastHit hit;
    if (!world.Raycast(Vec3(x, 10, z), Vec3Down(), 100, &hit, mask)) return "";
    return hit.object ? hit.object->Name() : "?";
  }
  GameObject& Ball(const std::string& name, Vec3 at) {
    GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    Body(o);
    return o;
  }

  GameObject& city;
  std::vector<GameObject*> blocks;
  Journal j;
};

TEST_F(StaticColliderGroupTest, TheRowIsOneObjectAndEachBlockAnswersRaysByItsName) {
  EXPECT_EQ(world.CollisionObjectCount(), 2) << "the floor and the city's one cell";
  EXPECT_EQ(world.ColliderCount(), 9);
  for (int i = 0; i < 8; ++i) {
    const float x = 4.0f * float(i);
    EXPECT_EQ(Below(x), "Block" + std::to_string(i));
    EXPECT_EQ(Below(x + 2), "Floor") << "between blocks " << i << " and " << i + 1;
    // Each child keeps its layer.
    EXPECT_EQ(Below(x, 0, LayerMask::Of(i % 2 ? kRedLayer : kBlueLayer)), "") << i;
  }
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(8, 10, 0), Vec3Down(), 100, &hit));
  EXPECT_EQ(hit.collider, blocks[2]->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_NEAR(hit.point.y, 2, 1e-4f);
  // Along the row, every block is met in order.
  const auto all = world.RaycastAll(Vec3(-5, 1, 0), Vec3Right(), 40);
  ASSERT_EQ(all.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(all[std::size_t(i)].object->Name(), "Block" + std::to_string(i));
}

TEST_F(StaticColliderGroupTest, SweepsAndOverlapsNameTheBlockTheyMeet) {
  RaycastHit hit;
  ASSERT_TRUE(world.SphereCast(Vec3(12, 10, 0), 0.5f, Vec3Down(), 100, &hit));
  EXPECT_EQ(hit.object->Name(), "Block3");
  EXPECT_NEAR(hit.point.y, 2, 1e-3f);
  const auto inside = world.OverlapSphere(Vec3(18, 1, 0), 1.5f);
  ASSERT_EQ(inside.size(), 2u);
  std::vector<std::string> names{inside[0]->Object().Name(), inside[1]->Object().Name()};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Block4", "Block5"}));
  EXPECT_TRUE(world.OverlapSphere(Vec3(18, 1, 0), 1.5f, LayerMask::Of(kRedLayer)).size() == 1);
}

TEST_F(StaticColliderGroupTest, ABallLandingOnABlockMeetsThatBlockAndRestsOnIt) {
  blocks[5]->AddComponent<ContactJournal>(&j, "Block5");
  GameObject& ball = Ball("Ball", Vec3(20, 4, 0));
  ball.AddComponent<ContactJournal>(&j, "Ball");
  Seconds(2);
  std::sort(j.begin(), j.end());  // which side hears first is Bullet's pair order
  EXPECT_EQ(j, (Journal{"Ball hit Block5", "Block5 hit Ball"}));
  EXPECT_NEAR(ball.GetTransform().Position().y, 2.5f, 0.05f);
  const Collision& c = ball.GetComponent<ContactJournal>()->last;
  EXPECT_EQ(c.collider, blocks[5]->GetComponent<Collider>());
  EXPECT_EQ(c.gameObject, blocks[5]);
}

TEST_F(StaticColliderGroupTest, AnIgnoredLayerPassesThroughItsBlockButNotItsNeighbour) {
  world.IgnoreLayerCollision(kDefaultLayer, kBlueLayer);
  GameObject& onBlue = Ball("OnBlue", Vec3(4, 4, 0));
  GameObject& onRed = Ball("OnRed", Vec3(8, 4, 0));
  Seconds(2.5);
  EXPECT_LT(onBlue.GetTransform().Position().y, -15) << "fell through Block1 to the floor";
  EXPECT_NEAR(onRed.GetTransform().Position().y, 2.5f, 0.05f);
}

TEST_F(StaticColliderGroupTest, ATriggerRidingABodyEntersAndLeavesEachBlockByName) {
  GameObject& sled = scene.CreateObject("Sled");
  sled.GetTransform().SetPosition(Vec3(-4, 1, 0));
  GameObject& sensor = Box("Sensor", Vec3(-4, 1, 0), Vec3(1), &sled);
  sensor.GetComponent<Collider>()->SetTrigger(true);
  sensor.AddComponent<ContactJournal>(&j, "Sensor");
  Rigidbody& body = Body(sled);
  body.SetKinematic(true);
  for (int i = 0; i < 40; ++i) {
    body.MovePosition(Vec3(-4 + 0.5f * float(i), 1, 0));
    Steps(1);
  }
  // It ends at x = 15.5, inside Block4.
  Journal expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back("Sensor enter Block" + std::to_string(i));
    if (i < 4) expected.push_back("Sensor exit Block" + std::to_string(i));
  }
  EXPECT_EQ(j, expected);
}

TEST_F(StaticColliderGroupTest, MovedLeftDisabledAndDestroyedBlocksAreSeenAsTheyAreNow) {
  // A crate asleep on Block6 wakes and falls when its block is disabled; one on Block4, in the
  // same cell, sleeps on.
  GameObject& crate = Box("Crate", Vec3(24, 2.5f, 0), Vec3One());
  Rigidbody& body = Body(crate);
  GameObject& neighbour = Box("Neighbour", Vec3(16, 2.5f, 0), Vec3One());
  Rigidbody& neighbourBody = Body(neighbour);
  Seconds(4);
  ASSERT_TRUE(body.IsSleeping());
  ASSERT_TRUE(neighbourBody.IsSleeping());
  blocks[6]->GetComponent<Collider>()->SetEnabled(false);
  Seconds(3);
  EXPECT_LT(crate.GetTransform().Position().y, -15);
  EXPECT_TRUE(neighbourBody.IsSleeping());
  scene.DestroyImmediate(crate);
  scene.DestroyImmediate(neighbour);

  blocks[2]->GetTransform().Translate(Vec3(0, 0, 10));
  scene.DestroyImmediate(*blocks[0]);  // the last child takes its place in the compound
  Steps(1);
  EXPECT_EQ(Below(8, 10), "Block2");
  EXPECT_EQ(Below(8), "Floor");
  EXPECT_EQ(Below(0), "Floor");
  EXPECT_EQ(Below(24), "Floor");
  for (int i : {1, 3, 4, 5, 7}) EXPECT_EQ(Below(4.0f * float(i)), "Block" + std::to_string(i));
  blocks[6]->GetComponent<Collider>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Below(24), "Block6");
  EXPECT_EQ(world.CollisionObjectCount(), 2) << "floor, one cell";
}

TEST_F(StaticColliderGroupTest, OnlyStaticSolidShapesJoinAndADisabledGroupLetsThemGo) {
  GameObject& zone = Box("Zone", Vec3(40, 1, 0), Vec3(2), &city);
  zone.GetComponent<Collider>()->SetTrigger(true);
  GameObject& ramp = scene.CreateObject("Ramp", &city);
  auto& mesh = ramp.AddComponent<MeshCollider>();
  mesh.SetMesh({{44, 0, -1}, {44, 0, 1}, {46, 2, 0}}, {0, 1, 2});
  GameObject& cart = scene.CreateObject("Cart", &city);
  cart.GetTransform().SetPosition(Vec3(60, 1, 0));
  Body(cart).SetKinematic(true);
  Box("Wheelbase", Vec3(60, 1, 0), Vec3One(), &cart);
  // A prop whose body is out of the world for now: its collider is static and joins the cell,
  // until the body comes back and takes it.
  GameObject& bench = Box("Bench", Vec3(35, 0.5f, 0), Vec3One(), &city);
  Rigidbody& benchBody = Body(bench);
  benchBody.SetEnabled(false);
  Steps(1);
  EXPECT_EQ(world.CollisionObjectCount(), 5) << "floor, cell, zone, ramp, cart";
  EXPECT_EQ(Below(60), "Cart");
  EXPECT_EQ(Below(35), "Bench");
  benchBody.SetKinematic(true);
  benchBody.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(world.CollisionObjectCount(), 6) << "and the bench's body";
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(35, 10, 0), Vec3Down(), 20, &hit));
  EXPECT_EQ(hit.rigidbody, &benchBody);

  city.GetComponent<StaticColliderGroup>()->SetEnabled(false);
  Steps(1);
  EXPECT_EQ(world.CollisionObjectCount(), 13);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Below(4.0f * float(i)), "Block" + std::to_string(i));
  city.GetComponent<StaticColliderGroup>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(world.CollisionObjectCount(), 6);
  EXPECT_EQ(Below(28), "Block7");
}

TEST_F(StaticColliderGroupTest, CellsSplitTheGroupBySquaresOfTheGround) {
  city.GetComponent<StaticColliderGroup>()->SetCellSize(10);  // x 0-9, 10-19, 20-29
  Steps(1);
  EXPECT_EQ(world.CollisionObjectCount(), 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Below(4.0f * float(i)), "Block" + std::to_string(i));
  city.GetComponent<StaticColliderGroup>()->SetCellSize(-1);  // refused
  EXPECT_EQ(city.GetComponent<StaticColliderGroup>()->CellSize(), 10);
}

}  // namespace
}  // namespace engine::testing
