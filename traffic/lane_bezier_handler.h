// LaneBezierHandler: the curve of one traffic lane, on the lane's start point. The end point and
// the control points are children of the start point; their positions are cached so that the
// traffic passes, which ask for positions, headings and lengths many times per frame, never read
// a transform.
//
// Control points: none, a straight lane; one, a quadratic curve through it to the end point;
// two or more, a cubic curve shaped by the first two. The parameter t runs 0 (start) to 1 (end)
// and is not proportional to arc length.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace traffic {

class LaneBezierHandler final : public engine::Component {
  ENGINE_COMPONENT(LaneBezierHandler)

  engine::ObjectRef EndPoint;
  // Only a start point's component defines a lane and keeps cached points.
  bool IsStartPoint = false;
  std::vector<engine::ObjectRef> BezierPoints;
  // Authoring data, turned into the lane records when the network is baked: the start points
  // of the lanes that continue this one, and the intersection flags.
  std::vector<engine::ObjectRef> JointLanes;
  bool IsIntersection = false;
  bool WaitForClearIntersection = false;
  bool DontWaitForThisLane = false;
  // Metres; 0 or less means not measured yet, and the first GetLength measures it. Set it
  // through GetLength: the lane passes keep copies, which a measure with a new result renews.
  float CachedLength = 0;
  // [0] start, [1] first control point, [2] second control point, [3] end.
  std::array<engine::Vec3, 4> CachedPoints{engine::Vec3Zero(), engine::Vec3Zero(),
                                           engine::Vec3Zero(), engine::Vec3Zero()};

  ~LaneBezierHandler() override;

  // The end point and the control points exist (they are children of this object).
  void Awake() override;

  // Grows whenever a lane curve goes away or a measure changes its length, so that a copy of
  // curves and lengths (the lane manager's) knows when to look again.
  static std::uint64_t ShapeStamp();

  // Cached point i; an index outside 0 .. 3 is logged and answered with zero.
  engine::Vec3 GetPoint(int i) const;
  // Moves point i (0 start, 1 and 2 control points, 3 end; others nothing), then re-caches.
  void SetPoint(int i, engine::Vec3 NewPos);
  void UpdateCachedPoints();

  // t exactly 0 or 1 gives the start or end point. The curve clamps t; the straight form
  // (no control points, or UseBezierCurve false: the cheap one far traffic uses) extrapolates.
  engine::Vec3 GetPosition(float t, bool UseBezierCurve) const;
  float GetLength(int Accuracy, bool ForceRegen);
  // The flat (x, z) box round the points that shape the curve; the curve never leaves it.
  void FlatBounds(engine::Vec2& min, engine::Vec2& max) const;
  engine::Vec3 GetVelocity(float t) const;
  // The baked heading nearest t: six bands, at t = 0, 0.2 .. 1.0 (halves go to the even band).
  engine::Quat GetDirection(float t) const;

  // Bakes the six headings from the curve as it stands (looking along its velocity, world up as
  // up; the identity where the velocity is zero). Authoring: nothing at run time calls it.
  void BakeCachedDirections();

  // Authoring operations. None of them re-caches the points; SetPoint does.
  void AddBezierPoint();
  void RemoveBezierPoint(int PointID);
  void SwapStartAndEndPositions();
  void SnapPointsToRoadSurface();

 private:
  int ControlPointCount() const { return int(BezierPoints.size()); }

  std::array<engine::Quat, 6> CachedDir{engine::Quat(0, 0, 0, 0), engine::Quat(0, 0, 0, 0),
                                        engine::Quat(0, 0, 0, 0), engine::Quat(0, 0, 0, 0),
                                        engine::Quat(0, 0, 0, 0), engine::Quat(0, 0, 0, 0)};
};

}  // namespace traffic
