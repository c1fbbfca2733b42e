// The aim camera on a small scene of its own: the clamp, the smoothing, the pause and the reset.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "missions/fps_camera.h"

namespace missions {
namespace {

using engine::Vec3;

// Checks the angle folding as a plain static call, then drives the camera on a turned head under a
// body. Look holds the mouse axes for a number of 1/60 s frames, and the tests read the angles
// asked for (rotationXtemp, rotationYtemp), the eased ones (rotationX, rotationY) and the
// direction the head or body ends up facing. The fixture's constructor runs one frame, so a test
// starts with a camera that has already been updated in the scene.
TEST(FPSCameraClampAngle, FoldsOnceTowardsAFullTurnThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  // A fold adds or takes 360 once when the angle is beyond a full turn: -370 becomes -10, while
  // -800 becomes -440 and is then clamped to -360. Exactly 360 is not folded, or the last row
  // would give 0.
  for (const Case& c : std::vector<Case>{{-370, -60, 60, -10},
                                         {400, -360, 360, 40},
                                         {30, -60, 60, 30},
                                         {90, -60, 60, 60},
                                         {-90, -60, 60, -60},
                                         {-800, -360, 360, -360},  // folded once only
                                         {360, -360, 360, 360}}) {
    EXPECT_FLOAT_EQ(FPSCamera::ClampAngle(c.angle, c.min, c.max), c.expected)
        << c.angle << " in " << c.min << ".." << c.max;
  }
}

class FPSCameraTest : public ::testing::Test {
 protected:
  FPSCameraTest() : scene(engine::Services{nullptr, &input}) {
    body = &scene.CreateObject("Body");
    head = &scene.CreateObject("Head", body);
    // Set before the camera is added, so the orientation it starts from is 10 degrees of yaw; the
    // 13 and 10 degree checks below count from it.
    head->GetTransform().SetLocalRotation(engine::AngleAxis(10, Vec3(0, 1, 0)));
    camera = &head->AddComponent<FPSCamera>();
    scene.RunFrame(kFrame);
  }
  void Look(float x, float y, int frames) {
    input.SetAxis("Mouse X", x);
    input.SetAxis("Mouse Y", y);
    for (int i = 0; i < frames; ++i) scene.RunFrame(kFrame);
    input.SetAxis("Mouse X", 0);
    input.SetAxis("Mouse Y", 0);
  }

  static constexpr float kFrame = 1.0f / 60;
  // Declared before scene, whose constructor takes its address: members are built in this order
  // and destroyed in reverse.
  engine::Input input;
  engine::Scene scene;
  engine::GameObject* body = nullptr;
  engine::GameObject* head = nullptr;
  FPSCamera* camera = nullptr;
};

TEST_F(FPSCameraTest, TheViewEasesTowardsTheInputAndHoldsWhilePaused) {
  EXPECT_FLOAT_EQ(camera->SensitivityMult.x, 0.1f);
  EXPECT_FLOAT_EQ(camera->Sensitivity.y, 15);
  Look(2, 0, 1);  // 2 x 15 x 0.1 = 3 degrees asked for
  EXPECT_FLOAT_EQ(camera->rotationXtemp, 3);
  EXPECT_FLOAT_EQ(camera->rotationX, 1) << "a third of the way (DelayMouse 3)";
  scene.SetTimeScale(0);
  Look(0, 0, 5);
  EXPECT_FLOAT_EQ(camera->rotationX, 1);
  scene.SetTimeScale(1);
  // The remaining 2 degrees shrink by a third each frame, so after 60 frames the gap is far below
  // the tolerance.
  Look(0, 0, 60);
  EXPECT_NEAR(camera->rotationX, 3, 1e-3f);
  // Yaw about up after the authored turn: 10 + 3 degrees from the parent's forward.
  const Vec3 forward = head->GetTransform().Forward();
  EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 13, 1e-2f);
}

TEST_F(FPSCameraTest, PitchStopsAtItsBoundAndUpLooksUp) {
  Look(0, 10, 200);  // 1.5 degrees a frame upwards
  EXPECT_NEAR(camera->rotationY, 60, 0.5f);
  EXPECT_NEAR(camera->rotationYtemp, 60, 0.5f);
  // Forward's y is the sine of the pitch, about 0.87 at 60 degrees; a flipped sign would make it
  // negative.
  EXPECT_GT(head->GetTransform().Forward().y, 0.8f);
}

TEST_F(FPSCameraTest, AtTheEndsOfItsYawTheBodyTurnsAndAFullTurnStartsAgain) {
  camera->MinimumX = -20;
  camera->MaximumX = 20;
  Look(10, 0, 120);
  EXPECT_LE(camera->rotationX, 20.01f);
  const Vec3 bodyForward = body->GetTransform().Forward();
  // With x as the sine of the yaw, this needs more than 30 degrees, which the head's own 20 cannot
  // supply.
  EXPECT_GT(bodyForward.x, 0.5f) << "the body took the rest of the turn";
}

TEST_F(FPSCameraTest, ResetPutsTheViewBackAsAuthored) {
  Look(3, 2, 30);
  ASSERT_TRUE(camera->CallOp("FncResetRotation"));
  EXPECT_EQ(camera->rotationX, 0);
  EXPECT_EQ(camera->rotationYtemp, 0);
  const Vec3 forward = head->GetTransform().Forward();
  EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 10, 1e-3f);
  engine::Value clamped;
  ASSERT_TRUE(camera->CallOp("ClampAngle", std::vector<engine::Value>{-370.0, -60.0, 60.0},
                             &clamped));
  EXPECT_DOUBLE_EQ(std::get<double>(clamped), -10);
}

}  // namespace
}  // namespace missions
