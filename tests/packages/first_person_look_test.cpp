// The first-person character's look and its shot hook: the smoothing a setting asks for, the view
// picked up where it is after the character was hidden, and shots handed to the weapon on its
// object.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "packages/first_person_controller.h"
#include "packages/first_person_weapon.h"

namespace packages {
namespace {

// Steps one character through sixtieth-of-a-second frames and reads its view back as angles. The
// fixture builds a root with a camera under it: sideways turns are measured on the root, up and
// down on the camera. Sensitivity lives in an object shared through the scene, so a test sets it
// before feeding mouse axes.
constexpr float kFrame = 1.0f / 60;

class CountingWeapon : public FirstPersonWeapon {
 public:
  int shots = 0;
  void ShotABulletAnim() override { ++shots; }
};

class FirstPersonLookTest : public ::testing::Test {
 protected:
  FirstPersonLookTest() : scene(engine::Services{.input = &input}) {
    root = &scene.CreateObject("Walker");
    camera = &scene.CreateObject("FirstPersonCamera", root);
    walker = &root->AddComponent<FirstPersonController>();
    scene.RunFrame(kFrame);
  }
  float Yaw() const {
    const engine::Vec3 f = root->GetTransform().Forward();
    // Zero faces +z and positive turns towards +x.
    return glm::degrees(std::atan2(f.x, f.z));
  }
  float Pitch() const {
    // Negated so that looking down is positive.
    return glm::degrees(std::asin(-camera->GetTransform().Forward().y));
  }
  void Look(float x, float y) {
    input.SetAxis("Mouse X", x);
    input.SetAxis("Mouse Y", y);
    scene.RunFrame(kFrame);
    // Axes keep their value between frames, so without this reset later frames would go on turning
    // the view.
    input.SetAxis("Mouse X", 0);
    input.SetAxis("Mouse Y", 0);
  }

  // Declared before the scene, which holds its address and so must be destroyed first.
  engine::Input input;
  engine::Scene scene;
  engine::GameObject* root = nullptr;
  engine::GameObject* camera = nullptr;
  FirstPersonController* walker = nullptr;
};

TEST_F(FirstPersonLookTest, WithASmoothingTimeTheViewCatchesUpWithTheInput) {
  scene.Shared<LookSensitivity>().horizontal = 2;
  Look(1, 0);
  EXPECT_NEAR(Yaw(), 2, 1e-3f) << "no smoothing: at once";

  scene.RunFrame(kFrame);
  walker->lookSmoothTime = 0.1f;
  const float before = Yaw();
  Look(1, 0);
  const float first = Yaw() - before;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 0.5f) << "a sixtieth of a second is a sixth of the smoothing time";
  // Two seconds, twenty smoothing times, with no new input.
  for (int i = 0; i < 120; ++i) scene.RunFrame(kFrame);
  EXPECT_NEAR(Yaw() - before, 2, 0.01f) << "the whole turn arrives, later";
}

TEST_F(FirstPersonLookTest, ShownAgainTheLookGoesOnFromWhereTheViewIs) {
  scene.Shared<LookSensitivity>().vertical = 2;
  Look(0, -5);  // mouse down looks down 10 degrees
  EXPECT_NEAR(Pitch(), 10, 1e-3f);
  root->SetActive(false);
  // Moves the view while hidden: 30 plus one unit at sensitivity 2 gives 32, while the old 10
  // would give 12.
  camera->GetTransform().SetLocalRotation(engine::AngleAxis(30, engine::Vec3Right()));
  root->SetActive(true);
  Look(0, -1);
  EXPECT_NEAR(Pitch(), 32, 1e-3f) << "not back to 12";
}

TEST_F(FirstPersonLookTest, ShotsGoToTheWeaponOnTheCharacter) {
  walker->ShotABulletAnim();  // none yet: only counted
  // Added after the first shot, so it counts only the second.
  auto& weapon = root->AddComponent<CountingWeapon>();
  walker->ShotABulletAnim();
  EXPECT_EQ(walker->shotsFired, 2);
  EXPECT_EQ(weapon.shots, 1);
}

}  // namespace
}  // namespace packages
