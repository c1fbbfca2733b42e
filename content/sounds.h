// The game's sound clips. Most are synthesised at start-up (a few kilobytes each); the four
// spoken radio calls are small WAV files under data/sounds/ (made by tools/make_sounds.sh) with
// the radio's squelch added here, and fall back to synthesised radio chatter when a file is
// missing.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "engine/audio/audio.h"

namespace content {

// One of ClipNames(). Unknown names give a short silence and a log line.
engine::ClipRef MakeClip(std::string_view name);
// The same, with the spoken lines read from soundFolder instead of the shipped data.
engine::ClipRef MakeClip(std::string_view name, const std::filesystem::path& soundFolder);

// "btn_click", "beep", "MC_sound", "MF_sound", "Shutter", the radio calls "HeavyFire",
// "NeedTransport", "transportIsInway", "persuitOfsuspect", then "PistolShot", "Horn",
// "SmallHit", "BigHit", "Explosion", the walking character's "FootstepLeft" and "FootstepRight",
// and the loops "BurningLoop" and "EngineLoop".
std::span<const std::string_view> ClipNames();
bool IsLoopClip(std::string_view name);

// Pitch for the "EngineLoop" clip at a speed: 0.6 standing (a slow idle), rising evenly to 2
// at topSpeed and not beyond.
float EnginePitch(float speed, float topSpeed);

}  // namespace content
