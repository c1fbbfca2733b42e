/*
 * Measures a closed loop of waypoints once and answers distance questions from that cache. The
 * public queries are const and call EnsureBuilt first, which fills the mutable lists on demand.
 * Positions and cumulative distances run in parallel, so a distance is turned into a segment and a
 * fraction of it, and a nearest point back into a distance. Waypoints moved later are not noticed
 * until Rebuild.
 */
#include "packages/waypoint_circuit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"

namespace packages {

ENGINE_REGISTER(WaypointCircuit, c) {
  using C = WaypointCircuit;
  c.Op("Length", &C::Length);
  c.Op("WaypointCount", &C::WaypointCount);
  c.Op("Rebuild", &C::Rebuild);
}

namespace {

// How far ahead the direction of travel is measured.
constexpr float kDirectionStep = 0.1f;

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only bend the curve between them, which makes
// neighbouring segments join smoothly.
engine::Vec3 CatmullRom(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3,
                        float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

void WaypointCircuit::Rebuild() {
  built_ = false;
  EnsureBuilt();
}

void WaypointCircuit::EnsureBuilt() const {
  if (built_) return;
  // Set before measuring, so a route with too few waypoints logs its error once and not on every
  // query.
  built_ = true;
  used_.clear();
  if (!waypoints.empty()) {
    // Empty references are skipped. A list holding nothing but empty ones does not fall back to
    // the children.
    for (const engine::ObjectRef& w : waypoints)
      if (w) used_.push_back(w);
  } else {
    for (const auto& child : Object().Children()) used_.emplace_back(child.get());
  }
  points_.clear();
  distances_.clear();
  for (const engine::ObjectRef& w : used_) points_.push_back(w->GetTransform().Position());
  // distances_ stays empty from here on, which the queries read as length 0.
  if (points_.size() < 2) {
    engine::log::Error("WaypointCircuit '" + Object().Path() + "': " +
                       std::to_string(points_.size()) +
                       " waypoint(s), a route needs at least two");
    return;
  }
  // Closes the loop: a square with 10 m sides has five points and the distances 0, 10, 20, 30, 40.
  points_.push_back(points_.front());
  distances_.push_back(0);
  for (std::size_t i = 1; i < points_.size(); ++i)
    distances_.push_back(distances_.back() + glm::distance(points_[i - 1], points_[i]));
}

float WaypointCircuit::Length() const {
  EnsureBuilt();
  return distances_.empty() ? 0.0f : distances_.back();
}

int WaypointCircuit::WaypointCount() const {
  EnsureBuilt();
  return int(used_.size());
}

const std::vector<engine::ObjectRef>& WaypointCircuit::Waypoints() const {
  EnsureBuilt();
  return used_;
}

float WaypointCircuit::WaypointDistance(int i) const {
  EnsureBuilt();
  const int n = int(used_.size());
  if (distances_.empty() || n == 0) return 0;
  // The double modulo makes negative indices wrap as well: -1 of 4 waypoints is 3.
  return distances_[std::size_t(((i % n) + n) % n)];
}

engine::Vec3 WaypointCircuit::StraightPosition(int segment, float t) const {
  return points_[std::size_t(segment)] +
         (points_[std::size_t(segment) + 1] - points_[std::size_t(segment)]) * t;
}

engine::Vec3 WaypointCircuit::GetRoutePosition(float dist) const {
  EnsureBuilt();
  const float length = Length();
  if (!(length > 0)) {
    // Too few waypoints, or all in one place: the first one, else the route's own place.
    if (!points_.empty()) return points_.front();
    return GetTransform().Position();
  }
  if (!std::isfinite(dist)) dist = 0;
  dist = std::fmod(dist, length);
  // fmod keeps the sign: -5 on a 40 m loop stays -5 and becomes 35.
  if (dist < 0) dist += length;

  // The segment [k, k + 1] that holds dist.
  const int n = int(points_.size()) - 1;  // waypoints
  const auto after = std::upper_bound(distances_.begin(), distances_.end(), dist);
  // On the 40 m square, 25 finds 30 at index 3, so k is 2 and t is 0.5. The clamp covers a dist
  // that rounding has put at the full length.
  const int k = std::clamp(int(after - distances_.begin()) - 1, 0, n - 1);
  const float span = distances_[std::size_t(k) + 1] - distances_[std::size_t(k)];
  const float t = span > 0 ? (dist - distances_[std::size_t(k)]) / span : 0.0f;
  if (!smoothRoute) return StraightPosition(k, t);
  // Wraps over the n waypoints without the repeated last point, so the neighbour before the first
  // waypoint is the last one and not a copy of the first.
  const auto at = [&](int i) { return points_[std::size_t(((i % n) + n) % n)]; };
  return CatmullRom(at(k - 1), at(k), at(k + 1), at(k + 2), t);
}

RoutePoint WaypointCircuit::GetRoutePoint(float dist) const {
  RoutePoint point;
  point.position = GetRoutePosition(dist);
  const engine::Vec3 ahead = GetRoutePosition(dist + kDirectionStep) - point.position;
  const engine::Vec3 direction = engine::SafeNormalize(ahead);
  // Without a usable step ahead, as on a route of length 0, the object's own forward stands in.
  point.direction = direction == engine::Vec3Zero() ? GetTransform().Forward() : direction;
  return point;
}

float WaypointCircuit::NearestDistance(engine::Vec3 position) const {
  EnsureBuilt();
  float best = std::numeric_limits<float>::max(), bestDistance = 0;
  for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
    const engine::Vec3 a = points_[k], ab = points_[k + 1] - a;
    const float ll = glm::dot(ab, ab);
    // Projects onto the segment and clamps to its ends; a zero-length segment counts as its start
    // point.
    const float t = ll > 0 ? std::clamp(glm::dot(position - a, ab) / ll, 0.0f, 1.0f) : 0.0f;
    const float gap = glm::distance(position, a + ab * t);
    // Strictly less, so of equally near places the one earliest on the route wins.
    if (gap < best) {
      best = gap;
      bestDistance = distances_[k] + t * (distances_[k + 1] - distances_[k]);
    }
  }
  return bestDistance;
}

}  // namespace packages
