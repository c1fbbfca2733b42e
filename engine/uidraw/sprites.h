// The UI's named sprites, drawn from simple shapes instead of pictures. Icons ("car", "bike",
// "walker", "star", "heart", "tick", "joystick") take the image's colour as their tint. Pictures
// that fill their rectangle ("vehicle_0".."vehicle_11", the "lock" overlay, the "skyline"
// backdrop) use it as their background and bring their own colours.
#pragma once

#include <string_view>

#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

class Painter;

// False when there is no sprite of that name (the caller draws a flat colour instead).
// `radius` rounds the background of the pictures that have one.
bool DrawSprite(Painter& painter, std::string_view name, const ScreenRect& rect, Color tint,
                float radius);

bool IsKnownSprite(std::string_view name);

}  // namespace engine::ui
