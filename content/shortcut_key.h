// ShortcutKey: a key presses a button while the button shows, so what a player does most needs
// no pointer: Return (a game controller's A) accepts a mission offer and continues after a
// result, the fire key launches the missiles while the missile button shows.
#pragma once

#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine::ui {
class Button;
}

namespace content {

class ShortcutKey final : public engine::Component {
  ENGINE_COMPONENT(ShortcutKey)
 public:
  engine::Ref<engine::ui::Button> button;
  engine::Key key = engine::Key::Return;

  // The object it sits on shows; the button may be hidden or not interactable.
  void Update() override;
};

}  // namespace content
