/*
 * Answers position, length, velocity and heading along a chain of cubic Bezier segments kept in
 * one flat point list. Each of these queries goes through HasSegment, which logs and refuses a
 * segment whose four points are not all in the list, and then hands the points to Bezier;
 * GetDirection gets there by way of GetVelocity. Nothing is cached, so an edit to Points shows at
 * the next call.
 */
#include "traffic/bezier_curve.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/scene/game_object.h"
#include "traffic/bezier.h"

namespace traffic {

using engine::Vec3;

ENGINE_REGISTER(BezierCurve, c) {}

// Seven points hold segments 0 and 1: k = 1 needs index 6, the last one, while k = 2 would need
// index 9.
bool BezierCurve::HasSegment(int k) const {
  // A negative segment would read before the list; it is as missing as one past the end.
  if (k < 0 || 3 * k + 3 > int(Points.size()) - 1) {
    engine::log::Error("Invalid wanted point, there isn't enough points available!");
    return false;
  }
  return true;
}

Vec3 BezierCurve::GetPointPos(int i) const {
  if (i < 0 || i >= int(Points.size())) {
    engine::log::Error("path '" + Object().Name() + "': no point " + std::to_string(i) + " of " +
                       std::to_string(Points.size()));
    return engine::Vec3Zero();
  }
  return Points[std::size_t(i)];
}

// Segment 0 is not reported as a jump, since 3 * 0 <= 2. Later ones are compared exactly with
// zero, so a real first control point must not sit on the object's origin.
bool BezierCurve::IsTeleportPoint(int StartingPoint) const {
  const int first = 3 * StartingPoint + 1;
  // A segment whose control point is not in the list is not a jump (and must not be read).
  if (3 * StartingPoint <= 2 || first >= int(Points.size())) return false;
  return Points[std::size_t(first)] == engine::Vec3Zero();
}

Vec3 BezierCurve::GetPoint(float t, int StartingPoint, bool InWorldSpace) const {
  if (!HasSegment(StartingPoint)) return engine::Vec3Zero();
  const std::size_t k = std::size_t(3 * StartingPoint);
  const Vec3 point = Bezier::GetPoint(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], t);
  return InWorldSpace ? point + GetTransform().Position() : point;
}

float BezierCurve::GetLength(int StartingPoint, int Accuracy) const {
  if (!HasSegment(StartingPoint)) return 0;
  const std::size_t k = std::size_t(3 * StartingPoint);
  return Bezier::GetLength(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], Accuracy);
}

Vec3 BezierCurve::GetVelocity(float t, int StartingPoint) const {
  if (!HasSegment(StartingPoint)) return engine::Vec3Zero();
  const std::size_t k = std::size_t(3 * StartingPoint);
  return Bezier::GetFirstDerivative(Points[k], Points[k + 1], Points[k + 2], Points[k + 3], t);
}

engine::Quat BezierCurve::GetDirection(float t, int StartingPoint) const {
  const Vec3 velocity = GetVelocity(t, StartingPoint);
  if (velocity == engine::Vec3Zero()) return engine::QuatIdentity();
  return engine::LookRotation(glm::normalize(velocity), engine::Vec3Up());
}

}  // namespace traffic
