// Static colliders and triggers follow their transforms at the next step, whoever moved them:
// the object itself, a parent or a grandparent, a new parent, a layer change; and one enabled
// again after it moved while disabled is built where it is now.
#include <functional>
#include <ostream>
#include <vector>

#include "engine/scene/game_object.h"
#include "physics_scene.h"

namespace engine::testing {
namespace {

constexpr int kPostLayer = 9;

// A post (1 m cube, top at y = 1) under "Parent" under "Grandparent", at x = 0; an empty "Other"
// elsewhere.
class StaticCollidersTest : public PhysicsScene {
 protected:
  StaticCollidersTest()
      : grandparent(scene.CreateObject("Grandparent")),
        parent(scene.CreateObject("Parent", &grandparent)),
        other(scene.CreateObject("Other")),
        post(Box("Post", Vec3(0, 0.5f, 0), Vec3One(), &parent)) {
    other.GetTransform().SetPosition(Vec3(0, 0, 40));
    Steps(1);
  }

  // The name of what a ray straight down at x, z meets first (on any layer), or "".
  std::string Below(float x, float z, LayerMask mask = LayerMask::All()) {
    RaycastHit hit;
    if (!world.Raycast(Vec3(x, 10, z), Vec3Down(), 20, &hit, mask)) return "";
    return hit.object ? hit.object->Name() : "?";
  }

 public:  // for the cases' moves
  GameObject& grandparent;
  GameObject& parent;
  GameObject& other;
  GameObject& post;
};

struct MoveCase {
  const char* what;
  std::function<void(StaticCollidersTest&)> move;
  Vec2 at;  // where the post stands afterwards (x, z)
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class StaticMoveTest : public StaticCollidersTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(StaticMoveTest, APostFollowsAtTheNextStep) {
  const MoveCase& c = GetParam();
  c.move(*this);
  EXPECT_EQ(Below(0, 0), "Post") << "moved before the step";
  Steps(1);
  EXPECT_EQ(Below(c.at.x, c.at.y), "Post") << c.what;
  EXPECT_EQ(Below(0, 0), "") << c.what;
  // And again: a second move of the same kind is not lost once the first was taken in.
  c.move(*this);
  Steps(1);
  EXPECT_EQ(Below(2 * c.at.x, 2 * c.at.y), "Post") << c.what << ", twice";
}

INSTANTIATE_TEST_SUITE_P(
    Moves, StaticMoveTest,
    ::testing::Values(
        MoveCase{"its own transform",
                 [](StaticCollidersTest& t) { t.post.GetTransform().Translate(Vec3(10, 0, 0)); },
                 {10, 0}},
        MoveCase{"its parent",
                 [](StaticCollidersTest& t) { t.parent.GetTransform().Translate(Vec3(0, 0, 10)); },
                 {0, 10}},
        MoveCase{"its grandparent",
                 [](StaticCollidersTest& t) {
                   t.grandparent.GetTransform().Translate(Vec3(-10, 0, 0));
                 },
                 {-10, 0}},
        MoveCase{"a new parent after a move into it",
                 [](StaticCollidersTest& t) {
                   if (t.post.Parent() != &t.other) {
                     t.post.SetParent(&t.other, false);  // local pose kept: now at z = 40
                     t.other.GetTransform().SetPosition(Vec3(0, 0, 5));
                   } else {
                     t.other.GetTransform().SetPosition(Vec3(0, 0, 10));
                   }
                 },
                 {0, 5}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(StaticCollidersTest, ALayerChangeIsTakenAtTheNextStep) {
  post.SetLayer(kPostLayer);
  Steps(1);
  EXPECT_EQ(Below(0, 0, LayerMask::Of(kPostLayer)), "Post");
  EXPECT_EQ(Below(0, 0, LayerMask::Of(kDefaultLayer)), "");
}

TEST_F(StaticCollidersTest, AColliderEnabledAgainStandsWhereItsTransformMovedMeanwhile) {
  Collider& box = *post.GetComponent<Collider>();
  box.SetEnabled(false);
  Steps(1);
  post.GetTransform().Translate(Vec3(10, 0, 0));
  parent.GetTransform().Translate(Vec3(0, 0, 10));
  Steps(1);
  EXPECT_EQ(Below(10, 10), "");
  box.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(Below(10, 10), "Post");
  EXPECT_EQ(Below(0, 0), "");
  // Watched again: it still follows.
  parent.GetTransform().Translate(Vec3(0, 0, 10));
  Steps(1);
  EXPECT_EQ(Below(10, 20), "Post");
}

TEST_F(StaticCollidersTest, ACrateOnASlabWhoseParentMovesAwayWakesAndFalls) {
  Ground();
  GameObject& slab = Box("Slab", Vec3(30, 2.5f, 0), Vec3(4, 1, 4), &parent);
  GameObject& crate = Box("Crate", Vec3(30, 3.5f, 0), Vec3One());
  Rigidbody& body = Body(crate);
  Seconds(4);
  ASSERT_TRUE(body.IsSleeping());
  parent.GetTransform().Translate(Vec3(0, 0, 20));
  Seconds(1);
  EXPECT_EQ(Below(30, 20), "Slab");
  EXPECT_LT(crate.GetTransform().Position().y, 1.0f) << "still asleep in the air";
  (void)slab;
}

TEST_F(StaticCollidersTest, ATriggerMovedByItsParentOntoABodyReportsItAndItsLeaving) {
  std::vector<std::string> journal;
  GameObject& zone = Box("Zone", Vec3(20, 5, 0), Vec3(2, 2, 2), &parent);
  zone.GetComponent<Collider>()->SetTrigger(true);
  zone.AddComponent<ContactJournal>(&journal, "Zone");
  GameObject& ball = scene.CreateObject("Ball");
  ball.GetTransform().SetPosition(Vec3(0, 5, 0));
  ball.AddComponent<SphereCollider>().SetRadius(0.5f);
  Body(ball).SetUseGravity(false);
  Steps(2);
  EXPECT_TRUE(journal.empty());
  parent.GetTransform().Translate(Vec3(-20, 0, 0));
  Steps(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone enter Ball"}));
  grandparent.GetTransform().Translate(Vec3(0, 0, 20));
  Steps(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"Zone enter Ball", "Zone exit Ball"}));
}

TEST_F(StaticCollidersTest, AnObjectDestroyedAfterItMovedIsLeftOutOfTheNextStep) {
  parent.GetTransform().Translate(Vec3(10, 0, 0));
  post.GetTransform().Translate(Vec3(0, 0, 10));
  scene.DestroyImmediate(parent);
  Steps(1);
  EXPECT_EQ(Below(10, 10), "");
  EXPECT_EQ(Below(0, 0), "");
  // The grandparent is still watched by no one, and moves freely.
  EXPECT_EQ(grandparent.GetTransform().WatchedBelow(), 0u);
  grandparent.GetTransform().Translate(Vec3(1, 0, 0));
  Steps(1);
}

}  // namespace
}  // namespace engine::testing
