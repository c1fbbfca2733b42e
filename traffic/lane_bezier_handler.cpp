/*
 * Answers where a lane runs, how long it is and which way it heads from cached values, so that
 * these queries read no transforms. UpdateCachedPoints fills the four positions from the scene
 * objects when the component wakes and after SetPoint; the authoring operations move, add or
 * remove objects and leave the cache as it was. The number of control points picks the formula:
 * straight, quadratic or cubic. Length and headings are stored apart from the points, so after a
 * change GetLength with ForceRegen and BakeCachedDirections are what renew them.
 */
#include "traffic/lane_bezier_handler.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "traffic/bezier.h"

namespace traffic {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;

ENGINE_REGISTER(LaneBezierHandler, c) {
  c.Op("UpdateCachedPoints", &LaneBezierHandler::UpdateCachedPoints);
  c.Op("AddBezierPoint", &LaneBezierHandler::AddBezierPoint);
  c.Op("RemoveBezierPoint", &LaneBezierHandler::RemoveBezierPoint);
  c.Op("SwapStartAndEndPositions", &LaneBezierHandler::SwapStartAndEndPositions);
  c.Op("SnapPointsToRoadSurface", &LaneBezierHandler::SnapPointsToRoadSurface);
}

namespace {

// One counter for every curve: a copy made before any change anywhere is older than its value.
std::atomic<std::uint64_t> shapeStamp{0};

// Relaxed order keeps the count exact but orders no other memory: seeing a new stamp does not by
// itself make another thread see the new curve.
void TouchShape() { shapeStamp.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

LaneBezierHandler::~LaneBezierHandler() { TouchShape(); }

std::uint64_t LaneBezierHandler::ShapeStamp() { return shapeStamp.load(std::memory_order_relaxed); }

void LaneBezierHandler::Awake() { UpdateCachedPoints(); }

Vec3 LaneBezierHandler::GetPoint(int i) const {
  if (i < 0 || i >= int(CachedPoints.size())) {
    engine::log::Error("lane '" + Object().Name() + "': no point " + std::to_string(i) +
                       ", a lane has points 0 (start) to 3 (end)");
    return engine::Vec3Zero();
  }
  return CachedPoints[std::size_t(i)];
}

// Point 3 is the end whatever the number of control points. Moving point 0 carries the child
// points along, so the whole cache is read again and not just entry i.
void LaneBezierHandler::SetPoint(int i, Vec3 NewPos) {
  GameObject* point = nullptr;
  switch (i) {
    case 0: point = &Object(); break;
    case 1: point = ControlPointCount() >= 1 ? BezierPoints[0].Get() : nullptr; break;
    case 2: point = ControlPointCount() >= 2 ? BezierPoints[1].Get() : nullptr; break;
    case 3: point = EndPoint.Get(); break;
    default: break;
  }
  if (point) point->GetTransform().SetPosition(NewPos);
  UpdateCachedPoints();
}

void LaneBezierHandler::UpdateCachedPoints() {
  if (!IsStartPoint || !EndPoint) return;
  const auto positionOf = [](const engine::ObjectRef& ref) {
    return ref ? ref->GetTransform().Position() : engine::Vec3Zero();
  };
  const int c = ControlPointCount();
  CachedPoints[0] = GetTransform().Position();
  // Slots without a control point hold zero. The curve queries go by ControlPointCount, so they do
  // not take that zero for a position.
  CachedPoints[1] = c >= 1 ? positionOf(BezierPoints[0]) : engine::Vec3Zero();
  CachedPoints[2] = c >= 2 ? positionOf(BezierPoints[1]) : engine::Vec3Zero();
  CachedPoints[3] = EndPoint->GetTransform().Position();
}

Vec3 LaneBezierHandler::GetPosition(float t, bool UseBezierCurve) const {
  const auto& p = CachedPoints;
  if (t == 0) return p[0];
  if (t == 1) return p[3];
  const int c = ControlPointCount();
  if (UseBezierCurve && c >= 2) return Bezier::GetPoint(p[0], p[1], p[2], p[3], t);
  if (UseBezierCurve && c == 1) return Bezier::GetPoint(p[0], p[1], p[3], t);
  return p[0] + (p[3] - p[0]) * t;
}

float LaneBezierHandler::GetLength(int Accuracy, bool ForceRegen) {
  // A stored 0 does not count as measured, so a lane of no length is measured again at each call.
  if (CachedLength > 0 && !ForceRegen) return CachedLength;
  const auto& p = CachedPoints;
  const int c = ControlPointCount();
  float length;
  if (c == 0)
    length = glm::distance(p[0], p[3]);
  else if (c == 1)
    length = Bezier::GetLength(p[0], p[1], p[3], Accuracy);
  else
    length = Bezier::GetLength(p[0], p[1], p[2], p[3], Accuracy);
  // The first measure raises the stamp as the length leaves 0; a repeat with the same result does
  // not, so copies are not renewed for nothing.
  if (length != CachedLength) TouchShape();
  CachedLength = length;
  return CachedLength;
}

// The start point stands in for control points the lane lacks: it cannot widen the box, while
// their zero slots could stretch it to the world origin. The y of min and max carries z.
void LaneBezierHandler::FlatBounds(engine::Vec2& min, engine::Vec2& max) const {
  const auto& p = CachedPoints;
  const int c = ControlPointCount();
  // The points GetPosition shapes the curve with: a curve stays inside their hull.
  const Vec3* used[] = {&p[0], &p[3], c >= 1 ? &p[1] : &p[0], c >= 2 ? &p[2] : &p[0]};
  min = max = engine::Vec2(p[0].x, p[0].z);
  for (const Vec3* point : used) {
    min = glm::min(min, engine::Vec2(point->x, point->z));
    max = glm::max(max, engine::Vec2(point->x, point->z));
  }
}

Vec3 LaneBezierHandler::GetVelocity(float t) const {
  const auto& p = CachedPoints;
  const int c = ControlPointCount();
  if (c == 0) return p[3] - p[0];
  if (c == 1) return Bezier::GetFirstDerivative(p[0], p[1], p[3], t);
  return Bezier::GetFirstDerivative(p[0], p[1], p[2], p[3], t);
}

// The clamp keeps the index within 0 .. 5, the six baked entries.
Quat LaneBezierHandler::GetDirection(float t) const {
  // Halves round to the even band: 0.1 -> 0, 0.3 -> 2, 0.5 -> 2, 0.7 -> 4, 0.9 -> 4.
  const int index = engine::RoundToInt(std::clamp(t, 0.0f, 1.0f) * 5);
  return CachedDir[std::size_t(index)];
}

void LaneBezierHandler::BakeCachedDirections() {
  for (int k = 0; k < 6; ++k) {
    const Vec3 velocity = GetVelocity(float(k) * 0.2f);
    // LookRotation answers the identity for a zero direction.
    CachedDir[std::size_t(k)] = engine::LookRotation(engine::SafeNormalize(velocity));
  }
}

void LaneBezierHandler::AddBezierPoint() {
  // Control point 0 lands at t = 0.333 and point 1 at 0.666. The count rises at once but the
  // cached slot does not follow, so call UpdateCachedPoints before adding the next point or asking
  // for positions.
  const int index = ControlPointCount();
  // Placed on the curve as it is before the new point joins it.
  const Vec3 at = GetPosition(float(index + 1) * 0.333f, true);
  GameObject& point = GetScene().CreateObject("Bezier " + std::to_string(index));
  point.GetTransform().SetPosition(at);
  point.SetParent(&Object());
  BezierPoints.push_back(engine::ObjectRef(&point));
}

void LaneBezierHandler::RemoveBezierPoint(int PointID) {
  if (PointID < 0 || PointID >= ControlPointCount()) {
    engine::log::Error("lane '" + Object().Name() + "': no control point " +
                       std::to_string(PointID) + " to remove, it has " +
                       std::to_string(ControlPointCount()));
    return;
  }
  if (GameObject* point = BezierPoints[std::size_t(PointID)].Get())
    GetScene().DestroyImmediate(*point);
  // Later points move down one index: with three points, removing either of the first two lets the
  // third shape the curve.
  BezierPoints.erase(BezierPoints.begin() + PointID);
}

void LaneBezierHandler::SwapStartAndEndPositions() {
  if (!EndPoint) return;
  // Children move with their parent, so they are let go while the start point moves.
  EndPoint->SetParent(nullptr);
  for (const auto& point : BezierPoints)
    if (point) point->SetParent(nullptr);
  const Vec3 start = GetTransform().Position();
  GetTransform().SetPosition(EndPoint->GetTransform().Position());
  EndPoint->GetTransform().SetPosition(start);
  EndPoint->SetParent(&Object());
  for (const auto& point : BezierPoints)
    if (point) point->SetParent(&Object());
}

void LaneBezierHandler::SnapPointsToRoadSurface() {
  // The start object is snapped first because its children move with it; snapped before it, they
  // would be carried off the road again. Control points past the second do not shape the curve and
  // are left out.
  std::vector<GameObject*> points{&Object()};
  if (EndPoint) points.push_back(EndPoint.Get());
  const int c = ControlPointCount();
  if (c > 1 && BezierPoints[1]) points.push_back(BezierPoints[1].Get());
  if (c > 0 && BezierPoints[0]) points.push_back(BezierPoints[0].Get());

  engine::PhysicsWorld* physics = GetServices().physics;
  if (physics) physics->SyncTransforms();
  const engine::LayerMask road = engine::LayerMask::GetMask({"Road"});
  for (GameObject* point : points) {
    engine::Transform& transform = point->GetTransform();
    engine::RaycastHit hit;
    // Cast from 10 above, the ray finds a road up to 10 over the point and, with a reach of 1000,
    // down to 990 below it.
    if (physics && physics->Raycast(transform.Position() + Vec3(0, 10, 0), engine::Vec3Down(),
                                    1000, &hit, road)) {
      transform.SetPosition(hit.point);
      engine::log::Info(point->Name() + " snapped to road surface!");
    } else {
      engine::log::Info("Could not find any valid surfaces below " + point->Name() +
                        " to snap to!");
    }
  }
}

}  // namespace traffic
