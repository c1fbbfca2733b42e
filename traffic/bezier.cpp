#include "traffic/bezier.h"

#include <algorithm>

#include "engine/core/log.h"

namespace traffic {

using engine::Vec3;

namespace {

// The samples run to t = 1 itself: stopping a step short (t = (N - 1) / N) would leave the last
// tenth of a ten-sample lane unmeasured, and a curved lane would then read shorter than a
// straight one of the same length, so traffic would hurry round corners.
template <class PointAt>
float SampledLength(int accuracy, PointAt pointAt) {
  if (accuracy < 2) {
    engine::log::Error("GetLength accuracy must be higher than 1!");
    return 0;
  }
  float length = 0;
  Vec3 previous = pointAt(0.0f);
  for (int i = 1; i < accuracy; ++i) {
    const Vec3 next = pointAt(float(i) / float(accuracy - 1));
    length += glm::distance(previous, next);
    previous = next;
  }
  return length;
}

}  // namespace

Vec3 Bezier::GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return u * u * p0 + 2 * u * t * p1 + t * t * p2;
}

Vec3 Bezier::GetFirstDerivative(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
  return 2 * (1 - t) * (p1 - p0) + 2 * t * (p2 - p1);
}

Vec3 Bezier::GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

Vec3 Bezier::GetFirstDerivative(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  return 3 * u * u * (p1 - p0) + 6 * u * t * (p2 - p1) + 3 * t * t * (p3 - p2);
}

float Bezier::GetLength(Vec3 p0, Vec3 p1, Vec3 p2, int Accuracy) {
  return SampledLength(Accuracy, [&](float t) { return GetPoint(p0, p1, p2, t); });
}

float Bezier::GetLength(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, int Accuracy) {
  return SampledLength(Accuracy, [&](float t) { return GetPoint(p0, p1, p2, p3, t); });
}

}  // namespace traffic
