// The engine's key for an SDL key code (layout aware: the key labelled Z is Z on any layout).
#pragma once

#include <cstdint>

#include "engine/input/input.h"

namespace engine {

// SDL_Keycode values; Key::Unknown for keys the game has no name for. The phone's back key
// (AC Back) is Escape, as everywhere in the engine.
Key KeyFromSdl(std::int32_t sdlKeycode);

}  // namespace engine
