// Fills the loading screen's progress bar while the screen shows: the ride starts 2.9 s after a
// spawn, so the bar runs from empty to full over that time of game time.
#pragma once

#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace content {

class LoadingProgress : public engine::Component {
  ENGINE_COMPONENT(LoadingProgress)
  static constexpr float kSeconds = 2.9f;  // the controller's "LoadingOff" delay
  engine::Ref<engine::ui::FillImage> bar;

  // The loading screen came up: the bar starts empty.
  void OnEnable() override;
  void Update() override;

 private:
  float elapsed_ = 0;
};

}  // namespace content
