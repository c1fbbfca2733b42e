// A multi-segment path: segments share end points, a zero first control point marks a jump,
// and a segment without its four points is an error answered with zero.
#include "traffic/bezier_curve.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace traffic {
namespace {

using engine::Vec3;

class Path : public ::testing::Test {
 protected:
  Path() {
    engine::log::SetStderrEnabled(false);
    engine::GameObject& object = scene.CreateObject("Path");
    object.GetTransform().SetPosition(Vec3(100, 0, 0));
    path = &object.AddComponent<BezierCurve>();
    // Two segments: a hump, then a jump (zero first control point) to a straight run.
    path->Points = {Vec3(0), Vec3(0, 3, 0), Vec3(3, 3, 0), Vec3(3, 0, 0),
                    Vec3(0), Vec3(5, 0, 0), Vec3(6, 0, 0)};
  }
  ~Path() override { engine::log::SetStderrEnabled(true); }

  engine::Scene scene;
  BezierCurve* path = nullptr;
};

TEST_F(Path, SegmentsAreCubicsRelativeToTheObjectUnlessAskedForWorldSpace) {
  EXPECT_EQ(path->GetPoint(0.5f, 0, false), Vec3(1.5f, 2.25f, 0));
  EXPECT_EQ(path->GetPoint(0.5f, 0, true), Vec3(101.5f, 2.25f, 0));
  EXPECT_EQ(path->GetPoint(0, 1, false), Vec3(3, 0, 0));  // shares the first one's end
  EXPECT_EQ(path->GetPoint(0.5f, 1, false), Vec3(3, 0, 0));
  EXPECT_EQ(path->GetVelocity(0.5f, 0), Vec3(4.5f, 0, 0));
  path->Points[4] = Vec3(4, 0, 0);
  path->Points[5] = Vec3(5, 0, 0);
  EXPECT_NEAR(path->GetLength(1, 10), 3, 1e-4f);
  EXPECT_EQ(path->GetPointPos(2), Vec3(3, 3, 0));
}

TEST_F(Path, DirectionLooksAlongTheVelocityOrIsTheIdentity) {
  const engine::Quat heading = path->GetDirection(0.5f, 0);
  const Vec3 forward = heading * engine::Vec3Forward();
  EXPECT_NEAR(forward.x, 1, 1e-5f);
  EXPECT_NEAR(forward.y, 0, 1e-5f);
  path->Points = {Vec3(1), Vec3(1), Vec3(1), Vec3(1)};
  EXPECT_EQ(path->GetDirection(0.5f, 0), engine::QuatIdentity());
}

TEST_F(Path, AZeroFirstControlPointAfterTheFirstSegmentIsAJump) {
  EXPECT_FALSE(path->IsTeleportPoint(0));  // the first segment never jumps
  EXPECT_TRUE(path->IsTeleportPoint(1));
  path->Points[4] = Vec3(4, 0, 0);
  EXPECT_FALSE(path->IsTeleportPoint(1));
  EXPECT_FALSE(path->IsTeleportPoint(2));  // past the list: not a jump, and not read
}

TEST_F(Path, AMissingSegmentIsLoggedAndAnsweredWithZero) {
  engine::CaptureLog log;
  for (int segment : {2, -1}) {
    EXPECT_EQ(path->GetPoint(0.5f, segment, true), Vec3(0));
    EXPECT_EQ(path->GetLength(segment, 10), 0);
    EXPECT_EQ(path->GetVelocity(0.5f, segment), Vec3(0));
    EXPECT_EQ(path->GetDirection(0.5f, segment), engine::QuatIdentity());
  }
  EXPECT_EQ(log.Count("Invalid wanted point, there isn't enough points available!"), 8);
  for (int point : {7, -1}) EXPECT_EQ(path->GetPointPos(point), Vec3(0)) << point;
  EXPECT_TRUE(log.Contains("path 'Path': no point 7 of 7"));
  EXPECT_TRUE(log.Contains("path 'Path': no point -1 of 7"));
}

}  // namespace
}  // namespace traffic
