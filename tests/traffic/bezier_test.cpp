// The curve formulas against values worked out by hand, and the sampled length.
#include "traffic/bezier.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"

namespace traffic {
namespace {

using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// An arch: up from the origin through (1, 2) and down to (2, 0).
const Vec3 q0(0, 0, 0), q1(1, 2, 0), q2(2, 0, 0);
// A hump: straight up, across and straight down.
const Vec3 c0(0, 0, 0), c1(0, 3, 0), c2(3, 3, 0), c3(3, 0, 0);

struct Case {
  float t;
  Vec3 point;
  Vec3 derivative;
};

TEST(Bezier, QuadraticPointsAndDerivativesMatchHandValues) {
  const Case cases[] = {
      {0.0f, q0, {2, 4, 0}},
      {0.25f, {0.5f, 0.75f, 0}, {2, 2, 0}},
      {0.5f, {1, 1, 0}, {2, 0, 0}},
      {1.0f, q2, {2, -4, 0}},
      // The point clamps t; the quadratic derivative does not.
      {-1.0f, q0, {2, 12, 0}},
      {2.0f, q2, {2, -12, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ExpectNear(Bezier::GetPoint(q0, q1, q2, c.t), c.point);
    ExpectNear(Bezier::GetFirstDerivative(q0, q1, q2, c.t), c.derivative);
  }
}

TEST(Bezier, CubicPointsAndDerivativesMatchHandValuesAndClampT) {
  const Case cases[] = {
      {0.0f, c0, {0, 9, 0}},
      {0.5f, {1.5f, 2.25f, 0}, {4.5f, 0, 0}},
      {1.0f, c3, {0, -9, 0}},
      {-1.0f, c0, {0, 9, 0}},
      {2.0f, c3, {0, -9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    ExpectNear(Bezier::GetPoint(c0, c1, c2, c3, c.t), c.point);
    ExpectNear(Bezier::GetFirstDerivative(c0, c1, c2, c3, c.t), c.derivative);
  }
}

TEST(Bezier, AStraightCurveMeasuresItsFullLengthWhateverTheSampleCount) {
  // The samples reach the end point: a ten-sample straight line of 10 m measures 10 m, not 9.
  for (int samples : {2, 3, 10, 50}) {
    SCOPED_TRACE(samples);
    EXPECT_NEAR(Bezier::GetLength(Vec3(0), Vec3(5, 0, 0), Vec3(10, 0, 0), samples), 10, 1e-4f);
    EXPECT_NEAR(Bezier::GetLength(Vec3(0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0), samples),
                3, 1e-4f);
  }
}

TEST(Bezier, AQuarterCircleOfTenSamplesIsWithinAFifthOfAPercentOfTheArc) {
  // The usual cubic for a quarter circle of radius 10: control points 0.5523 r along the
  // tangents. Nine chords under the arc: 15.690 m against pi r / 2 = 15.708 m.
  const float r = 10, k = 0.5523f;
  const Vec3 p0(r, 0, 0), p1(r, 0, k * r), p2(k * r, 0, r), p3(0, 0, r);
  const float arc = float(M_PI) * r / 2;
  const float ten = Bezier::GetLength(p0, p1, p2, p3, 10);
  EXPECT_NEAR(ten, 15.6903f, 1e-3f);
  EXPECT_LT(ten, arc);  // chords are never longer than the arc
  EXPECT_NEAR(Bezier::GetLength(p0, p1, p2, p3, 1000), arc, 0.01f);
}

TEST(Bezier, FewerThanTwoSamplesIsAnErrorThatMeasuresNothing) {
  engine::log::SetStderrEnabled(false);
  engine::CaptureLog log;
  EXPECT_EQ(Bezier::GetLength(q0, q1, q2, 1), 0);
  EXPECT_EQ(Bezier::GetLength(c0, c1, c2, c3, 0), 0);
  EXPECT_EQ(log.Count("GetLength accuracy must be higher than 1!"), 2);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace traffic
