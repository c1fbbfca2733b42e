// The touch controls of the on-foot HUD: the walk stick at the bottom left and the look area over
// the free right half of the screen (the buttons there keep their touches).
#pragma once

#include "engine/scene/game_object.h"

namespace content {

class UiBuilder;

// Builds "Joystick" (with its moving child "Knob") and "LookArea" under the on-foot controls
// panel. Call it before the panel's buttons are added: the look area then lies under them.
void BuildOnFootTouchControls(UiBuilder& ui, engine::GameObject& fpsControls);

}  // namespace content
