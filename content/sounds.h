// The game's sound clips, synthesised at start-up (a few kilobytes each).
#pragma once

#include <string_view>

#include "engine/audio/audio.h"

namespace content {

// One of: "btn_click", "beep", "MC_sound", "MF_sound", "Shutter", "HeavyFire", "NeedTransport",
// "transportIsInway", "persuitOfsuspect", "PistolShot". Unknown names give a short silence.
engine::ClipRef MakeClip(std::string_view name);

}  // namespace content
