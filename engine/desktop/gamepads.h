// Game controllers through SDL's game-controller layer, plugged in and out while the game runs.
// Buttons press game keys (through the KeyRouter, so a key held on the keyboard and on a pad
// goes up only when both let go); sticks and triggers are read as axes in -1..1 (triggers 0..1)
// with a dead zone.
//
//   A      Return (confirm)        Start, Back   Escape (the back key)
//   B      Space (handbrake)       right bumper  LeftShift (boost)
//   X      F (fire)                d-pad         the arrow keys
//   Y      R (enter / leave)
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "engine/input/input.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class KeyRouter;

struct GamepadAxes {
  float leftX = 0, leftY = 0;    // right and up are positive
  float rightX = 0, rightY = 0;  // right and up are positive
  float throttle = 0, brake = 0;  // right and left trigger, 0..1
};

// The game key of an SDL_GameControllerButton, or Key::Unknown.
Key GameKeyForPadButton(int sdlButton);

class Gamepads {
 public:
  explicit Gamepads(KeyRouter& keys);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Opens the pads already plugged in (the added events for them may have come and gone).
  void OpenAttached();
  // Takes the controller events; false for any other event.
  bool Handle(const SDL_Event& event);
  // The strongest reading over every pad, per axis.
  GamepadAxes Axes() const;
  // Buttons go up and sticks centre (the window lost the focus).
  void ReleaseAll();
  std::size_t Count() const { return pads_.size(); }

  static constexpr float kDeadZone = 0.15f;

 private:
  struct Pad {
    _SDL_GameController* controller = nullptr;  // null for a pad that was never opened here
    std::array<bool, 32> held{};
    std::array<float, 6> axes{};  // by SDL_GameControllerAxis
  };
  void Open(int deviceIndex);
  void Close(std::int32_t instanceId);
  void SetButton(Pad& pad, int button, bool down);

  KeyRouter& keys_;
  std::map<std::int32_t, Pad> pads_;  // by joystick instance id
};

}  // namespace engine
