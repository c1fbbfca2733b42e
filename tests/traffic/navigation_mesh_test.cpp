// The navigation mesh on a small L of road (two 14 m wide strips meeting at a corner): building
// it, the three queries, saving and loading it, and the surfaces and bytes it refuses.
#include "traffic/navigation_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace traffic {
namespace {

using engine::Vec3;

// Rectangles on the ground at height y, each two triangles.
struct Surfaces {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  // Each call numbers its corners from b, the count of vertices already held, so several
  // rectangles share one list. The second call on an empty Surfaces has b = 4 and adds triangles
  // 4, 5, 6 and 4, 6, 7.
  void Rect(float x0, float z0, float x1, float z1, float y = 0) {
    const int b = int(vertices.size());
    vertices.insert(vertices.end(), {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}});
    triangles.insert(triangles.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
};

// A road north from (0, 0) to (0, 100), then east to (100, 100).
Surfaces LRoad() {
  Surfaces s;
  // The strips touch along x = 7 from z = 93 to 107 but share no vertices, so a route round the
  // bend exists only if the build joins surfaces that merely abut.
  s.Rect(-7, -7, 7, 107);
  s.Rect(7, 93, 107, 107);
  return s;
}

class NavigationMeshTest : public ::testing::Test {
 protected:
  // The build sits here and not in a constructor because a failed ASSERT returns from its
  // function, which a constructor does not allow. A failure here also keeps the test body from
  // running.
  void SetUp() override {
    const Surfaces s = LRoad();
    ASSERT_TRUE(mesh.Build(s.vertices, s.triangles));
  }
  NavigationMesh mesh;
};

TEST_F(NavigationMeshTest, SamplesTheRoadNearAPointAndNothingFarFromIt) {
  NavMeshHit hit;
  // The query point floats 1 m above the road, so the expected distance of 1 is purely the height.
  ASSERT_TRUE(mesh.SamplePosition(Vec3(0, 1, 50), &hit, 5));
  EXPECT_NEAR(hit.position.x, 0, 0.5f);
  EXPECT_NEAR(hit.position.y, 0, 0.3f);
  EXPECT_NEAR(hit.distance, 1, 0.3f);
  // The nearest kerbs, x = 7 and z = 93, are both 43 m from this point, so a radius of 5 finds
  // nothing while 50 reaches the road.
  EXPECT_FALSE(mesh.SamplePosition(Vec3(50, 0, 50), &hit, 5)) << "inside the L, 40 m from road";
  EXPECT_TRUE(mesh.SamplePosition(Vec3(50, 0, 50), &hit, 50));
}

TEST_F(NavigationMeshTest, FindsTheNearestRoadEdge) {
  NavMeshHit hit;
  ASSERT_TRUE(mesh.FindClosestEdge(Vec3(-3, 0, 50), &hit));
  // The edge lies a car's radius inside the kerb at x = -7.
  EXPECT_NEAR(hit.position.x, -6, 0.6f);
  // From x = -3 the left edge near -6 is 3 m off and the right one near 6 is 9 m off, so the left
  // one must win.
  EXPECT_NEAR(hit.distance, 3, 0.6f);
}

TEST_F(NavigationMeshTest, APathRoundTheCornerHasItsCornersOnTheRoad) {
  NavMeshPath path;
  // The straight line between these points leaves the road, passing (50, 60) for one, so the path
  // has to bend near (7, 93). That is why fewer than three corners would be wrong.
  ASSERT_TRUE(mesh.CalculatePath(Vec3(0, 0, 10), Vec3(90, 0, 100), &path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u) << "start, the inside of the bend, end";
  EXPECT_LT(glm::distance(path.corners.front(), Vec3(0, 0, 10)), 0.5f);
  EXPECT_LT(glm::distance(path.corners.back(), Vec3(90, 0, 100)), 0.5f);
  NavMeshHit hit;
  for (const Vec3& c : path.corners) EXPECT_TRUE(mesh.SamplePosition(c, &hit, 0.5f)) << c.x << "," << c.z;
}

TEST_F(NavigationMeshTest, ASavedMeshLoadsAndAnswersTheSame) {
  const std::vector<std::uint8_t> bytes = mesh.Save();
  ASSERT_FALSE(bytes.empty());
  NavigationMesh loaded;
  ASSERT_TRUE(loaded.Load(bytes));
  NavMeshPath a, b;
  ASSERT_TRUE(mesh.CalculatePath(Vec3(0, 0, 10), Vec3(90, 0, 100), &a));
  ASSERT_TRUE(loaded.CalculatePath(Vec3(0, 0, 10), Vec3(90, 0, 100), &b));
  // The corners are compared exactly, with no tolerance: a loaded mesh must give the same floats,
  // not just a similar route.
  EXPECT_EQ(a.corners, b.corners);
}

TEST_F(NavigationMeshTest, BytesThatAreNoWholeMeshAreRefused) {
  const std::vector<std::uint8_t> good = mesh.Save();
  // Each sample spoils one thing: the tail is cut off, a byte at offset 4 is flipped, the content
  // is filler of the right length, or a count is changed while the size stays right. A check of
  // length alone would let the last three through.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 16);
  std::vector<std::uint8_t> otherVersion = good;
  otherVersion[4] ^= 0xff;
  std::vector<std::uint8_t> noise(good.size(), 0x5a);
  std::vector<std::uint8_t> corruptCounts = good;
  corruptCounts[8 + 28] ^= 0x40;  // inside Detour's header, among its counts
  for (const auto* bytes : {&truncated, &otherVersion, &noise, &corruptCounts}) {
    NavigationMesh m;
    EXPECT_FALSE(m.Load(*bytes));
    EXPECT_FALSE(m.IsBuilt());
    NavMeshHit hit;
    EXPECT_FALSE(m.SamplePosition(Vec3(0, 0, 50), &hit, 5)) << "a mesh not built answers nothing";
  }
  EXPECT_FALSE(NavigationMesh().Load({}));
}

TEST(NavigationMeshBuild, SurfacesWithNothingToDriveOnBuildNoMesh) {
  // The wall lies wholly in the plane z = 0, so it offers no ground. LRoad has 8 vertices, so
  // index 99 is out of range although every other index is good. The 1 m square vanishes once the
  // edges are drawn in by about a metre on each side.
  Surfaces wall;  // upright: no walkable face
  wall.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  wall.triangles = {0, 1, 2, 0, 2, 3};
  Surfaces badIndex = LRoad();
  badIndex.triangles.back() = 99;
  Surfaces tiny;  // narrower than a car
  tiny.Rect(0, 0, 1, 1);
  const struct {
    const Surfaces* surfaces;
    const char* why;
  } cases[] = {{&wall, "no drivable surface"},
               {&badIndex, "a triangle names a vertex it does not have"},
               {&tiny, "no drivable surface"}};
  for (const auto& c : cases) {
    NavigationMesh m;
    std::string why;
    EXPECT_FALSE(m.Build(c.surfaces->vertices, c.surfaces->triangles, {}, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_FALSE(m.IsBuilt());
    EXPECT_TRUE(m.Save().empty());
  }
  // The reason argument is left out here, so a refusal must also work without a string to write
  // to.
  EXPECT_FALSE(NavigationMesh().Build({}, {}));
}

// These corners run along z first, the opposite way round to those of Rect, so together with the L
// of road both windings are covered.
TEST(NavigationMeshBuild, TrianglesWoundEitherWayAreDrivable) {
  Surfaces s;
  s.vertices = {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}};
  s.triangles = {0, 1, 2, 0, 2, 3};  // facing down by their winding
  NavigationMesh m;
  ASSERT_TRUE(m.Build(s.vertices, s.triangles));
  NavMeshHit hit;
  EXPECT_TRUE(m.SamplePosition(Vec3(20, 0, 20), &hit, 1));
}

}  // namespace
}  // namespace traffic
