// BezierCurve: a path of cubic segments relative to its own object. Segment k runs through
// Points[3k] .. Points[3k + 3], so neighbouring segments share an end point; a zero first
// control point marks a jump to the next segment rather than a curve. Nothing in the traffic
// passes uses it; it is a general path for authored routes.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace traffic {

class BezierCurve final : public engine::Component {
  ENGINE_COMPONENT(BezierCurve)

  std::vector<engine::Vec3> Points;  // relative to the object's position
  // Authoring aids and display settings; nothing at run time reads them.
  bool ScriptDisabled = false;
  bool IsPlayerPath = false;
  int DisplayMargin = 5;
  int DisplayCenter = 5;
  bool DrawLinkLines = false;
  float OpacityOfHidden = 0.25f;

  // Points[i]; an index the list does not hold is logged and answered with zero.
  engine::Vec3 GetPointPos(int i) const;
  bool IsTeleportPoint(int StartingPoint) const;
  // A segment without its four points is logged and answered with zero.
  engine::Vec3 GetPoint(float t, int StartingPoint, bool InWorldSpace) const;
  float GetLength(int StartingPoint, int Accuracy) const;
  engine::Vec3 GetVelocity(float t, int StartingPoint) const;
  // Looking along the velocity with world up as up; the identity where it is zero.
  engine::Quat GetDirection(float t, int StartingPoint) const;

 private:
  bool HasSegment(int k) const;
};

}  // namespace traffic
