// WheelVisual: the drawn wheel of a vehicle, following one WheelCollider. Every frame it takes
// the collider's pose on its suspension and its steer, and rolls by the wheel's spin (the
// distance rolled over the radius, more when a driven wheel spins, none when a braked one
// slides).
//
// The pose is taken relative to the vehicle (the collider's parent) and set as the local pose
// of this object, so this object's parent must share the vehicle's frame at rest: the vehicle
// itself, or its model, which may lean about the vehicle's origin and carry the wheel along.
//
// The physics moves the suspension and the steer in fixed steps while frames come at their own
// pace. The collider's drawn pose (WheelCollider::GetWorldPose) already moves between steps as
// its body does: on a body that interpolates, blended between the last two steps together with
// the body, so the wheel glides with the vehicle instead of juddering. The spin advances with
// the frame time itself.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

namespace engine {
class WheelCollider;
}

namespace packages {

class WheelVisual : public engine::Component {
  ENGINE_COMPONENT(WheelVisual)

  engine::Ref<engine::WheelCollider> wheel;
  // Optional: turns about its own up axis with the wheel's steer (a motorbike's fork and bars).
  engine::ObjectRef steeredPart;

  // Degrees the drawn wheel has rolled, [0, 360); positive rolls the wheel's top forward.
  float SpinDegrees() const { return spinDegrees_; }

  // Every component of the vehicle is awake: the wheel starts where its collider is.
  void Start() override;
  // After Update, once per frame: the physics steps of the frame are done and the vehicle shows
  // its drawn pose.
  void LateUpdate() override;

 private:
  // Takes the collider's drawn pose relative to the vehicle (none without a collider).
  void Follow();

  float spinDegrees_ = 0;
};

}  // namespace packages
