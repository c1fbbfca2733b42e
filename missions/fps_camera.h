// FPSCamera: an aim camera that turns itself with the look axes ("Mouse X", "Mouse Y"),
// smoothed and held within yaw and pitch bounds; at the ends of its yaw range it turns the root
// object instead. Put it on a camera whose parents do not turn with the same axes themselves
// (the first-person character's controller does, so its camera does not carry one: the view
// would turn twice).
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace missions {

class FPSCamera : public engine::Component {
  ENGINE_COMPONENT(FPSCamera)

  // ------------------------------------------------------------------ fields, in order
  engine::Vec2 mouseDirection{0, 0};  // look input of this frame
  engine::Vec2 SensitivityMult{0.1f, 0.1f};
  engine::Vec2 Sensitivity{15, 15};  // degrees per input unit before the multiplier
  float MinimumX = -360;             // yaw bounds, degrees
  float MaximumX = 360;
  float MinimumY = -60;  // pitch bounds, degrees
  float MaximumY = 60;
  float DelayMouse = 3;  // smoothing divisor: the view covers 1/DelayMouse of the way a frame
  float rotationX = 0, rotationY = 0;          // smoothed yaw and pitch
  float rotationXtemp = 0, rotationYtemp = 0;  // target yaw and pitch
  engine::Quat originalRotation = engine::QuatIdentity();

  // Folds an angle once towards [-360, 360], then clamps it to [min, max].
  static float ClampAngle(float angle, float min, float max);
  // ClampAngle for calls by name, which reach members only.
  float ClampAngleQuery(float angle, float min, float max) const { return ClampAngle(angle, min, max); }

  // ------------------------------------------------------------------ lifecycle
  // The camera's object and its parents exist in their authored pose.
  void Start() override;
  void Update() override;

  // ------------------------------------------------------------------ operations
  void FncResetRotation();
};

}  // namespace missions
