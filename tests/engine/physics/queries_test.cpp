// Ray casts, sphere casts and overlaps: layer masks, triggers, hit details, shapes, and the
// layer names the masks are built from.
#include "engine/physics/mesh_collider.h"
#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

// Builds small static scenes, asks the physics world about them and compares the answers with
// positions worked out by hand. No test here runs a frame: colliders must be found as soon as they
// are added, and the tests that move a transform after a query or sync call SyncTransforms before
// asking again. The fixture's row of objects serves a table of cases shared by the ray and sphere
// casts, while later tests add their own objects further along x, clear of that row. Layer names
// are set through static calls, so whatever names a layer also clears it.
constexpr int kCrateLayer = 9;

// A row of things on the ground, each looked at from 10 m straight above:
//   x = 0  nothing but the ground (top at y = 0)
//   x = 5  a crate on the "Crates" layer, top at y = 2
//   x = 10 a trigger zone, top at y = 3
//   x = 15 a box on "Ignore Raycast", top at y = 1
class QueriesTest : public PhysicsScene {
 protected:
  // Colliders whose layer is not set stay on the default layer, which is why a mask of
  // kDefaultLayer finds the ground and skips the crate.
  QueriesTest() {
    LayerNames::SetLayerName(kCrateLayer, "Crates");
    Ground();
    Box("Crate", Vec3(5, 1, 0), Vec3(2, 2, 2)).SetLayer(kCrateLayer);
    Box("Zone", Vec3(10, 1.5f, 0), Vec3(2, 3, 2)).GetComponent<Collider>()->SetTrigger(true);
    Box("Hidden", Vec3(15, 0.5f, 0), Vec3One()).SetLayer(kIgnoreRaycastLayer);
  }
  // The name table belongs to no scene, so a name left in it would still be there for later tests
  // in the same process.
  ~QueriesTest() override { LayerNames::SetLayerName(kCrateLayer, ""); }

  // Gives an empty string when the hit holds no object, so a failed comparison prints a name
  // instead of dereferencing null.
  static std::string NameOf(const RaycastHit& hit) {
    return hit.object ? hit.object->Name() : std::string();
  }
};

// One column of the row and one choice of filters. When no hit is expected, top is not read,
// because both tests return before the surface checks.
struct CastCase {
  float x;
  LayerMask mask;
  bool hitTriggers;
  const char* expected;  // "" for no hit
  float top;             // y of the surface hit
};

// The same x appears with different filters, so only the filter can change the answer. At x = 5
// the crate is hit at y = 2 by default, but leaving its layer out lets the cast go on to the
// ground at y = 0.
const CastCase kCastCases[] = {
    {0, LayerMask::DefaultRaycastLayers(), false, "Ground", 0},
    {0, LayerMask::Of(kCrateLayer), false, "", 0},
    {5, LayerMask::DefaultRaycastLayers(), false, "Crate", 2},
    {5, LayerMask::Of(kDefaultLayer), false, "Ground", 0},
    {5, ~LayerMask::Of(kCrateLayer), false, "Ground", 0},
    {10, LayerMask::DefaultRaycastLayers(), false, "Ground", 0},
    {10, LayerMask::DefaultRaycastLayers(), true, "Zone", 3},
    {15, LayerMask::DefaultRaycastLayers(), false, "Ground", 0},
    {15, LayerMask::All(), false, "Hidden", 1},
};

class RaycastMaskTest : public QueriesTest, public ::testing::WithParamInterface<CastCase> {};

TEST_P(RaycastMaskTest, ARayHitsTheNearestColliderItsMaskAndTriggerChoiceAllow) {
  const CastCase& c = GetParam();
  RaycastHit hit;
  const bool found = world.Raycast(Vec3(c.x, 10, 0), Vec3Down(), 50, &hit, c.mask, c.hitTriggers);
  // An empty expected string starts with its terminator, so this compares found with whether a
  // name was given. The assert ends the test on a mismatch, before hit is read.
  ASSERT_EQ(found, *c.expected != '\0');
  if (!found) return;
  EXPECT_EQ(NameOf(hit), c.expected);
  // The ray starts at y = 10 and goes straight down, so the distance is the drop to the top: 10 -
  // 2 = 8 for the crate.
  EXPECT_NEAR(hit.distance, 10 - c.top, 1e-3f);
  EXPECT_NEAR(glm::length(hit.point - Vec3(c.x, c.top, 0)), 0, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  // This holds because nothing in the row has a rigidbody. For a collider under a body, hit.object
  // is the body's object and the collider may sit on a child.
  EXPECT_EQ(hit.collider, hit.object->GetComponent<Collider>());
}

class SphereCastMaskTest : public QueriesTest, public ::testing::WithParamInterface<CastCase> {};

TEST_P(SphereCastMaskTest, ASphereHitsWhatARayWouldOnFlatTops) {
  const CastCase& c = GetParam();
  RaycastHit hit;
  const bool found =
      world.SphereCast(Vec3(c.x, 10, 0), 0.25f, Vec3Down(), 50, &hit, c.mask, c.hitTriggers);
  ASSERT_EQ(found, *c.expected != '\0');
  if (!found) return;
  EXPECT_EQ(NameOf(hit), c.expected);
  // For the crate the centre travels 10 - 2 - 0.25 = 7.75, while the contact point is still on the
  // top at y = 2.
  EXPECT_NEAR(hit.distance, 10 - c.top - 0.25f, 0.01f) << "the centre stops a radius short";
  EXPECT_NEAR(hit.point.y, c.top, 0.01f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Row, RaycastMaskTest, ::testing::ValuesIn(kCastCases));
INSTANTIATE_TEST_SUITE_P(Row, SphereCastMaskTest, ::testing::ValuesIn(kCastCases));

TEST_F(QueriesTest, RaycastAllListsEveryHitNearestFirst) {
  // With triggers included the ray meets the zone at distance 7 and goes on to the ground at 10.
  const auto hits = world.RaycastAll(Vec3(10, 10, 0), Vec3Down(), 50, LayerMask::All(), true);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(NameOf(hits[0]), "Zone");
  EXPECT_EQ(NameOf(hits[1]), "Ground");
  EXPECT_LT(hits[0].distance, hits[1].distance);
}

TEST_F(QueriesTest, ShortRaysBadDirectionsAndStartsInsideFindNothingThere) {
  // The ray ends at y = 0.5, half a metre above the ground. The next two calls have a zero
  // direction and a negative length, and both must report no hit.
  EXPECT_FALSE(world.Raycast(Vec3(0, 10, 0), Vec3Down(), 9.5f));
  EXPECT_FALSE(world.Raycast(Vec3(0, 10, 0), Vec3Zero(), 50));
  EXPECT_FALSE(world.Raycast(Vec3(0, 10, 0), Vec3Down(), -1));
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(5, 1, 0), Vec3Down(), 50, &hit)) << "from inside the crate";
  EXPECT_EQ(NameOf(hit), "Ground");
  EXPECT_FALSE(world.Raycast(Vec3(0, 10, 0), Vec3Up(), 50)) << "nothing above";
  ASSERT_TRUE(world.SphereCast(Vec3(5, 1, 0), 0.25f, Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Ground") << "a sphere that starts inside the crate passes out of it";
  // The centre starts at y = 1 and stops at y = 0.25, one radius above the ground.
  EXPECT_NEAR(hit.distance, 0.75f, 0.01f);
}

TEST_F(QueriesTest, OverlapSphereFindsEachTouchingColliderOnce) {
  // The sphere covers y from 1.5 to 2.5 around the crate's top, so it cannot reach the ground.
  auto found = world.OverlapSphere(Vec3(5, 2, 0), 0.5f);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->Object().Name(), "Crate");
  // The sphere reaches from x = 4.5 to 10.5. The crate's side at x = 6 and the zone's at x = 9 are
  // each 1.5 m from the centre, and the hidden box, starting at x = 14.5, is out of reach.
  found = world.OverlapSphere(Vec3(7.5f, 0, 0), 3, LayerMask::All(), true);
  EXPECT_EQ(found.size(), 3u) << "ground, crate and zone";
  EXPECT_TRUE(world.OverlapSphere(Vec3(5, 2, 0), 0.5f, LayerMask::Of(kDefaultLayer)).empty());
  EXPECT_TRUE(world.OverlapSphere(Vec3(0, 5, 0), 1).empty());
}

TEST_F(QueriesTest, AHitOnABodyNamesTheBodyAndItsObject) {
  GameObject& car = scene.CreateObject("Car");
  car.GetTransform().SetPosition(Vec3(30, 1, 0));
  Rigidbody& body = Body(car);
  body.SetKinematic(true);
  Box("Roof", Vec3(30, 1.5f, 0), Vec3(2, 0.2f, 2), &car).SetLayer(kCrateLayer);
  Box("Floor", Vec3(30, 0.5f, 0), Vec3(2, 0.2f, 2), &car);

  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(30, 10, 0), Vec3Down(), 50, &hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Roof");
  EXPECT_EQ(hit.rigidbody, &body);
  // The hit names the car, which carries the body, although the collider belongs to the child
  // "Roof".
  EXPECT_EQ(hit.object, &car);
  ASSERT_TRUE(world.Raycast(Vec3(30, 10, 0), Vec3Down(), 50, &hit, LayerMask::Of(kDefaultLayer)));
  EXPECT_EQ(hit.collider->Object().Name(), "Floor") << "each child of a body has its own layer";
  // The floor is centred at y = 0.5 and is 0.2 thick, so its top is at 0.6. The mask lets the ray
  // through the roof above it.
  EXPECT_NEAR(hit.point.y, 0.6f, 1e-3f);
}

TEST_F(QueriesTest, RotationsReachTheWorldWithTheEnginesSense) {
  // Yaw +90 turns the object's right (+x) to world back (-z): a box offset along local +x sits
  // behind the object.
  GameObject& post = scene.CreateObject("Post");
  post.GetTransform().SetPosition(Vec3(50, 0, 0));
  post.GetTransform().SetEulerAngles(Vec3(0, 90, 0));
  auto& box = post.AddComponent<BoxCollider>();
  box.SetCenter(Vec3(3, 1, 0));
  box.SetSize(Vec3(1, 2, 1));
  RaycastHit hit;
  // The local centre (3, 1, 0) lands at world (50, 1, -3). A rotation of the opposite sense would
  // put the box at z = 3, where the second ray must find only ground.
  ASSERT_TRUE(world.Raycast(Vec3(50, 10, -3), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Post");
  ASSERT_TRUE(world.Raycast(Vec3(50, 10, 3), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Ground");
}

TEST_F(QueriesTest, ObjectScaleAndTransformMovesReachStaticColliders) {
  GameObject& slab = Box("Slab", Vec3(70, 1, 0), Vec3One());
  slab.GetTransform().SetLocalScale(Vec3(4, 1, 1));
  RaycastHit hit;
  // Scaled by 4, the unit box spans x from 68 to 72. Unscaled it would end at 70.5 and this ray
  // would miss it.
  ASSERT_TRUE(world.Raycast(Vec3(71.5f, 10, 0), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Slab");
  slab.GetTransform().SetPosition(Vec3(80, 1, 0));
  world.SyncTransforms();
  ASSERT_TRUE(world.Raycast(Vec3(81.5f, 10, 0), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Slab");
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
  slab.GetComponent<BoxCollider>()->SetSize(Vec3(1, 3, 1));  // seen by the next query
  ASSERT_TRUE(world.Raycast(Vec3(81.5f, 10, 0), Vec3Down(), 50, &hit));
  // The box is still centred at y = 1 and now 3 m high, so its top is at 1 + 1.5 = 2.5.
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
}

TEST_F(QueriesTest, StaticCollidersFollowMovesAfterOthersLeaveTheWorld) {
  // A row of posts under one parent; the first ones leave, and the rest must still follow
  // their own moves, their parent's and a change of layer.
  GameObject& row = scene.CreateObject("Row");
  std::vector<GameObject*> posts;
  for (int i = 0; i < 4; ++i)
    posts.push_back(&Box("Post" + std::to_string(i), Vec3(100 + 5 * i, 1, 0), Vec3One(), &row));
  world.SyncTransforms();
  scene.DestroyImmediate(*posts[0]);
  posts[1]->GetComponent<BoxCollider>()->SetEnabled(false);
  world.SyncTransforms();

  RaycastHit hit;
  // Posts have their tops at y = 1.5 and these rays stop at y = 0.6, so they are long enough to
  // hit a post and too short to touch the ground.
  EXPECT_FALSE(world.Raycast(Vec3(100, 10, 0), Vec3Down(), 9.4f, &hit));
  EXPECT_FALSE(world.Raycast(Vec3(105, 10, 0), Vec3Down(), 9.4f, &hit));
  posts[3]->GetTransform().SetPosition(Vec3(100, 1, 0));
  world.SyncTransforms();
  ASSERT_TRUE(world.Raycast(Vec3(100, 10, 0), Vec3Down(), 9.4f, &hit));
  EXPECT_EQ(NameOf(hit), "Post3");

  // Moving the parent carries Post2 from (110, 1, 0) to (110, 1, 20) without touching its own
  // transform.
  row.GetTransform().SetPosition(Vec3(0, 0, 20));
  posts[2]->SetLayer(kCrateLayer);
  world.SyncTransforms();
  ASSERT_TRUE(world.Raycast(Vec3(110, 10, 20), Vec3Down(), 9.4f, &hit, LayerMask::Of(kCrateLayer)));
  EXPECT_EQ(NameOf(hit), "Post2");
  // The default mask includes the crate layer, so a miss here means that Post2 really left its old
  // place and was not merely filtered out.
  EXPECT_FALSE(world.Raycast(Vec3(110, 10, 0), Vec3Down(), 9.4f, &hit));
}

TEST_F(QueriesTest, SphereAndCapsuleShapesHaveTheirSizes) {
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition(Vec3(60, 3, 0));
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  ball.GetTransform().SetLocalScale(Vec3(2, 1, 1));  // the largest scale counts
  GameObject& pill = scene.CreateObject("Pill");
  pill.GetTransform().SetPosition(Vec3(65, 3, 0));
  auto& capsule = pill.AddComponent<CapsuleCollider>();
  capsule.SetRadius(0.5f);
  capsule.SetHeight(4);
  capsule.SetDirection(Axis::X);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(60, 10, 0), Vec3Down(), 50, &hit));
  // The radius becomes 0.5 * 2 = 1, so the top is at 3 + 1 = 4 and the side facing the next ray at
  // x = 60 - 1 = 59.
  EXPECT_NEAR(hit.point.y, 4, 1e-3f);
  ASSERT_TRUE(world.Raycast(Vec3(50, 3, 0), Vec3Right(), 50, &hit));
  EXPECT_NEAR(hit.point.x, 59, 1e-3f);
  // The capsule spans x from 63 to 67 with rounded ends of 0.5, so x = 66.4 is still on its
  // straight part, where the top is at 3.5.
  ASSERT_TRUE(world.Raycast(Vec3(66.4f, 10, 0), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Pill") << "the capsule runs along x, 4 m end to end";
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
  // One metre off the axis is beyond the radius, but a capsule lying along z would be hit. The ray
  // stops at y = 2.5, before the ground.
  EXPECT_FALSE(world.Raycast(Vec3(65, 10, 1), Vec3Down(), 7.5f));
}

TEST_F(QueriesTest, AMeshColliderIsHitOnItsTriangles) {
  GameObject& ramp = scene.CreateObject("Ramp");
  ramp.GetTransform().SetPosition(Vec3(40, 0, 0));
  auto& mesh = ramp.AddComponent<MeshCollider>();
  // A square 4 m across at y = 2, rising to y = 4 along +z.
  mesh.SetMesh({{-2, 2, -2}, {2, 2, -2}, {2, 4, 2}, {-2, 4, 2}}, {0, 1, 2, 0, 2, 3});
  RaycastHit hit;
  // This ray comes down on the diagonal shared by the two triangles, halfway up the slope at y =
  // 3.
  ASSERT_TRUE(world.Raycast(Vec3(40, 10, 0), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Ramp");
  EXPECT_NEAR(hit.point.y, 3, 1e-3f);
  // A rise of 2 over 4 m gives a normal of about (0, 0.89, -0.45), which both bounds allow for.
  EXPECT_GT(hit.normal.y, 0.8f);
  EXPECT_LT(hit.normal.z, -0.3f) << "tilted back, facing the ray";
  ASSERT_TRUE(world.Raycast(Vec3(40, -5, 0), Vec3Up(), 50, &hit, LayerMask::All()));
  EXPECT_NEAR(hit.point.y, -1, 1e-3f) << "from below, the ground slab comes first";
}

TEST_F(QueriesTest, ABadTriangleListIsLoggedAndGivesNoShape) {
  CaptureLog captured;
  GameObject& broken = scene.CreateObject("Broken");
  broken.GetTransform().SetPosition(Vec3(40, 0, 0));
  // Index 2 has no vertex, as only 0 and 1 exist. The list must yield one log line naming the
  // object, and no shape to stop the ray.
  broken.AddComponent<MeshCollider>().SetMesh({{0, 5, 0}, {1, 5, 0}}, {0, 1, 2});
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(40.2f, 10, 0.1f), Vec3Down(), 50, &hit));
  EXPECT_EQ(NameOf(hit), "Ground");
  ASSERT_EQ(captured.Lines().size(), 1u);
  EXPECT_NE(captured.Lines()[0].text.find("Broken"), std::string::npos);
}

// This is a plain test without the physics fixture, so it has to silence stderr itself around the
// warning it provokes.
TEST(LayerNamesTest, NamesAndMasks) {
  EXPECT_EQ(LayerNames::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerNames::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerNames::NameToLayer("Water"), 4);
  EXPECT_EQ(LayerNames::LayerToName(5), "UI");
  EXPECT_EQ(LayerNames::LayerToName(3), "");
  EXPECT_EQ(LayerNames::LayerToName(32), "");
  // Layer 3 reads back as an empty name, yet looking up an empty name gives -1, not the first
  // unnamed layer.
  EXPECT_EQ(LayerNames::NameToLayer(""), -1);

  LayerNames::SetLayerName(8, "Road");
  EXPECT_EQ(LayerNames::NameToLayer("Road"), 8);
  EXPECT_EQ(LayerMask::GetMask({"Road", "Default"}).value, (1u << 8) | 1u);
  {
    log::SetStderrEnabled(false);
    CaptureLog captured;
    // The unknown name is logged and adds no bit, while the known one still counts, leaving 1 << 8
    // = 256.
    EXPECT_EQ(LayerMask::GetMask({"Road", "Raod"}).value, 1u << 8);
    EXPECT_TRUE(captured.Contains("physics: no layer named 'Raod'"));
    log::SetStderrEnabled(true);
  }
  LayerNames::SetLayerName(8, "");
  EXPECT_EQ(LayerNames::NameToLayer("Road"), -1);
  EXPECT_FALSE(LayerMask::DefaultRaycastLayers().Contains(kIgnoreRaycastLayer));
  EXPECT_TRUE(LayerMask::DefaultRaycastLayers().Contains(31));
}

}  // namespace
}  // namespace engine::testing
