// The chase camera and walls: with a wall between the vehicle and where the camera wants to be,
// the camera stays in front of the wall; what does not block the view (triggers, water, moving
// bodies, the walking character) is looked through; with the way clear it eases back out.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "packages/vehicle_camera.h"

namespace packages {
namespace {

constexpr float kFrame = 1.0f / 60;

// The vehicle stands at the origin facing +z; the chase views sit behind it, at z = -6.5 (near)
// and z = -11 (far). Walls are 0.5 m thick slabs across the street, with their face towards
// the vehicle at z = face.
class VehicleCameraTest : public ::testing::Test {
 protected:
  VehicleCameraTest() : scene(engine::Services{.physics = &world}) {
    engine::log::SetStderrEnabled(false);
    engine::AttachPhysics(scene, world);
    engine::GameObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>().SetSize({200, 1, 200});

    vehicle = &scene.CreateObject("Vehicle");
    vehicle->AddComponent<engine::BoxCollider>().SetSize({2, 1.5f, 4.5f});
    vehicle->GetComponent<engine::BoxCollider>()->SetCenter({0, 0.75f, 0});
    auto& body = vehicle->AddComponent<engine::Rigidbody>();
    body.SetKinematic(true);

    engine::GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.GetTransform().SetPosition({0, 10, -30});
    camera = &cameraObject.AddComponent<VehicleCamera>();
    camera->SetTarget(vehicle);
  }
  ~VehicleCameraTest() override { engine::log::SetStderrEnabled(true); }

  engine::GameObject& Wall(float face, const std::string& name = "Wall") {
    engine::GameObject& wall = scene.CreateObject(name);
    wall.GetTransform().SetPosition({0, 3, face - 0.25f});
    wall.AddComponent<engine::BoxCollider>().SetSize({30, 6, 0.5f});
    return wall;
  }

  void Seconds(float seconds) {
    for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) scene.RunFrame(kFrame);
  }
  engine::Vec3 At() const { return camera->GetTransform().Position(); }

  engine::PhysicsWorld world;
  engine::Scene scene;
  engine::GameObject* vehicle = nullptr;
  VehicleCamera* camera = nullptr;
};

enum class Blocker { None, Wall, Trigger, Water, MovingBody, Walker };

struct WallCase {
  const char* what;
  CameraMode mode;
  Blocker blocker;
  float face;      // z of the blocker's face towards the vehicle
  bool inFront;    // the camera ends just in front of it; else at the wanted position
};
std::ostream& operator<<(std::ostream& out, const WallCase& c) { return out << c.what; }


const WallCase kWalls[] = {
    {"near view, open street", CameraMode::ChaseNear, Blocker::None, 0, false},
    {"far view, open street", CameraMode::ChaseFar, Blocker::None, 0, false},
    {"near view, wall behind the car", CameraMode::ChaseNear, Blocker::Wall, -4, true},
    {"far view, wall between", CameraMode::ChaseFar, Blocker::Wall, -8, true},
    {"near view, wall beyond the camera", CameraMode::ChaseNear, Blocker::Wall, -8, false},
    {"hood view, wall behind the car", CameraMode::Hood, Blocker::Wall, -4, false},
    {"a trigger zone", CameraMode::ChaseNear, Blocker::Trigger, -4, false},
    {"the sea", CameraMode::ChaseNear, Blocker::Water, -4, false},
    {"a moving body", CameraMode::ChaseNear, Blocker::MovingBody, -4, false},
    {"the walking character", CameraMode::ChaseNear, Blocker::Walker, -4, false},
};

class CameraWallTest : public VehicleCameraTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(CameraWallTest, TheCameraStaysInFrontOfSolidStaticWallsOnly) {
  const WallCase& c = GetParam();
  camera->cameraSwitchCount = static_cast<int>(c.mode);
  if (c.blocker != Blocker::None) {
    engine::GameObject& wall = Wall(c.face);
    switch (c.blocker) {
      case Blocker::Trigger:
        wall.GetComponent<engine::Collider>()->SetTrigger(true);
        break;
      case Blocker::Water:
        wall.SetLayer(engine::LayerNames::NameToLayer("Water"));
        break;
      case Blocker::MovingBody:
        wall.AddComponent<engine::Rigidbody>().SetKinematic(true);
        break;
      case Blocker::Walker:
        wall.SetTag("PlayerCollider");
        break;
      default:
        break;
    }
  }
  Seconds(4);
  const engine::Vec3 wanted = camera->WantedPosition();
  if (!c.inFront) {
    EXPECT_NEAR(glm::length(At() - wanted), 0, 0.01f) << c.what;
    return;
  }
  // Between the pivot and the wall, its sphere touching the wall's face, on the line to where
  // it wanted to be.
  const engine::Vec3 pivot = camera->Pivot();
  EXPECT_GT(At().z, c.face) << c.what << ": through the wall";
  EXPECT_NEAR(At().z, c.face + camera->collisionRadius, 0.05f) << c.what;
  const engine::Vec3 line = glm::normalize(wanted - pivot);
  EXPECT_NEAR(glm::length(glm::cross(At() - pivot, line)), 0, 0.01f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Walls, CameraWallTest, ::testing::ValuesIn(kWalls));

TEST_F(VehicleCameraTest, AWallAppearingPullsTheCameraInAtOnceAndItEasesBackOut) {
  Seconds(4);
  const engine::Vec3 wanted = camera->WantedPosition();
  ASSERT_NEAR(glm::length(At() - wanted), 0, 0.01f);

  engine::GameObject& wall = Wall(-4);
  Seconds(kFrame);
  EXPECT_GT(At().z, -4) << "the first frame with the wall already keeps in front of it";

  wall.SetActive(false);  // the car drives past the corner
  float last = At().z;
  float largestStep = 0;
  for (int frame = 0; frame < 240; ++frame) {
    Seconds(kFrame);
    EXPECT_LE(At().z, last + 1e-4f) << "going back out only, frame " << frame;
    largestStep = std::max(largestStep, last - At().z);
    last = At().z;
  }
  EXPECT_NEAR(glm::length(At() - wanted), 0, 0.01f);
  EXPECT_LT(largestStep, 0.5f) << "it eased out; it did not jump";
}

TEST_F(VehicleCameraTest, ThePivotAndTheWantedPlaceTurnWithTheVehicle) {
  vehicle->GetTransform().SetRotation(engine::AngleAxis(90, engine::Vec3Up()));  // facing +x
  world.SyncTransforms();
  Wall(-4);  // behind where it faced before: now beside it, out of the way
  Seconds(4);
  EXPECT_NEAR(At().x, -6.5f, 0.01f);
  EXPECT_NEAR(At().z, 0, 0.01f);
}

}  // namespace
}  // namespace packages
