// Cues of the HUD that its colours alone would not tell: the "LOW" mark beside the fuel gauge.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/widgets.h"

namespace content {

// Shows `mark` while the tank is low and the extra tank is empty.
class LowFuelCue : public engine::Component {
  ENGINE_COMPONENT(LowFuelCue)
 public:
  static constexpr float kLow = 0.25f;  // share of a full tank
  engine::Ref<engine::ui::FillImage> fuel;
  engine::Ref<engine::ui::FillImage> extraFuel;  // may be absent
  engine::ObjectRef mark;

  // Every frame while the HUD shows.
  void Update() override;
};

}  // namespace content
