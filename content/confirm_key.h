// ConfirmKey: the keyboard's Return (a game controller's A) presses the default button of the
// panel it sits on while that panel shows: accept a mission offer, continue after a result. A
// pointer is not needed for what a player does most.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine::ui {
class Button;
}

namespace content {

class ConfirmKey final : public engine::Component {
  ENGINE_COMPONENT(ConfirmKey)
 public:
  engine::Ref<engine::ui::Button> button;

  // The panel shows; the button may be hidden or not interactable.
  void Update() override;
};

}  // namespace content
