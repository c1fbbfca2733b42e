/*
 * Checks Transform's poses against values worked out by hand: how local position, rotation and
 * scale combine through parents, how world setters convert back to local values, and how
 * re-parenting keeps one or the other. The same conventions run through every expected value:
 * forward is +z, a yaw of 90 degrees turns forward to +x and right to -z, and a positive pitch
 * turns forward down. The last two tests cover what other code relies on to notice movement: a
 * stamp that changes with the world pose, and notices sent to an observer while a transform is
 * watched.
 */
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/engine/core/math_expect.h"

namespace engine {
namespace {

using test::SameRotation;
using test::VecNear;

// The parent is set first and by bare pointer, and the local setters follow, so the three values
// are taken as relative to the parent. The result keeps that pointer, so the parent must outlive
// it and stay at its address.
Transform MakeTransform(Vec3 position, Vec3 euler, Vec3 scale, Transform* parent = nullptr) {
  Transform t;
  t.SetParentPointer(parent);
  t.SetLocalPosition(position);
  t.SetLocalEulerAngles(euler);
  t.SetLocalScale(scale);
  return t;
}

// A small three-level hierarchy with rotations and non-uniform scales at every level.
class TransformTree : public ::testing::Test {
 protected:
  // Each member takes the address of the one above it, so this order of declaration must stay:
  // root, middle, leaf.
  Transform root = MakeTransform({10, 0, -5}, {0, 90, 0}, {2, 2, 2});
  Transform middle = MakeTransform({1, 2, 3}, {30, 0, 10}, {1, 3, 0.5f}, &root);
  Transform leaf = MakeTransform({0, 1, 4}, {0, 45, 20}, {0.5f, 1, 2}, &middle);
};

TEST(Transform, ParentPoseCarriesTheChild) {
  Transform parent = MakeTransform({10, 0, 0}, {0, 90, 0}, {2, 2, 2});
  Transform child = MakeTransform({0, 0, 1}, {0, 0, 0}, {1, 1, 1}, &parent);
  // One unit forward in the parent is two units to the world's right of it.
  EXPECT_TRUE(VecNear(child.Position(), {12, 0, 0}));
  EXPECT_TRUE(VecNear(child.Forward(), Vec3Right()));
  EXPECT_TRUE(VecNear(child.LossyScale(), {2, 2, 2}));

  // The child follows every later change of the parent: no stale cached pose.
  parent.SetPosition({0, 5, 0});
  parent.SetEulerAngles({0, 180, 0});
  parent.SetLocalScale({3, 3, 3});
  // The child's (0, 0, 1) is scaled by 3 to (0, 0, 3), turned half round to (0, 0, -3), then moved
  // by the parent's (0, 5, 0).
  EXPECT_TRUE(VecNear(child.Position(), {0, 5, -3}));
  EXPECT_TRUE(VecNear(child.Forward(), Vec3Back()));
  EXPECT_TRUE(VecNear(child.LossyScale(), {3, 3, 3}));
  EXPECT_TRUE(VecNear(child.EulerAngles(), {0, 180, 0}, 1e-3f));
  // Moving the parent changes what the child reads in the world, never its local values.
  EXPECT_TRUE(VecNear(child.LocalPosition(), {0, 0, 1}));
}

TEST(Transform, GrandparentChangesReachTheLeaf) {
  Transform a = MakeTransform({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  Transform b = MakeTransform({0, 0, 2}, {0, 0, 0}, {1, 1, 1}, &a);
  Transform c = MakeTransform({0, 0, 3}, {0, 0, 0}, {1, 1, 1}, &b);
  EXPECT_TRUE(VecNear(c.Position(), {0, 0, 5}));
  // The leaf's pose was read just above, so a cached one would still say (0, 0, 5). The change is
  // made two levels up and has to reach it through b, which nobody touched.
  a.SetLocalEulerAngles({0, 90, 0});
  EXPECT_TRUE(VecNear(c.Position(), {5, 0, 0}));
  EXPECT_TRUE(VecNear(c.Right(), Vec3Back()));
}

TEST_F(TransformTree, WorldSettersReadBackUnderARotatedScaledParent) {
  const std::vector<std::pair<Vec3, Vec3>> poses = {
      {{0, 0, 0}, {0, 0, 0}}, {{5, -3, 2}, {10, 20, 30}}, {{-7, 8, 100}, {80, 300, 190}}};
  for (const auto& [position, euler] : poses) {
    SCOPED_TRACE(test::Show(position));
    // The setter has to undo the rotation and non-uniform scale of both parents to find the local
    // position that lands here. Turning the leaf afterwards must not shift it.
    leaf.SetPosition(position);
    leaf.SetRotation(QuatFromEuler(euler));
    EXPECT_TRUE(VecNear(leaf.Position(), position, 1e-3f));
    EXPECT_TRUE(SameRotation(leaf.Rotation(), QuatFromEuler(euler)));
    leaf.SetEulerAngles(euler);
    // Angles are compared as rotations, since one rotation has several spellings: a yaw of 300 is
    // also a yaw of -60.
    EXPECT_TRUE(SameRotation(QuatFromEuler(leaf.EulerAngles()), QuatFromEuler(euler)));
  }
  // Local values are relative to the parent, not copies of the world ones.
  middle.SetPosition({10, 0, -5});
  // The root itself stands at (10, 0, -5), so a middle placed there is at its parent's origin. In
  // the same way the root's yaw of 90 makes a world yaw of 90 the identity below.
  EXPECT_TRUE(VecNear(middle.LocalPosition(), Vec3Zero()));
  middle.SetRotation(QuatFromEuler({0, 90, 0}));
  EXPECT_TRUE(SameRotation(middle.LocalRotation(), QuatIdentity()));
}

TEST_F(TransformTree, PointsDirectionsAndVectorsRoundTrip) {
  // The tolerance grows with the point: 0.0001 at the origin, about 0.0051 at (0, 0, -1000).
  for (Vec3 p : {Vec3Zero(), Vec3(1, 2, 3), Vec3(-40, 0.5f, 7), Vec3(0, 0, -1000)}) {
    SCOPED_TRACE(test::Show(p));
    // Float precision through three levels of rotation and scale, relative to the magnitude.
    const float tol = 1e-4f + 5e-6f * glm::length(p);
    // Both orders are tried for points, as an inverse that is right on one side only would pass a
    // single round trip.
    EXPECT_TRUE(VecNear(leaf.InverseTransformPoint(leaf.TransformPoint(p)), p, tol));
    EXPECT_TRUE(VecNear(leaf.TransformPoint(leaf.InverseTransformPoint(p)), p, tol));
    EXPECT_TRUE(VecNear(leaf.InverseTransformDirection(leaf.TransformDirection(p)), p, tol));
    EXPECT_TRUE(VecNear(leaf.InverseTransformVector(leaf.TransformVector(p)), p, tol));
    // The matrices agree with the point functions.
    EXPECT_TRUE(VecNear(Vec3(leaf.LocalToWorldMatrix() * Vec4(p, 1)), leaf.TransformPoint(p), tol));
    EXPECT_TRUE(
        VecNear(Vec3(leaf.WorldToLocalMatrix() * Vec4(p, 1)), leaf.InverseTransformPoint(p), tol));
  }
  // The local origin is the one point that neither the leaf's own rotation nor its scale can move.
  EXPECT_TRUE(VecNear(leaf.TransformPoint(Vec3Zero()), leaf.Position()));
}

TEST(Transform, DirectionsIgnoreScaleVectorsDoNot) {
  Transform t = MakeTransform({5, 5, 5}, {0, 90, 0}, {2, 3, 4});
  EXPECT_TRUE(VecNear(t.TransformDirection(Vec3Forward()), Vec3Right()));
  // Scale comes first: (0, 0, 1) becomes (0, 0, 4), and the yaw turns it to (4, 0, 0). The
  // direction above skips the scale and keeps length 1; the point below also adds the position,
  // giving (9, 5, 5).
  EXPECT_TRUE(VecNear(t.TransformVector(Vec3Forward()), {4, 0, 0}));
  EXPECT_TRUE(VecNear(t.TransformPoint(Vec3Forward()), {9, 5, 5}));
  EXPECT_TRUE(VecNear(t.InverseTransformVector({4, 0, 0}), Vec3Forward()));
}

TEST(Transform, ZeroScaleGivesFiniteInverses) {
  Transform flat = MakeTransform({1, 2, 3}, {0, 30, 0}, {1, 0, 1});
  // The point is 5 above the transform, along the axis whose scale is 0. Dividing by that scale
  // would give infinity; the flattened axis has to read 0 instead.
  EXPECT_TRUE(VecNear(flat.InverseTransformPoint({1, 7, 3}), Vec3Zero()));
  const Mat4 m = flat.WorldToLocalMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
}

TEST_F(TransformTree, KeepWorldPoseUnderPreservesPositionRotationAndScale) {
  // Uniform scales on the new parents, so the world scale can be kept exactly.
  Transform other = MakeTransform({-3, 4, 8}, {20, 200, 45}, {0.5f, 0.5f, 0.5f});
  Transform plain = MakeTransform({0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  Transform child = MakeTransform({1, 2, 3}, {10, 20, 30}, {1, 2, 3}, &plain);
  // The cast gives the null entry the type Transform*, without which the braced list would have no
  // single element type. Null stands for no parent at all.
  for (Transform* newParent : {&other, &root, static_cast<Transform*>(nullptr), &plain}) {
    const Vec3 position = child.Position();
    const Quat rotation = child.Rotation();
    // The pose is read again before each move, so each step is compared with the one before it and
    // small errors do not add up in the check.
    const Vec3 scale = child.LossyScale();
    child.KeepWorldPoseUnder(newParent);
    EXPECT_EQ(child.Parent(), newParent);
    EXPECT_TRUE(VecNear(child.Position(), position, 1e-3f));
    EXPECT_TRUE(SameRotation(child.Rotation(), rotation));
    // The local scale has to change for this to hold: under other, which halves everything, (1, 2,
    // 3) must become (2, 4, 6), and under root, which doubles, (0.5, 1, 1.5).
    EXPECT_TRUE(VecNear(child.LossyScale(), scale, 1e-3f));
  }
  // The child is back under plain, which has no scale of its own, so after four moves the local
  // scale must be the one it began with.
  EXPECT_TRUE(VecNear(child.LocalScale(), {1, 2, 3}, 1e-4f));
}

TEST(Transform, SetParentKeepsWorldOrLocalAsAsked) {
  Transform parent = MakeTransform({0, 10, 0}, {0, 90, 0}, {1, 1, 1});
  Transform a = MakeTransform({1, 0, 0}, {0, 0, 0}, {1, 1, 1});
  // Copied before either is parented, so both start from the same pose and differ only in the
  // flag.
  Transform b = a;
  a.SetParent(&parent);
  EXPECT_TRUE(VecNear(a.Position(), {1, 0, 0}));
  b.SetParent(&parent, false);
  EXPECT_TRUE(VecNear(b.LocalPosition(), {1, 0, 0}));
  // The local (1, 0, 0) is kept, so the parent's yaw swings it to (0, 0, -1) and its position
  // lifts it by 10.
  EXPECT_TRUE(VecNear(b.Position(), {0, 10, -1}));
  EXPECT_TRUE(b.IsChildOf(parent));
  EXPECT_FALSE(parent.IsChildOf(b));
}

TEST(Transform, RotateAroundOrbitsAndTurns) {
  Transform t = MakeTransform({1, 0, 0}, {0, 0, 0}, {1, 1, 1});
  t.RotateAround(Vec3Zero(), Vec3Up(), 90);
  EXPECT_TRUE(VecNear(t.Position(), {0, 0, -1}));
  EXPECT_TRUE(VecNear(t.EulerAngles(), {0, 90, 0}, 1e-3f));
  t.RotateAround({0, 0, -3}, Vec3Right(), 180);
  // From the pivot at z -3 the transform is 2 ahead; half a turn about the x axis puts it 2
  // behind, at z -5.
  EXPECT_TRUE(VecNear(t.Position(), {0, 0, -5}));
  EXPECT_TRUE(VecNear(t.Up(), Vec3Down()));
}

TEST(Transform, SelfAndWorldRotationsDiffer) {
  Transform self = MakeTransform({0, 0, 0}, {0, 90, 0}, {1, 1, 1});
  Transform world = self;
  self.Rotate({90, 0, 0}, Space::Self);  // pitch about its own right, which is world back
  world.Rotate({90, 0, 0}, Space::World);  // pitch about world right
  EXPECT_TRUE(VecNear(self.Forward(), Vec3Down()));
  // Its forward already lies along world right, the axis of the turn, so only up moves.
  EXPECT_TRUE(VecNear(world.Forward(), Vec3Right()));
  EXPECT_TRUE(VecNear(world.Up(), Vec3Forward()));

  Transform axis = MakeTransform({0, 0, 0}, {0, 90, 0}, {1, 1, 1});
  axis.Rotate(Vec3Right(), 90, Space::Self);
  EXPECT_TRUE(VecNear(axis.Forward(), Vec3Down()));
  axis.Rotate(Vec3Up(), 90, Space::World);
  EXPECT_TRUE(VecNear(axis.Forward(), Vec3Down()));
  // The first turn brought up to world right, and the yaw about world up carries it on to back.
  // Forward points straight down, along that axis, and stays.
  EXPECT_TRUE(VecNear(axis.Up(), Vec3Back()));
}

TEST(Transform, TranslateInSelfOrWorldAxes) {
  Transform parent = MakeTransform({0, 0, 0}, {0, 0, 0}, {2, 2, 2});
  Transform t = MakeTransform({0, 0, 0}, {0, 90, 0}, {1, 1, 1}, &parent);
  t.Translate(Vec3Forward());  // along its own forward, in world units
  // A step of 1 is measured in the world even though the parent doubles lengths, so each step is
  // only 0.5 in local units, as the last line shows.
  EXPECT_TRUE(VecNear(t.Position(), {1, 0, 0}));
  t.Translate(Vec3Forward(), Space::World);
  EXPECT_TRUE(VecNear(t.Position(), {1, 0, 1}));
  EXPECT_TRUE(VecNear(t.LocalPosition(), {0.5f, 0, 0.5f}));
}

TEST(Transform, SetUpAndSetRightTurnTheShortestWay) {
  Transform t;
  t.SetUp(Vec3Right());
  EXPECT_TRUE(VecNear(t.Up(), Vec3Right()));
  EXPECT_TRUE(VecNear(t.Forward(), Vec3Forward()));  // the turn is about forward only

  Transform parent = MakeTransform({0, 0, 0}, {0, 90, 0}, {1, 1, 1});
  Transform child = MakeTransform({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &parent);
  child.SetUp(Vec3Forward());  // a world pitch: the yawed forward (world right) stays
  EXPECT_TRUE(VecNear(child.Up(), Vec3Forward()));
  EXPECT_TRUE(VecNear(child.Forward(), Vec3Right()));
  child.SetRight(Vec3Down());  // right is world up now: a half turn
  // Forward and up are not checked here: a half turn has no single shortest axis, so either could
  // end up elsewhere.
  EXPECT_TRUE(VecNear(child.Right(), Vec3Down()));

  // The vector need not have length 1. Unlike the two setters above, this one does not keep the
  // roll it finds: up comes back to world up.
  child.SetForward({0, 0, -2});
  EXPECT_TRUE(VecNear(child.Forward(), Vec3Back()));
  EXPECT_TRUE(VecNear(child.Up(), Vec3Up()));
}

TEST(Transform, LookAtFacesThePoint) {
  struct Case {
    Vec3 from, target, expectedEuler;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 0, 0}, {0, 90, 0}},
      {{0, 0, 0}, {0, 10, 10}, {315, 0, 0}},  // looking up is negative pitch
      {{5, 0, 5}, {5, -1, 6}, {45, 0, 0}},
      {{0, 0, 0}, {-1, 0, -1}, {0, 225, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Show(c.target));
    // Every case starts without rotation, so the angles checked come from LookAt alone.
    Transform t = MakeTransform(c.from, {0, 0, 0}, {1, 1, 1});
    t.LookAt(c.target);
    EXPECT_TRUE(VecNear(t.EulerAngles(), c.expectedEuler, 1e-3f));
  }
  Transform still = MakeTransform({1, 1, 1}, {0, 30, 0}, {1, 1, 1});
  // The target is its own position, which gives no direction to face, so the rotation must be left
  // as it was.
  still.LookAt({1, 1, 1});
  EXPECT_TRUE(VecNear(still.EulerAngles(), {0, 30, 0}, 1e-3f));
}

TEST(Transform, LocalEulerAnglesAreRelativeToTheParent) {
  Transform parent = MakeTransform({0, 0, 0}, {0, 90, 0}, {1, 1, 1});
  Transform child = MakeTransform({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &parent);
  child.SetEulerAngles({0, 120, 0});
  EXPECT_TRUE(VecNear(child.LocalEulerAngles(), {0, 30, 0}, 1e-3f));
  EXPECT_TRUE(VecNear(child.EulerAngles(), {0, 120, 0}, 1e-3f));
  child.SetLocalRotation(Quat(0, 0, 0, 0));  // bad data reads as identity, not NaN
  // With an identity local rotation the child simply has its parent's yaw of 90.
  EXPECT_TRUE(SameRotation(child.Rotation(), parent.Rotation()));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A cache keyed on PoseStamp must see every change of the world pose, from the transform itself,
// from any parent, and from re-parenting, and must see none when nothing was touched.
TEST(TransformPoseStamp, ChangesWithEveryWorldPoseChangeAndOnlyThen) {
  Transform grandparent, parent, other, leaf;
  parent.SetParentPointer(&grandparent);
  leaf.SetParentPointer(&parent);

  struct Step {
    const char* what;
    // Lambdas that capture nothing convert to this plain function pointer, so each step is handed
    // the transforms it may change.
    void (*change)(Transform& grandparent, Transform& parent, Transform& other, Transform& leaf);
  };
  const Step steps[] = {
      {"leaf local position", [](Transform&, Transform&, Transform&, Transform& l) {
         l.SetLocalPosition({1, 0, 0});
       }},
      {"leaf world rotation", [](Transform&, Transform&, Transform&, Transform& l) {
         l.SetEulerAngles({0, 30, 0});
       }},
      {"parent scale", [](Transform&, Transform& p, Transform&, Transform&) {
         p.SetLocalScale({2, 2, 2});
       }},
      {"grandparent position", [](Transform& g, Transform&, Transform&, Transform&) {
         g.SetPosition({0, 5, 0});
       }},
      {"re-parented under a transform never touched", [](Transform&, Transform&, Transform& o,
                                                         Transform& l) { l.SetParent(&o, false); }},
      {"moved back keeping its world pose", [](Transform&, Transform& p, Transform&,
                                               Transform& l) { l.SetParent(&p, true); }},
  };
  // The steps run on the same four transforms in order, each from where the last one left them;
  // the final one moves the leaf away from other and needs the step before it.
  for (const Step& step : steps) {
    const std::uint64_t before = leaf.PoseStamp();
    EXPECT_EQ(leaf.PoseStamp(), before) << "reading changed it before " << step.what;
    step.change(grandparent, parent, other, leaf);
    // This holds for the last step too, where the leaf keeps its world pose: re-parenting counts
    // as a change even if the numbers come out the same.
    EXPECT_NE(leaf.PoseStamp(), before) << step.what;
  }
  // A sibling's change is not the leaf's.
  Transform sibling;
  sibling.SetParentPointer(&parent);
  // Taken after the sibling is attached, so that only its later move is tested.
  const std::uint64_t settled = leaf.PoseStamp();
  sibling.SetLocalPosition({3, 0, 0});
  EXPECT_EQ(leaf.PoseStamp(), settled);
}

// A watcher of the leaf hears of every change that can move it, told by the transform that
// changed (a parent's owner then finds the leaf among its children), and of nothing else; a
// re-parented leaf takes its watch to the new parents.
TEST(TransformChangeNotice, TellsOfChangesAtOrAboveAWatchedTransformOnly) {
  struct Journal final : TransformObserver {
    void TransformTouched(Transform& touched) override { told.push_back(&touched); }
    std::vector<const Transform*> told;
  };
  // Declared before the transforms, so it is destroyed after them and the address they hold stays
  // valid.
  Journal journal;
  Transform grandparent, parent, sibling, other, leaf;
  for (Transform* t : {&grandparent, &parent, &sibling, &other, &leaf}) t->SetObserver(&journal);
  parent.SetParentPointer(&grandparent);
  sibling.SetParentPointer(&parent);
  leaf.SetParentPointer(&parent);
  // Watching raises the count of each transform above the leaf, here parent and grandparent. The
  // sibling hangs beside the leaf, not above it, and stays at 0.
  leaf.Watch();
  EXPECT_EQ(grandparent.WatchedBelow(), 1u);
  EXPECT_EQ(sibling.WatchedBelow(), 0u);

  struct Step {
    const char* what;
    std::function<void()> change;
    const Transform* told;  // null: nobody
  };
  const Step steps[] = {
      {"leaf position", [&] { leaf.SetLocalPosition({1, 0, 0}); }, &leaf},
      {"parent rotation", [&] { parent.SetEulerAngles({0, 30, 0}); }, &parent},
      {"grandparent scale", [&] { grandparent.SetLocalScale({2, 2, 2}); }, &grandparent},
      {"a sibling", [&] { sibling.SetLocalPosition({3, 0, 0}); }, nullptr},
      {"a transform elsewhere", [&] { other.SetLocalPosition({3, 0, 0}); }, nullptr},
      {"leaf re-parented", [&] { leaf.SetParent(&other, true); }, &leaf},
      {"the new parent", [&] { other.SetLocalPosition({0, 1, 0}); }, &other},
      {"the old parent", [&] { parent.SetLocalPosition({0, 1, 0}); }, nullptr},
      {"unwatched, the leaf itself", [&] { leaf.Unwatch(); leaf.SetLocalPosition({}); }, nullptr},
  };
  for (const Step& step : steps) {
    // Cleared before each step, which also drops whatever attaching the parents reported.
    journal.told.clear();
    step.change();
    if (step.told) {
      ASSERT_FALSE(journal.told.empty()) << step.what;
      // One change may be told more than once, so the number of notices is left open; what matters
      // is that each names the transform that changed.
      for (const Transform* t : journal.told) EXPECT_EQ(t, step.told) << step.what;
    } else {
      EXPECT_TRUE(journal.told.empty()) << step.what;
    }
  }
  // The leaf changed parents while watched, so the counts must have moved with it: down on parent
  // and grandparent, up on other, and down again with Unwatch.
  for (Transform* t : {&grandparent, &parent, &sibling, &other, &leaf})
    EXPECT_EQ(t->WatchedBelow(), 0u) << "a count left behind";

  // A copy takes the pose, not the watch: moving or re-parenting it tells nobody and leaves the
  // original's parents their count.
  leaf.Watch();
  // The leaf now hangs under other, and the copy starts there as well, though it adds nothing to
  // other's count.
  Transform copy = leaf;
  EXPECT_EQ(copy.WatchedBelow(), 0u);
  journal.told.clear();
  copy.SetLocalPosition({5, 0, 0});
  copy.SetParent(nullptr, false);
  EXPECT_TRUE(journal.told.empty());
  // The one left is the original leaf's. Had the copy taken over the watch, detaching it would
  // have lowered this to 0, and later moves of other would go untold.
  EXPECT_EQ(other.WatchedBelow(), 1u);
  leaf.Unwatch();
}

}  // namespace
}  // namespace engine
