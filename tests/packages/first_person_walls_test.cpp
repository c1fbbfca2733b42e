// The walking character against walls: at any angle it stays its radius away from the wall,
// beyond the reach of its camera's near plane, and walking at a slant it slides along the wall
// instead of stopping or creeping into it.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "packages/first_person_controller.h"

namespace packages {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kWallFace = 3;  // the wall's face is the plane z = 3
// The game camera's near plane (0.2 m, 60 degrees, 16:9) reaches this far at its corners.
constexpr float kNearPlaneReach = 0.31f;

class FirstPersonWallsTest : public ::testing::Test {
 protected:
  FirstPersonWallsTest() : scene(engine::Services{.input = &input, .physics = &world}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, world);
    engine::GameObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>().SetSize({200, 1, 200});
    engine::GameObject& wall = scene.CreateObject("Wall");
    wall.GetTransform().SetPosition({0, 5, kWallFace + 5});
    wall.AddComponent<engine::BoxCollider>().SetSize({200, 10, 10});
  }
  ~FirstPersonWallsTest() override { engine::log::SetStderrEnabled(true); }

  engine::GameObject& Walker(float headingDegrees) {
    engine::GameObject& root = scene.CreateObject("Walker");
    root.GetTransform().SetPosition({0, 0, kWallFace - 1});
    root.GetTransform().SetEulerAngles({0, headingDegrees, 0});
    auto& walker = root.AddComponent<FirstPersonController>();
    walker.bobAmplitude = 0;
    scene.CreateObject("FirstPersonCamera", &root).GetTransform().SetLocalPosition({0, 1.7f, 0});
    return root;
  }

  engine::Input input;
  engine::PhysicsWorld world;
  engine::Scene scene;
};

struct WallCase {
  const char* what;
  float heading;  // degrees from straight at the wall (+z), clockwise seen from above
  float slide;    // at least this many metres along the wall in 3 s of walking
};
std::ostream& operator<<(std::ostream& out, const WallCase& c) { return out << c.what; }

class FirstPersonWallsCaseTest : public FirstPersonWallsTest,
                                 public ::testing::WithParamInterface<WallCase> {};

TEST_P(FirstPersonWallsCaseTest, KeepsItsRadiusFromTheWallAndSlidesAlongIt) {
  const WallCase& c = GetParam();
  engine::GameObject& walker = Walker(c.heading);
  const float radius = walker.GetComponent<FirstPersonController>()->radius;
  ASSERT_GT(radius, kNearPlaneReach) << "the camera at the centre keeps its near plane clear";
  input.SetAxis("Vertical", 1);
  float nearest = kWallFace;
  for (int frame = 0; frame < int(3 / kFrame); ++frame) {
    scene.RunFrame(kFrame);
    nearest = std::min(nearest, kWallFace - walker.GetTransform().Position().z);
  }
  EXPECT_GT(nearest, radius - 0.03f) << "never nearer the wall than its radius";
  EXPECT_LT(nearest, radius + 0.1f) << "it did reach the wall";
  EXPECT_GT(std::fabs(walker.GetTransform().Position().x), c.slide) << "slid along the wall";
}

INSTANTIATE_TEST_SUITE_P(Angles, FirstPersonWallsCaseTest,
                         ::testing::Values(WallCase{"head on", 0, -1},
                                           WallCase{"at a slant", 45, 5},
                                           WallCase{"grazing", 80, 12},
                                           WallCase{"grazing the other way", -80, 12}));

TEST_F(FirstPersonWallsTest, IntoACornerItStopsClearOfBothWalls) {
  engine::GameObject& side = scene.CreateObject("Side Wall");
  side.GetTransform().SetPosition({2 + 5, 5, 0});
  side.AddComponent<engine::BoxCollider>().SetSize({10, 10, 200});
  engine::GameObject& walker = Walker(40);
  const float radius = walker.GetComponent<FirstPersonController>()->radius;
  input.SetAxis("Vertical", 1);
  for (int frame = 0; frame < int(3 / kFrame); ++frame) scene.RunFrame(kFrame);
  const engine::Vec3 at = walker.GetTransform().Position();
  EXPECT_GT(kWallFace - at.z, radius - 0.03f);
  EXPECT_GT(2 - at.x, radius - 0.03f);
  const engine::Vec3 corner(2 - radius, 0, kWallFace - radius);
  EXPECT_LT(glm::distance(engine::Vec3(at.x, 0, at.z), corner), 0.1f) << "in the corner";
}

}  // namespace
}  // namespace packages
