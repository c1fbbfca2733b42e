// ArrowTest: the arrow rides a circle inscribed in the view, on the side of the target.
#include "missions/arrow_test.h"

#include <cmath>

#include "engine/core/math.h"
#include "engine/graphics/camera.h"
#include "engine/scene/scene.h"

namespace missions {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kInFrontOfNearPlane = 0.01f;  // metres, so the near plane does not clip it

bool OnScreen(engine::Vec3 v) { return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1; }

}  // namespace

ENGINE_REGISTER(ArrowTest, c) {}

void ArrowTest::Update() {
  if (!goTarget) return;
  const engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return;
  engine::Vec3 v = camera->WorldToViewportPoint(goTarget->GetTransform().Position());
  float dx = v.x - 0.5f, dy = v.y - 0.5f;
  if (v.z < camera->nearClipPlane) {
    // Behind the camera the projection comes out mirrored through the centre: the target's
    // side is the opposite one, and it is never on screen. Straight behind points down.
    dx = -dx;
    dy = -dy;
    if (dx == 0 && dy == 0) dy = -1;
  } else if (OnScreen(v)) {
    return;  // in view: the arrow stays where it was
  }
  const float theta = std::atan2(dx, dy);
  GetTransform().SetLocalEulerAngles(engine::Vec3(0, 0, theta * -kDegreesPerRadian));
  GetTransform().SetPosition(camera->ViewportToWorldPoint(
      engine::Vec3(0.5f + 0.5f * std::sin(theta), 0.5f + 0.5f * std::cos(theta),
                   camera->nearClipPlane + kInFrontOfNearPlane)));
}

}  // namespace missions
