// The guidance arrow: on the view's inscribed circle, on the side of an off-screen target.
#include "missions/arrow_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/scene/scene.h"

namespace missions {
namespace {

using engine::Vec3;

// Places a camera, an arrow and a target in a bare scene, moves the target around the camera and
// reads where one frame puts the arrow. Positions are compared in viewport coordinates, where the
// centre is 0.5, 0.5 and the edges are 0 and 1, so the expectations do not depend on the field of
// view. The camera is never turned, which keeps its axes equal to the world's.
class ArrowTestTest : public ::testing::Test {
 protected:
  ArrowTestTest() {
    engine::GameObject& eye = scene.CreateObject("Camera");
    eye.SetTag("MainCamera");
    camera = &eye.AddComponent<engine::Camera>();
    eye.GetTransform().SetPosition({10, 2, -5});  // looking along +z
    engine::GameObject& arrowObject = scene.CreateObject("Arrow");
    arrow = &arrowObject.AddComponent<ArrowTest>();
    target = &scene.CreateObject("Target");
    arrow->goTarget = target;
    scene.RunFrame(1.0f / 60);
  }

  // Puts the target at `offset` from the camera (in its frame) and runs a frame.
  void TargetAt(Vec3 offset) {
    // Adding the offset without rotating it is right only while the camera looks along +z.
    target->GetTransform().SetPosition(camera->GetTransform().Position() + offset);
    scene.RunFrame(1.0f / 60);
  }
  Vec3 ArrowViewport() {
    return camera->WorldToViewportPoint(arrow->GetTransform().Position());
  }
  float ArrowRoll() { return arrow->GetTransform().LocalEulerAngles().z; }  // [0, 360)

  engine::Scene scene;
  engine::Camera* camera = nullptr;
  ArrowTest* arrow = nullptr;
  engine::GameObject* target = nullptr;
};

TEST_F(ArrowTestTest, AnOffScreenTargetPutsTheArrowOnTheEdgeTowardsIt) {
  struct Case {
    std::string where;
    Vec3 offset;
    float viewportX, viewportY;
    float roll;  // degrees about the view axis, counter-clockwise
  };
  const float edge = 0.5f;
  for (const Case& c : std::vector<Case>{
           {"left", {-80, 0, 10}, 0, edge, 90},
           {"right", {80, 0, 10}, 1, edge, 270},
           {"above", {0, 80, 10}, edge, 1, 0},
           {"below", {0, -80, 10}, edge, 0, 180},
           {"behind on the right", {8, 0, -20}, 1, edge, 270},
           {"behind on the left", {-8, 0, -20}, 0, edge, 90},
           {"straight behind", {0, 0, -20}, edge, 0, 180}}) {
    SCOPED_TRACE(c.where);
    TargetAt(c.offset);
    const Vec3 v = ArrowViewport();
    EXPECT_NEAR(v.x, c.viewportX, 0.05f);
    EXPECT_NEAR(v.y, c.viewportY, 0.05f);
    // The arrow floats 0.01 beyond the near plane, so it is not clipped away.
    EXPECT_NEAR(v.z, camera->nearClipPlane + 0.01f, 1e-4f);
    // Brings the difference into -180 to 180 before comparing, because 359 and 0 are one degree
    // apart: 359 + 360 - 0 + 180 is 899, the remainder by 360 is 179, and less 180 that is -1.
    EXPECT_NEAR(std::fmod(ArrowRoll() + 360 - c.roll + 180, 360.0f) - 180, 0, 3);
  }
}

// Multiplying x by the aspect cancels the projection's division by it, so both viewport offsets
// are equal. Each is 0.5 * 0.7071, which puts the arrow at about 0.854, rolled 45 degrees
// clockwise from up.
TEST_F(ArrowTestTest, AnAngledTargetIsPointedAtAlongTheCircle) {
  // Up and to the right in the picture: 45 degrees on the viewport's square.
  TargetAt({500 * camera->Aspect(), 500, 10});
  const Vec3 v = ArrowViewport();
  const float corner = 0.5f + 0.5f * std::sqrt(0.5f);
  EXPECT_NEAR(v.x, corner, 1e-3f);
  EXPECT_NEAR(v.y, corner, 1e-3f);
  EXPECT_NEAR(ArrowRoll(), 315, 0.1f);
}

TEST_F(ArrowTestTest, ATargetInViewLeavesTheArrowWhereItWas) {
  TargetAt({-80, 0, 10});
  const Vec3 before = arrow->GetTransform().Position();
  const float roll = ArrowRoll();
  TargetAt({1, 0, 30});
  // Compared exactly, since the arrow must not be touched at all.
  EXPECT_EQ(arrow->GetTransform().Position(), before);
  EXPECT_EQ(ArrowRoll(), roll);
}

TEST_F(ArrowTestTest, NoTargetOrNoCameraMovesNothing) {
  const Vec3 start = arrow->GetTransform().Position();
  arrow->goTarget.Reset();
  TargetAt({-80, 0, 10});
  EXPECT_EQ(arrow->GetTransform().Position(), start);
  arrow->goTarget = target;
  // The target is back, so now the inactive camera alone must keep the arrow still.
  camera->Object().SetActive(false);
  TargetAt({-80, 0, 10});
  EXPECT_EQ(arrow->GetTransform().Position(), start);
}

}  // namespace
}  // namespace missions
