// Comparisons for engine math values in tests, reporting both sides on failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/math.h"

namespace engine::test {

inline std::string Show(Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

inline ::testing::AssertionResult VecNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  if (std::isfinite(actual.x) && std::isfinite(actual.y) && std::isfinite(actual.z) &&
      glm::length(actual - expected) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Show(actual) << " is not " << Show(expected);
}

// The angle in degrees of the rotation taking a to b (q and -q are the same rotation).
// Computed from |a - b| and |a + b| in double: acos of a dot product near 1 would hide
// differences below about 0.05 degrees.
inline double RotationGap(Quat a, Quat b) {
  double qa[4] = {a.w, a.x, a.y, a.z}, qb[4] = {b.w, b.x, b.y, b.z};
  double na = 0, nb = 0, dot = 0;
  for (int i = 0; i < 4; ++i) {
    na += qa[i] * qa[i];
    nb += qb[i] * qb[i];
  }
  na = std::sqrt(na);
  nb = std::sqrt(nb);
  for (int i = 0; i < 4; ++i) {
    qa[i] /= na;
    qb[i] /= nb;
    dot += qa[i] * qb[i];
  }
  const double sign = dot < 0 ? -1.0 : 1.0;
  double minus = 0, plus = 0;
  for (int i = 0; i < 4; ++i) {
    minus += (qa[i] - sign * qb[i]) * (qa[i] - sign * qb[i]);
    plus += (qa[i] + sign * qb[i]) * (qa[i] + sign * qb[i]);
  }
  return 4.0 * std::atan2(std::sqrt(minus), std::sqrt(plus)) * 180.0 / 3.14159265358979323846;
}

inline ::testing::AssertionResult SameRotation(Quat actual, Quat expected,
                                               double toleranceDegrees = 1e-2) {
  const double gap = RotationGap(actual, expected);
  if (gap <= toleranceDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rotations differ by " << gap << " degrees (forward " << Show(actual * Vec3Forward())
         << " vs " << Show(expected * Vec3Forward()) << ")";
}

}  // namespace engine::test
