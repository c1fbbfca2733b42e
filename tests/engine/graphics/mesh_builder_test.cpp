/*
 * Builds shapes, strips, curves and merged parts and checks their geometry by properties instead
 * of full vertex lists: counts, bounds, unit normals and winding. FaceOf and CentreOf work out the
 * direction and middle of a triangle from the index list, and FacesOutward builds on them. It and
 * UnitNormals report the first triangle or normal that fails. The last two tests turn to Mesh
 * itself: its identity under copy and move, its version, and what makes it invalid.
 */
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/graphics/mesh_builder.h"
#include "tests/engine/core/math_expect.h"

namespace engine {
namespace {

using test::VecNear;

// The cross product of two edges from the first corner; its sign follows the winding, and its
// length is twice the area, so it is not a unit vector. A triangle without area gives zero. The
// index t must be below TriangleCount.
Vec3 FaceOf(const Mesh& m, std::size_t t) {
  const Vec3 a = m.positions[m.indices[t * 3]];
  return glm::cross(m.positions[m.indices[t * 3 + 1]] - a, m.positions[m.indices[t * 3 + 2]] - a);
}

Vec3 CentreOf(const Mesh& m, std::size_t t) {
  return (m.positions[m.indices[t * 3]] + m.positions[m.indices[t * 3 + 1]] +
          m.positions[m.indices[t * 3 + 2]]) / 3.0f;
}

// Every triangle is wound so its front faces the way its vertex normals point, and (for a
// closed convex shape round `centre`) away from the centre: so back-face culling keeps the
// outside and lighting lights the outside.
::testing::AssertionResult FacesOutward(const Mesh& m, Vec3 centre, bool convex) {
  for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
    const Vec3 face = FaceOf(m, t);
    const Vec3 normals = m.normals[m.indices[t * 3]] + m.normals[m.indices[t * 3 + 1]] +
                         m.normals[m.indices[t * 3 + 2]];
    // Only the sign matters, so neither vector is normalised. Zero counts as a failure too, which
    // also catches triangles without area.
    if (glm::dot(face, normals) <= 0)
      return ::testing::AssertionFailure() << "triangle " << t << " faces against its normals";
    if (convex && glm::dot(face, CentreOf(m, t) - centre) <= 0)
      return ::testing::AssertionFailure() << "triangle " << t << " faces inwards";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UnitNormals(const Mesh& m) {
  for (std::size_t i = 0; i < m.normals.size(); ++i)
    if (std::abs(glm::length(m.normals[i]) - 1.0f) > 1e-4f)
      return ::testing::AssertionFailure() << "normal " << i << " is " << test::Show(m.normals[i]);
  return ::testing::AssertionSuccess();
}

TEST(MeshBuilder, ShapesHaveTheirCountsBoundsAndOutwardFaces) {
  const Color red = Rgb(1, 0, 0);
  // The counts follow from the pieces. A box has 6 faces of 4 corners. The flat cylinder has 8
  // sides of 4 corners plus 10 for each cap, and 16 side and 16 cap triangles. The smooth sphere's
  // 45 are 5 rows of 9, while the flat one has 4 * 8 cells of 4 corners.
  struct Case {
    const char* name;
    // Kept as a function so that the mesh is built inside the loop, where the trace names the
    // shape if something fails.
    std::function<Mesh()> build;
    std::size_t vertices, triangles;
    Vec3 min, max;
    // False for the plane: it passes through the origin, so the test for facing away from the
    // centre would give zero and fail.
    bool closed;
  } cases[] = {
      {"box", [&] { return MeshBuilder::Box(Vec3(2, 4, 6), red); }, 24, 12, {-1, -2, -3}, {1, 2, 3}, true},
      {"flat cylinder", [&] { return MeshBuilder::Cylinder(1, 2, 8, red); }, 32 + 20, 32, {-1, -1, -1}, {1, 1, 1}, true},
      {"smooth cylinder", [&] { return MeshBuilder::Cylinder(1, 2, 8, red, Shading::Smooth); }, 18 + 20, 32, {-1, -1, -1}, {1, 1, 1}, true},
      {"flat cone", [&] { return MeshBuilder::Cone(1, 2, 8, red); }, 24 + 10, 16, {-1, -1, -1}, {1, 1, 1}, true},
      {"smooth cone", [&] { return MeshBuilder::Cone(1, 2, 8, red, Shading::Smooth); }, 24 + 10, 16, {-1, -1, -1}, {1, 1, 1}, true},
      // 4 x 8 cells, two triangles each, less the ones that shrink to a point at the poles.
      {"flat sphere", [&] { return MeshBuilder::Sphere(1, 4, 8, red); }, 128, 48, {-1, -1, -1}, {1, 1, 1}, true},
      {"smooth sphere", [&] { return MeshBuilder::Sphere(1, 4, 8, red, Shading::Smooth); }, 45, 48, {-1, -1, -1}, {1, 1, 1}, true},
      {"plane", [&] { return MeshBuilder::Plane(Vec2(4, 2), red); }, 4, 2, {-2, 0, -1}, {2, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh m = c.build();
    EXPECT_TRUE(m.Valid());
    EXPECT_EQ(m.VertexCount(), c.vertices);
    EXPECT_EQ(m.TriangleCount(), c.triangles);
    EXPECT_TRUE(VecNear(m.LocalBounds().min, c.min));
    EXPECT_TRUE(VecNear(m.LocalBounds().max, c.max));
    EXPECT_TRUE(UnitNormals(m));
    EXPECT_TRUE(FacesOutward(m, Vec3(0.0f), c.closed));
    // Asserted, not merely expected, because the next line reads the first colour and needs one to
    // exist.
    ASSERT_EQ(m.colors.size(), m.VertexCount());
    EXPECT_EQ(m.colors.front(), red);
  }
  // Seen from a point one unit below, facing away from the centre means facing up, so the strict
  // test can be used on an open shape.
  EXPECT_TRUE(FacesOutward(MeshBuilder::Plane(Vec2(4, 2)), Vec3(0, -1, 0), true)) << "faces up";
}

TEST(MeshBuilder, FlatShadingGivesEachFaceItsOwnNormal) {
  const Mesh box = MeshBuilder::Box(Vec3(1.0f));
  for (std::size_t t = 0; t < box.TriangleCount(); ++t)
    EXPECT_TRUE(VecNear(box.normals[box.indices[t * 3]], SafeNormalize(FaceOf(box, t))));
}

TEST(MeshBuilder, AStripFollowsItsPathAtItsWidth) {
  // Two stretches of two triangles each give the 4 below, and a width of 4 reaches 2 to either
  // side of the path.
  const Vec3 straight[] = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};
  StripStyle style;
  style.width = 4;
  style.uvLength = 5;
  const Mesh road = MeshBuilder::Strip(straight, style);
  EXPECT_TRUE(road.Valid());
  EXPECT_EQ(road.TriangleCount(), 4u);
  EXPECT_TRUE(VecNear(road.LocalBounds().min, Vec3(-2, 0, 0)));
  EXPECT_TRUE(VecNear(road.LocalBounds().max, Vec3(2, 0, 20)));
  EXPECT_TRUE(FacesOutward(road, Vec3(0, -1, 10), true)) << "the top faces up";
  // The largest v shows how often the texture repeats over the whole length: 20 / 5 = 4.
  float furthest = 0;
  for (Vec2 uv : road.uvs) furthest = std::max(furthest, uv.y);
  EXPECT_FLOAT_EQ(furthest, 4.0f) << "20 m at 5 m per repeat";
  // u runs from the left kerb (-X looking along the road) to the right one.
  EXPECT_LT(road.positions[0].x, 0);
  EXPECT_EQ(road.uvs[0].x, 0);
}

TEST(MeshBuilder, AStripKeepsItsWidthRoundABend) {
  // The path turns by a right angle at its middle point, where the two legs have to share an edge.
  const Vec3 bend[] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
  StripStyle style;
  style.width = 4;
  style.thickness = 0.2f;  // kerb walls
  const Mesh road = MeshBuilder::Strip(bend, style);
  EXPECT_TRUE(road.Valid());
  EXPECT_TRUE(UnitNormals(road));
  // The corner of the bend reaches out by the mitre so each leg stays 4 m wide.
  const Vec3 corner(0, 0, 10);
  float outer = 0;
  // Height 0 picks the top surface and leaves out the bottom of the walls; the limit of 5 leaves
  // out the path's ends, which are 10 away from the corner.
  for (const Vec3& p : road.positions)
    if (p.y == 0 && Distance(p, corner) < 5) outer = std::max(outer, Distance(p, corner));
  // Half the width divided by the cosine of half the turn: 2 / cos(45°) = 2.83.
  EXPECT_NEAR(outer, 2.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(road.LocalBounds().min.y, -0.2f, 1e-5f);
}

TEST(MeshBuilder, AStripNeedsTwoDistinctPoints) {
  CaptureLog log;
  log::SetStderrEnabled(false);
  // There are two entries but only one place, so no direction can be taken from them.
  const Vec3 one[] = {{1, 2, 3}, {1, 2, 3}};
  const Mesh nothing = MeshBuilder::Strip(one, StripStyle{});
  log::SetStderrEnabled(true);
  // The result is an empty mesh that still counts as valid, with one line in the log to tell why.
  EXPECT_EQ(nothing.VertexCount(), 0u);
  EXPECT_TRUE(nothing.Valid());
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(MeshBuilder, BezierPointsRunFromEndToEnd) {
  const auto points = MeshBuilder::BezierPoints(Vec3(0.0f), Vec3(0, 0, 5), Vec3(5, 0, 10), Vec3(10, 0, 10), 8);
  // Eight segments have nine ends, as both the first and the last point are included.
  ASSERT_EQ(points.size(), 9u);
  EXPECT_EQ(points.front(), Vec3(0.0f));
  EXPECT_TRUE(VecNear(points.back(), Vec3(10, 0, 10)));
}

TEST(MeshBuilder, MergedPartsKeepTheirShapeWhereTheyArePut) {
  const Mesh wheel = MeshBuilder::Cylinder(0.4f, 0.3f, 12, Rgb(0.1f, 0.1f, 0.1f));
  const Mesh body = MeshBuilder::Box(Vec3(2, 1, 4), Rgb(1, 1, 1));
  MeshBuilder car;
  car.Add(body, Vec3(0, 0.8f, 0));
  // The cylinder stands upright when built; a quarter turn about the forward axis lays it on its
  // side, so its height of 0.3 becomes the wheel's width along x.
  for (float x : {-1.0f, 1.0f})
    car.Add(wheel, Vec3(x, 0.4f, 1.3f), AngleAxis(90, Vec3Forward()));
  car.Add(body, Vec3(0, 1.5f, -0.5f), QuatIdentity(), Vec3(0.8f, 0.5f, 0.5f), Rgb(0.2f, 0.4f, 0.8f));
  const Mesh merged = car.Build("car");
  EXPECT_EQ(merged.name, "car");
  EXPECT_TRUE(merged.Valid());
  EXPECT_EQ(merged.VertexCount(), 2 * body.VertexCount() + 2 * wheel.VertexCount());
  EXPECT_EQ(merged.TriangleCount(), 2 * body.TriangleCount() + 2 * wheel.TriangleCount());
  EXPECT_TRUE(UnitNormals(merged)) << "normals stay unit under the cabin's squash";
  // Wheels at x ±1 with half a width of 0.15 give 1.15, their radius brings them down to 0.4 - 0.4
  // = 0, and the body's length gives z ±2. The top is the cabin's: 1.5 + 0.5 * 0.5 = 1.75.
  EXPECT_TRUE(VecNear(merged.LocalBounds().min, Vec3(-1.15f, 0, -2)));
  EXPECT_TRUE(VecNear(merged.LocalBounds().max, Vec3(1.15f, 1.75f, 2)));
  // The body is white, so multiplying by the tint leaves exactly the tint.
  EXPECT_EQ(merged.colors.back(), Rgb(0.2f, 0.4f, 0.8f)) << "the tint multiplies";
  // The earlier Build handed over all the parts, so a second one without new parts is empty.
  EXPECT_EQ(car.Build().VertexCount(), 0u) << "the builder starts over";
}

TEST(MeshBuilder, AMirroredPartStillFacesOutward) {
  Mesh into;
  // The scale of -1 on x mirrors the box, which reverses the winding unless Merge turns the
  // triangles round. The 2 on y stretches it as well, so the normals must be brought back to unit
  // length.
  const Mat4 mirror = TrsMatrix(Vec3(5, 0, 0), QuatFromEuler(Vec3(0, 30, 0)), Vec3(-1, 2, 1));
  MeshBuilder::Merge(into, MeshBuilder::Box(Vec3(1.0f)), mirror);
  EXPECT_TRUE(UnitNormals(into));
  EXPECT_TRUE(FacesOutward(into, Vec3(5, 0, 0), true));
}

TEST(Mesh, CopiesAreNewMeshesAndChangesBumpTheVersion) {
  Mesh a = MeshBuilder::Box(Vec3(1.0f));
  const Mesh b = a;
  EXPECT_NE(a.Id(), b.Id());
  // Noted before the edit, so the checks below can tell a change of content, which raises the
  // version, from a change of identity.
  const std::uint64_t id = a.Id(), version = a.Version();
  a.positions[0] = Vec3(10, 0, 0);
  // Positions are written directly, so this call is what tells the mesh about it; afterwards the
  // bounds must include the moved corner at x 10.
  a.Changed();
  EXPECT_EQ(a.Id(), id);
  EXPECT_GT(a.Version(), version);
  EXPECT_EQ(a.LocalBounds().max.x, 10);
  // Unlike the copy above, a move carries the identity along.
  const Mesh moved = std::move(a);
  EXPECT_EQ(moved.Id(), id) << "a mesh returned from a builder keeps its identity";
}

TEST(Mesh, ValidityCatchesMismatchedArrays) {
  // The box is built anew before each damage, so every check sees one fault alone.
  Mesh m = MeshBuilder::Box(Vec3(1.0f));
  m.colors.pop_back();
  EXPECT_FALSE(m.Valid());
  m = MeshBuilder::Box(Vec3(1.0f));
  // The box has 24 vertices, so index 999 points past the end.
  m.indices.back() = 999;
  EXPECT_FALSE(m.Valid());
  m = MeshBuilder::Box(Vec3(1.0f));
  // Leaves 35 indices, which do not divide into whole triangles.
  m.indices.pop_back();
  EXPECT_FALSE(m.Valid());
}

}  // namespace
}  // namespace engine
