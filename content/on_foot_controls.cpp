#include "content/on_foot_controls.h"

#include "content/ui_builder.h"
#include "engine/ui/widgets.h"
#include "packages/touch_input.h"

namespace content {

void BuildOnFootTouchControls(UiBuilder& ui, engine::GameObject& fps) {
  // The right half, under everything else on the panel; a node with no picture hides nothing.
  Layout rightHalf;
  rightHalf.anchorMin = {0.5f, 0};
  rightHalf.anchorMax = {1, 1};
  rightHalf.size = {0, 0};
  GameObject& look = ui.Node(fps, "LookArea", rightHalf);
  look.AddComponent<packages::TouchLook>();

  GameObject& stick =
      ui.Box(fps, "Joystick", At({0, 0}, {170, 170}, {220, 220}), {1, 1, 1, 0.12f}, "joystick")
          .Object();
  // Small enough to be drawn as a disc (boxes round their corners by a fixed radius).
  auto& knob = ui.Box(stick, "Knob", Centered({0, 0}, {24, 24}), {1, 1, 1, 0.85f});
  knob.raycastTarget = false;
  auto& joystick = stick.AddComponent<packages::TouchJoystick>();
  // Keys and pads walk elsewhere; the stick shows where a finger does.
  stick.AddComponent<engine::ui::TouchOnly>();
  joystick.knob = engine::ObjectRef(&knob.Object());
}

}  // namespace content
