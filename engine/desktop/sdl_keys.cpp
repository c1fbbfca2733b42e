/*
 * Maps runs of consecutive SDL codes by their distance from the first, then looks up the remaining
 * keys one by one.
 */
#include "engine/desktop/sdl_keys.h"

#include <SDL.h>

namespace engine {
namespace {

// Right only while Key lists the letters, digits and function keys in the same unbroken order as
// SDL.
Key Offset(Key first, std::int32_t steps) {
  return static_cast<Key>(static_cast<int>(first) + steps);
}

}  // namespace

Key KeyFromSdl(std::int32_t code) {
  if (code >= SDLK_a && code <= SDLK_z) return Offset(Key::A, code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return Offset(Key::Num0, code - SDLK_0);
  if (code >= SDLK_F1 && code <= SDLK_F12) return Offset(Key::F1, code - SDLK_F1);
  // The keypad runs from 1 to 9 with 0 after it, so 0 has its own case below. Keypad 3 is two
  // steps from 1 and gives Num3.
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return Offset(Key::Num1, code - SDLK_KP_1);
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftCtrl;
    case SDLK_RCTRL: return Key::RightCtrl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_KP_0: return Key::Num0;
    default: return Key::Unknown;
  }
}

}  // namespace engine
