// BikeGUI: the motorbike's gauges (speed, gear, tachometer needle, shift-power bar), on every
// motorbike template next to the motorbike controller it reads. The gauges themselves are HUD
// widgets the scene assembly hands in.
#pragma once

#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace game {

class BikeGUI : public engine::Component {
  ENGINE_COMPONENT(BikeGUI)

  static constexpr float kNeedleMin = -180;  // degrees
  static constexpr float kNeedleMax = 90;

  // ------------------------------------------------------------------ fields, in order
  engine::Ref<engine::ui::Image> tachometerNeedle;  // rotated
  engine::Ref<engine::ui::Image> barShiftGUI;       // scaled horizontally
  engine::Ref<engine::ui::Text> speedText;
  engine::Ref<engine::ui::Text> GearText;
  int gearst = 0;
  float thisAngle = -150;  // needle angle, degrees

  // The motorbike controller on the same object exists.
  void Update() override;

  // The needle angle for an engine speed: rpm / 20 - 175, held between the two stops.
  static float NeedleAngle(float rpm);
};

}  // namespace game
