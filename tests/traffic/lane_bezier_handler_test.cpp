// A lane's curve on its start point: the cached points, positions by parameter, the measured
// and cached length, the six baked headings and the authoring operations.
#include "traffic/lane_bezier_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"

namespace traffic {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class Lane : public ::testing::Test {
 protected:
  Lane() : scene(engine::Services{.physics = &physics}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, physics);
  }
  ~Lane() override { engine::log::SetStderrEnabled(true); }

  // A lane from `start` to `end` through the given control points, built inside one load as
  // the scene builds its lanes, so the curve caches its points when it wakes.
  LaneBezierHandler& Make(Vec3 start, Vec3 end, std::vector<Vec3> controls = {}) {
    scene.BeginLoad();
    GameObject& s = scene.CreateObject("Start");
    s.GetTransform().SetPosition(start);
    GameObject& e = scene.CreateObject("End", &s);
    e.GetTransform().SetPosition(end);
    auto& curve = s.AddComponent<LaneBezierHandler>();
    curve.IsStartPoint = true;
    curve.EndPoint = &e;
    for (std::size_t k = 0; k < controls.size(); ++k) {
      GameObject& c = scene.CreateObject("Bezier " + std::to_string(k), &s);
      c.GetTransform().SetPosition(controls[k]);
      curve.BezierPoints.push_back(&c);
    }
    scene.EndLoad();
    return curve;
  }

  engine::PhysicsWorld physics;
  engine::Scene scene;
};

TEST_F(Lane, CachesItsFourPointsWhenItWakesAndOnlyAsAStartPointWithAnEnd) {
  LaneBezierHandler& curve = Make(Vec3(1, 2, 3), Vec3(10, 2, 3), {Vec3(5, 2, 8)});
  ExpectNear(curve.GetPoint(0), Vec3(1, 2, 3));
  ExpectNear(curve.GetPoint(1), Vec3(5, 2, 8));
  ExpectNear(curve.GetPoint(2), Vec3(0));  // no second control point
  ExpectNear(curve.GetPoint(3), Vec3(10, 2, 3));

  // Moving a point is not seen until the points are cached again.
  curve.EndPoint->GetTransform().SetPosition(Vec3(20, 2, 3));
  ExpectNear(curve.GetPosition(1, true), Vec3(10, 2, 3));
  curve.UpdateCachedPoints();
  ExpectNear(curve.GetPosition(1, true), Vec3(20, 2, 3));

  // Not a start point, or no end point: the cache keeps what it holds.
  curve.IsStartPoint = false;
  curve.GetTransform().SetPosition(Vec3(-5, 0, 0));
  curve.UpdateCachedPoints();
  ExpectNear(curve.GetPoint(0), Vec3(1, 2, 3));
  curve.IsStartPoint = true;
  curve.EndPoint.Reset();
  curve.UpdateCachedPoints();
  ExpectNear(curve.GetPoint(0), Vec3(1, 2, 3));
}

TEST_F(Lane, APointOutsideTheFourIsLoggedAndAnsweredWithZero) {
  LaneBezierHandler& curve = Make(Vec3(1, 2, 3), Vec3(10, 2, 3));
  engine::CaptureLog log;
  for (int i : {-1, 4}) {
    EXPECT_EQ(curve.GetPoint(i), Vec3(0)) << i;
    EXPECT_TRUE(log.Contains("lane 'Start': no point " + std::to_string(i) +
                             ", a lane has points 0 (start) to 3 (end)"));
  }
}

TEST_F(Lane, SetPointMovesThatPointAndRecaches) {
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(10, 0, 0), {Vec3(3, 0, 3), Vec3(7, 0, 3)});
  const Vec3 moved[] = {Vec3(0, 0, -1), Vec3(3, 0, 4), Vec3(7, 0, 4), Vec3(11, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    curve.SetPoint(i, moved[i]);
    ExpectNear(curve.GetPoint(i), moved[i]);
  }
  ExpectNear(curve.BezierPoints[1]->GetTransform().Position(), Vec3(7, 0, 4));
  curve.SetPoint(7, Vec3(100));  // no such point: nothing moves
  for (int i = 0; i < 4; ++i) ExpectNear(curve.GetPoint(i), moved[i]);
}

TEST_F(Lane, PositionsByCurveKind) {
  const Vec3 a(0, 0, 0), b(10, 0, 0), k1(5, 0, 10), k2(8, 0, -4);
  LaneBezierHandler& straight = Make(a, b);
  LaneBezierHandler& quadratic = Make(a, b, {k1});
  LaneBezierHandler& cubic = Make(a, b, {k1, k2});
  LaneBezierHandler& three = Make(a, b, {k1, k2, Vec3(50, 0, 50)});

  for (LaneBezierHandler* curve : {&straight, &quadratic, &cubic, &three}) {
    // Exactly the end points at 0 and 1, whatever the kind and form.
    EXPECT_EQ(curve->GetPosition(0, true), a);
    EXPECT_EQ(curve->GetPosition(1, false), b);
  }
  ExpectNear(straight.GetPosition(0.3f, true), Vec3(3, 0, 0));
  // A quadratic curve's third point is the end point: 0.25 a + 0.5 k1 + 0.25 b.
  ExpectNear(quadratic.GetPosition(0.5f, true), Vec3(5, 0, 5));
  // Cubic at 0.5: (a + 3 k1 + 3 k2 + b) / 8.
  ExpectNear(cubic.GetPosition(0.5f, true), Vec3(6.125f, 0, 2.25f));
  // A third control point does not shape the curve.
  ExpectNear(three.GetPosition(0.5f, true), cubic.GetPosition(0.5f, true));

  // The straight form extrapolates; the curve clamps.
  ExpectNear(quadratic.GetPosition(0.5f, false), Vec3(5, 0, 0));
  ExpectNear(quadratic.GetPosition(1.5f, false), Vec3(15, 0, 0));
  ExpectNear(straight.GetPosition(-0.5f, true), Vec3(-5, 0, 0));
  ExpectNear(quadratic.GetPosition(1.5f, true), b);
  ExpectNear(cubic.GetPosition(-0.5f, true), a);
}

TEST_F(Lane, VelocityByCurveKind) {
  const Vec3 a(0), b(10, 0, 0), k1(5, 0, 10), k2(8, 0, -4);
  ExpectNear(Make(a, b).GetVelocity(0.7f), Vec3(10, 0, 0));
  // Quadratic at 0.5: (k1 - a) + (b - k1) = b - a.
  ExpectNear(Make(a, b, {k1}).GetVelocity(0.5f), Vec3(10, 0, 0));
  // Cubic at 0: 3 (k1 - a).
  ExpectNear(Make(a, b, {k1, k2}).GetVelocity(0), Vec3(15, 0, 30));
}

TEST_F(Lane, LengthIsMeasuredOnceAndThenCached) {
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(20, 0, 0), {Vec3(10, 0, 0)});
  EXPECT_NEAR(curve.GetLength(10, false), 20, 1e-3f);
  EXPECT_NEAR(curve.CachedLength, 20, 1e-3f);

  // A baked length is used as it stands until a regeneration is forced.
  curve.SetPoint(3, Vec3(30, 0, 0));
  EXPECT_NEAR(curve.GetLength(10, false), 20, 1e-3f);
  curve.SetPoint(1, Vec3(15, 0, 0));
  EXPECT_NEAR(curve.GetLength(10, true), 30, 1e-3f);

  // Too few samples: logged, 0 stored, so the next call measures again.
  engine::CaptureLog log;
  EXPECT_EQ(curve.GetLength(1, true), 0);
  EXPECT_EQ(curve.CachedLength, 0);
  EXPECT_TRUE(log.Contains("GetLength accuracy must be higher than 1!"));
  EXPECT_NEAR(curve.GetLength(10, false), 30, 1e-3f);

  // A straight lane is the distance between its ends; the sample count does not matter.
  LaneBezierHandler& straight = Make(Vec3(0), Vec3(3, 0, 4));
  EXPECT_FLOAT_EQ(straight.GetLength(1, false), 5);
}

TEST_F(Lane, TheFlatBoxHoldsTheWholeCurveAndOnlyThePointsThatShapeIt) {
  const struct {
    const char* what;
    Vec3 start, end;
    std::vector<Vec3> controls;
    engine::Vec2 min, max;
  } cases[] = {
      // The unused control slots hold zeros; they are no part of a straight lane.
      {"straight", {1000, 5, 1000}, {1010, 5, 990}, {}, {1000, 990}, {1010, 1000}},
      {"quadratic", {0, 0, 0}, {10, 0, 0}, {{5, 0, 20}}, {0, 0}, {10, 20}},
      {"cubic", {0, 0, 0}, {10, 0, 0}, {{-5, 0, 8}, {12, 0, -6}}, {-5, -6}, {12, 8}},
  };
  for (const auto& c : cases) {
    const LaneBezierHandler& curve = Make(c.start, c.end, c.controls);
    engine::Vec2 min, max;
    curve.FlatBounds(min, max);
    EXPECT_EQ(min, c.min) << c.what;
    EXPECT_EQ(max, c.max) << c.what;
    for (float t = 0; t <= 1.0f; t += 0.05f) {
      const Vec3 at = curve.GetPosition(t, true);
      EXPECT_TRUE(at.x >= min.x && at.x <= max.x && at.z >= min.y && at.z <= max.y)
          << c.what << " at " << t;
    }
  }
}

TEST_F(Lane, TheShapeStampGrowsWhenALengthChangesOrACurveGoes) {
  // What keeps copies of lengths (the lane passes) looks again only when this moves.
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(20, 0, 0));
  curve.GetLength(10, false);
  const std::uint64_t measured = LaneBezierHandler::ShapeStamp();
  EXPECT_FLOAT_EQ(curve.GetLength(10, true), 20);
  curve.SetPoint(3, Vec3(30, 0, 0));  // the baked length stands until measured again
  EXPECT_EQ(LaneBezierHandler::ShapeStamp(), measured) << "nothing a copy holds changed";
  EXPECT_FLOAT_EQ(curve.GetLength(10, true), 30);
  const std::uint64_t remeasured = LaneBezierHandler::ShapeStamp();
  EXPECT_GT(remeasured, measured);
  scene.DestroyImmediate(curve.Object());
  EXPECT_GT(LaneBezierHandler::ShapeStamp(), remeasured);
}

TEST_F(Lane, DirectionsAreSixBakedBandsRoundedHalfToEven) {
  // A quarter turn to the right: heading north at the start, east at the end.
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(10, 0, 10), {Vec3(0, 0, 10)});
  // Before baking the headings are all-zero rotations.
  EXPECT_EQ(curve.GetDirection(0.5f), Quat(0, 0, 0, 0));
  curve.BakeCachedDirections();

  std::vector<Quat> bands;
  for (int k = 0; k < 6; ++k) {
    const float t = float(k) * 0.2f;
    const Vec3 expected = glm::normalize(curve.GetVelocity(t));
    ExpectNear(curve.GetDirection(t) * engine::Vec3Forward(), expected);
    ExpectNear(curve.GetDirection(t) * engine::Vec3Up(), engine::Vec3Up());
    bands.push_back(curve.GetDirection(t));
  }
  ExpectNear(bands[0] * engine::Vec3Forward(), Vec3(0, 0, 1));
  ExpectNear(bands[5] * engine::Vec3Forward(), Vec3(1, 0, 0));

  const struct {
    float t;
    int band;
  } cases[] = {{0.1f, 0}, {0.3f, 2}, {0.5f, 2}, {0.7f, 4}, {0.9f, 4}, {0.11f, 1},
               {-3.0f, 0}, {4.0f, 5}, {0.95f, 5}};
  for (const auto& c : cases) EXPECT_EQ(curve.GetDirection(c.t), bands[c.band]) << c.t;
}

TEST_F(Lane, AZeroVelocityBakesTheIdentity) {
  LaneBezierHandler& point = Make(Vec3(4, 0, 4), Vec3(4, 0, 4));
  point.BakeCachedDirections();
  EXPECT_EQ(point.GetDirection(0.4f), engine::QuatIdentity());
}

TEST_F(Lane, AddingAndRemovingControlPoints) {
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(9, 0, 0));
  curve.AddBezierPoint();
  ASSERT_EQ(curve.BezierPoints.size(), 1u);
  GameObject& first = *curve.BezierPoints[0];
  EXPECT_EQ(first.Name(), "Bezier 0");
  EXPECT_EQ(first.Parent(), &curve.Object());
  // Placed at t = 0.333 of the straight lane it joined.
  ExpectNear(first.GetTransform().Position(), Vec3(2.997f, 0, 0));
  first.GetTransform().SetPosition(Vec3(3, 0, 6));
  curve.UpdateCachedPoints();

  curve.AddBezierPoint();
  ASSERT_EQ(curve.BezierPoints.size(), 2u);
  EXPECT_EQ(curve.BezierPoints[1]->Name(), "Bezier 1");
  // On the quadratic curve as it was, at t = 0.666.
  const float t = 0.666f, u = 1 - t;
  ExpectNear(curve.BezierPoints[1]->GetTransform().Position(),
             2 * u * t * Vec3(3, 0, 6) + t * t * Vec3(9, 0, 0));
  // The cache is not refreshed by adding.
  ExpectNear(curve.GetPoint(2), Vec3(0));

  GameObject& second = *curve.BezierPoints[1];
  curve.RemoveBezierPoint(0);
  ASSERT_EQ(curve.BezierPoints.size(), 1u);
  EXPECT_EQ(curve.BezierPoints[0].Get(), &second);
  EXPECT_EQ(curve.Object().FindChild("Bezier 0"), nullptr);  // destroyed at once
  engine::CaptureLog log;
  curve.RemoveBezierPoint(5);
  EXPECT_EQ(curve.BezierPoints.size(), 1u);
  EXPECT_TRUE(log.Contains("lane 'Start': no control point 5 to remove, it has 1"));
}

TEST_F(Lane, SwappingEndsKeepsTheControlPointsWhereTheyAre) {
  LaneBezierHandler& curve = Make(Vec3(0), Vec3(10, 0, 0), {Vec3(2, 0, 5), Vec3(8, 0, 5)});
  curve.SwapStartAndEndPositions();
  ExpectNear(curve.GetTransform().Position(), Vec3(10, 0, 0));
  ExpectNear(curve.EndPoint->GetTransform().Position(), Vec3(0));
  EXPECT_EQ(curve.EndPoint->Parent(), &curve.Object());
  ExpectNear(curve.BezierPoints[0]->GetTransform().Position(), Vec3(2, 0, 5));
  ExpectNear(curve.BezierPoints[1]->GetTransform().Position(), Vec3(8, 0, 5));
  EXPECT_EQ(curve.BezierPoints[1]->Parent(), &curve.Object());
  ExpectNear(curve.GetPoint(0), Vec3(0));  // the cache waits for UpdateCachedPoints
}

TEST_F(Lane, SnappingDropsEachPointOntoTheRoadLayerAndSaysSo) {
  const int roadLayer = 8;
  engine::LayerNames::SetLayerName(roadLayer, "Road");
  GameObject& road = scene.CreateObject("Road surface");
  road.SetLayer(roadLayer);
  auto& slab = road.AddComponent<engine::BoxCollider>();
  slab.SetSize(Vec3(20, 1, 20));
  slab.SetCenter(Vec3(0, -0.5f, 0));  // top at y = 0, from -10 to 10 in x and z
  GameObject& wall = scene.CreateObject("Not road");
  wall.AddComponent<engine::BoxCollider>().SetSize(Vec3(1, 40, 1));
  wall.GetTransform().SetPosition(Vec3(-9, 0, -9));  // not on the road layer: rays pass it

  LaneBezierHandler& curve = Make(Vec3(-9, 3, -9), Vec3(9, -2, 0), {Vec3(50, 1, 0)});
  curve.Object().SetName("Lane 0");
  engine::CaptureLog log;
  curve.SnapPointsToRoadSurface();
  ExpectNear(curve.GetTransform().Position(), Vec3(-9, 0, -9));
  // The end point, 2 m under the surface, is found from 10 m above it.
  ExpectNear(curve.EndPoint->GetTransform().Position(), Vec3(9, 0, 0));
  // Off the road: it stays, though it went down with the start point it hangs from.
  ExpectNear(curve.BezierPoints[0]->GetTransform().Position(), Vec3(50, -2, 0));
  EXPECT_TRUE(log.Contains("Lane 0 snapped to road surface!"));
  EXPECT_TRUE(log.Contains("End snapped to road surface!"));
  EXPECT_TRUE(log.Contains("Could not find any valid surfaces below Bezier 0 to snap to!"));
  for (const auto& line : log.Lines()) EXPECT_EQ(line.level, engine::LogLevel::Info);
}

}  // namespace
}  // namespace traffic
