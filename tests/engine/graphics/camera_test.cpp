/*
 * Checks how a camera maps world points to the viewport and the screen and back, how it forms
 * rays, how far it shows each layer, and which camera a scene takes as its main one. The tests
 * make cameras in the fixture's scene and question them directly, without running a frame.
 * Viewport x and y go from 0 to 1 starting at the bottom left, and z is the depth along the view
 * direction. Since the projection depends on the aspect, tests that compare exact edges or screen
 * positions set it first.
 */
#include <cmath>
#include <limits>

#include "engine/core/transform.h"
#include "tests/engine/core/math_expect.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace engine::testing {
namespace {

using test::VecNear;

class CameraTest : public GraphicsScene {};

// Angles are in degrees and the aspect is width over height.
struct Pose {
  Vec3 position;
  Vec3 euler;
  float aspect;
};

TEST_F(CameraTest, WorldToViewportAndBackIsTheSamePoint) {
  const Pose poses[] = {{{0, 0, 0}, {0, 0, 0}, 16.0f / 9},
                        {{5, 2, -3}, {10, 30, 0}, 4.0f / 3},
                        {{-20, 40, 7}, {60, 200, 0}, 1.0f},
                        {{1, 1, 1}, {-15, 95, 20}, 21.0f / 9}};
  // These are in the camera's own space with z pointing forward, so all of them lie in front of it
  // and their z is the depth to expect.
  const Vec3 localPoints[] = {{0, 0, 10}, {3, -2, 25}, {-8, 5, 12}, {0.1f, 0.1f, 0.5f}};
  for (const Pose& pose : poses) {
    Camera& camera = MakeCamera(pose.position, pose.euler);
    camera.SetAspect(pose.aspect);
    for (const Vec3& local : localPoints) {
      const Vec3 world = camera.GetTransform().TransformPoint(local);
      const Vec3 viewport = camera.WorldToViewportPoint(world);
      // Viewport z keeps the distance in world units, not a depth squeezed into 0 to 1; the way
      // back needs it to find the point again.
      EXPECT_NEAR(viewport.z, local.z, 1e-3f);
      EXPECT_TRUE(VecNear(camera.ViewportToWorldPoint(viewport), world, 1e-3f))
          << "camera at " << test::Show(pose.position);
    }
  }
}

TEST_F(CameraTest, TheViewEdgesAreTheViewportEdges) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  camera.fieldOfView = 60;
  camera.SetAspect(2.0f);
  // The field of view is the full vertical angle, so half of 60 degrees goes into the tangent: 10
  // * 0.577 = 5.77. With an aspect of 2 the half width is twice that, 11.55.
  const float half = 10 * std::tan(glm::radians(30.0f));  // half height of the view 10 m out
  struct Case {
    Vec3 world;
    Vec2 viewport;
  } cases[] = {
      {{0, 0, 10}, {0.5f, 0.5f}},           {{2 * half, 0, 10}, {1, 0.5f}},
      {{-2 * half, 0, 10}, {0, 0.5f}},      {{0, half, 10}, {0.5f, 1}},
      {{0, -half, 10}, {0.5f, 0}},          {{2 * half, half, 10}, {1, 1}},
  };
  for (const Case& c : cases) {
    const Vec3 v = camera.WorldToViewportPoint(c.world);
    EXPECT_NEAR(v.x, c.viewport.x, 1e-4f) << test::Show(c.world);
    EXPECT_NEAR(v.y, c.viewport.y, 1e-4f) << test::Show(c.world);
  }
}

TEST_F(CameraTest, ThingsToTheCamerasRightShowOnTheRight) {
  // Turned a quarter clockwise from above, the camera looks along +X and its right is -Z.
  Camera& camera = MakeCamera(Vec3(0.0f), Vec3(0, 90, 0));
  EXPECT_NEAR(camera.WorldToViewportPoint(Vec3(10, 0, 0)).x, 0.5f, 1e-4f);
  EXPECT_GT(camera.WorldToViewportPoint(Vec3(10, 0, -1)).x, 0.5f);
  EXPECT_GT(camera.WorldToViewportPoint(Vec3(10, 1, 0)).y, 0.5f);
  // The point lies 10 units against the view direction, so its depth is negative; x and y alone
  // would not reveal this.
  EXPECT_LT(camera.WorldToViewportPoint(Vec3(-10, 0, 0)).z, 0) << "behind the camera";
}

TEST_F(CameraTest, ViewportPointsAtTheNearClipDistanceLieOnTheNearPlane) {
  Camera& camera = MakeCamera(Vec3(3, 4, 5), Vec3(20, 45, 0));
  camera.nearClipPlane = 0.5f;
  const Vec3 eye = camera.GetTransform().Position();
  const Vec3 forward = camera.GetTransform().Forward();
  EXPECT_TRUE(VecNear(camera.ViewportToWorldPoint(Vec3(0.5f, 0.5f, 0.5f)), eye + forward * 0.5f));
  for (Vec2 corner : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1), Vec2(0.3f, 0.8f)}) {
    const Vec3 p = camera.ViewportToWorldPoint(Vec3(corner, camera.nearClipPlane));
    // The dot product measures depth along the view, not distance from the eye: a corner is
    // farther than 0.5 from the eye yet still on the plane.
    EXPECT_NEAR(glm::dot(p - eye, forward), 0.5f, 1e-4f);
    const Ray ray = camera.ViewportPointToRay(corner);
    // The ray begins on the near plane and not at the eye.
    EXPECT_TRUE(VecNear(ray.origin, p));
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Any point along the ray must project back to the viewport position it was made from, here
    // tried 50 units out.
    const Vec3 far = camera.WorldToViewportPoint(ray.GetPoint(50));
    EXPECT_NEAR(far.x, corner.x, 1e-4f);
    EXPECT_NEAR(far.y, corner.y, 1e-4f);
  }
}

TEST_F(CameraTest, ScreenPointsAreViewportPointsTimesTheSizeFromTheBottomLeft) {
  Camera& camera = MakeCamera(Vec3(0, 2, 0), Vec3(5, 10, 0));
  const Vec2 sizes[] = {{1280, 720}, {1920, 1080}, {800, 800}};
  const Vec3 world(1, 3, 20);
  for (Vec2 size : sizes) {
    // The aspect comes from the same size that is passed to the screen calls, so both describe one
    // picture. For example, viewport x 0.25 at a width of 1280 is screen x 320.
    camera.SetAspect(size.x / size.y);
    const Vec3 viewport = camera.WorldToViewportPoint(world);
    const Vec3 screen = camera.WorldToScreenPoint(world, size);
    EXPECT_NEAR(screen.x, viewport.x * size.x, 1e-2f);
    EXPECT_NEAR(screen.y, viewport.y * size.y, 1e-2f);
    EXPECT_TRUE(VecNear(camera.ScreenToWorldPoint(screen, size), world, 1e-3f));
    const Ray ray = camera.ScreenPointToRay(Vec2(screen), size);
    // Both directions have unit length, so the length of their cross product is the sine of the
    // angle between them, near 0 when the ray passes through the point.
    EXPECT_LT(glm::length(glm::cross(ray.direction, SafeNormalize(world - ray.origin))), 1e-3f);
  }
}

TEST_F(CameraTest, LayerCullDistancesFallBackToTheFarPlane) {
  Camera& camera = MakeCamera(Vec3(0.0f));
  camera.farClipPlane = 500;
  struct Case {
    int layer;
    float set;
    float expected;
  } cases[] = {
      {0, 0, 500},      // unset: the far plane
      {3, 50, 50},      // nearer than the far plane
      {4, 800, 500},    // beyond the far plane: the far plane still cuts
      {5, -10, 500},    // nonsense is ignored
      {6, std::numeric_limits<float>::quiet_NaN(), 500},
      {31, 120, 120},
  };
  for (const Case& c : cases) {
    camera.layerCullDistances[std::size_t(c.layer)] = c.set;
    EXPECT_FLOAT_EQ(camera.CullDistance(c.layer), c.expected) << "layer " << c.layer;
  }
  // The numbers just outside the layers 0 to 31 have no distance of their own and get the far
  // plane.
  EXPECT_FLOAT_EQ(camera.CullDistance(-1), 500);
  EXPECT_FLOAT_EQ(camera.CullDistance(32), 500);
}

TEST_F(CameraTest, TheMainCameraIsTheTaggedOneOrElseTheFirst) {
  EXPECT_EQ(Camera::Main(scene), nullptr);
  Camera& first = MakeCamera(Vec3(0.0f), Vec3(0.0f), "First");
  Camera& tagged = MakeCamera(Vec3(0.0f), Vec3(0.0f), "Tagged");
  // Neither camera has the tag yet, so the one created first wins.
  EXPECT_EQ(Camera::Main(scene), &first);
  tagged.Object().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(scene), &tagged);
  // Switching off the component is enough to rule out a tagged camera; below, deactivating the
  // whole object does the same for the other one.
  tagged.SetEnabled(false);
  EXPECT_EQ(Camera::Main(scene), &first);
  first.Object().SetActive(false);
  EXPECT_EQ(Camera::Main(scene), nullptr);
}

}  // namespace
}  // namespace engine::testing
