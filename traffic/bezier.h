// The curve formulas every lane and path shares: quadratic and cubic Bezier points and first
// derivatives, and a sampled arc length. Plain functions of their arguments; no scene access.
#pragma once

#include "engine/core/math.h"

namespace traffic {

class Bezier {
 public:
  // Quadratic: t is clamped to [0, 1] for the point; the derivative takes t as given.
  static engine::Vec3 GetPoint(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, float t);
  static engine::Vec3 GetFirstDerivative(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                         float t);
  // Cubic: t is clamped to [0, 1] for both.
  static engine::Vec3 GetPoint(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                               engine::Vec3 p3, float t);
  static engine::Vec3 GetFirstDerivative(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2,
                                         engine::Vec3 p3, float t);

  // Sum of the chords between `Accuracy` points spread evenly over t = 0 .. 1, both ends
  // included. Fewer than two points measure nothing: logged, and 0.
  static float GetLength(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, int Accuracy);
  static float GetLength(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3,
                         int Accuracy);
};

}  // namespace traffic
