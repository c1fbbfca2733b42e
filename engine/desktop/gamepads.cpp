/*
 * Keeps one Pad per SDL instance id and turns controller events into game key presses and axis
 * values. Button changes all go through SetButton, which tells the key router only about real
 * changes, so presses and releases stay paired. Axis events just store a scaled value, and Axes
 * shapes and merges the pads when asked. The start-up scan and the added event both lead to Open.
 */
#include "engine/desktop/gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/desktop/key_router.h"

namespace engine {
namespace {

// Dead zone, then rescaled so the live range still reaches 1.
float Shape(float v) {
  // Subtracting the dead zone makes the output start from 0 at its edge instead of jumping. With a
  // dead zone of 0.2, an input of 0.6 would give 0.4 / 0.8 = 0.5. The cap matters for a raw
  // -32768, which scales to slightly beyond -1.
  const float a = std::abs(v);
  if (a < Gamepads::kDeadZone) return 0;
  return std::copysign(std::min(1.0f, (a - Gamepads::kDeadZone) / (1 - Gamepads::kDeadZone)), v);
}

float Stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

}  // namespace

// Buttons without a case here, such as the left shoulder, give Key::Unknown.
Key GameKeyForPadButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return Key::Return;
    case SDL_CONTROLLER_BUTTON_B: return Key::Space;
    case SDL_CONTROLLER_BUTTON_X: return Key::F;
    case SDL_CONTROLLER_BUTTON_Y: return Key::R;
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_BACK: return Key::Escape;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::LeftShift;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    default: return Key::Unknown;
  }
}

Gamepads::Gamepads(KeyRouter& keys) : keys_(keys) {}

Gamepads::~Gamepads() {
  // An entry can lack a controller, because button and axis events create one for an id that was
  // never opened.
  for (auto& [id, pad] : pads_)
    if (pad.controller) SDL_GameControllerClose(pad.controller);
}

void Gamepads::OpenAttached() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) Open(i);
}

bool Gamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(e.cdevice.which);  // a device index here
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which);  // an instance id here
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      SetButton(pads_[e.cbutton.which], e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      // The check keeps the index within SDL's known axes. Values are stored unshaped; the dead
      // zone is applied on reading.
      if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
        pads_[e.caxis.which].axes[e.caxis.axis] = float(e.caxis.value) / 32767.0f;
      return true;
    default:
      return false;
  }
}

GamepadAxes Gamepads::Axes() const {
  GamepadAxes out;
  // The strongest deflection among the pads wins, so 0.4 on one and -0.7 on another give -0.7, and
  // an idle pad at 0 disturbs nothing.
  for (const auto& [id, pad] : pads_) {
    const auto& a = pad.axes;
    // SDL's stick y grows downwards; the game's axes grow upwards.
    out.leftX = Stronger(out.leftX, Shape(a[SDL_CONTROLLER_AXIS_LEFTX]));
    out.leftY = Stronger(out.leftY, -Shape(a[SDL_CONTROLLER_AXIS_LEFTY]));
    out.rightX = Stronger(out.rightX, Shape(a[SDL_CONTROLLER_AXIS_RIGHTX]));
    out.rightY = Stronger(out.rightY, -Shape(a[SDL_CONTROLLER_AXIS_RIGHTY]));
    out.throttle = std::max(out.throttle, Shape(a[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]));
    out.brake = std::max(out.brake, Shape(a[SDL_CONTROLLER_AXIS_TRIGGERLEFT]));
  }
  return out;
}

void Gamepads::ReleaseAll() {
  for (auto& [id, pad] : pads_) {
    // Releasing through SetButton lets the key router see each key go up. The axes then stay at 0
    // until the next motion event.
    for (std::size_t b = 0; b < pad.held.size(); ++b)
      if (pad.held[b]) SetButton(pad, int(b), false);
    pad.axes.fill(0);
  }
}

void Gamepads::Open(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    log::Error(std::string("gamepad: cannot open controller: ") + SDL_GetError());
    return;
  }
  // Later events name the pad by instance id, not by the device index used to open it, so the map
  // is keyed by the id.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  Pad& pad = pads_[id];
  if (pad.controller) {
    // Already open (announced at start-up and again by its added event): keep one reference.
    SDL_GameControllerClose(controller);
    return;
  }
  pad.controller = controller;
  // SDL may have no name for a controller and return null.
  const char* name = SDL_GameControllerName(controller);
  log::Info(std::string("gamepad: connected ") + (name ? name : "controller"));
}

void Gamepads::Close(std::int32_t instanceId) {
  auto it = pads_.find(instanceId);
  if (it == pads_.end()) return;
  Pad& pad = it->second;
  // No button-up events will follow for a removed pad, so held keys are released before the entry
  // that remembers them is erased.
  for (std::size_t b = 0; b < pad.held.size(); ++b)
    if (pad.held[b]) SetButton(pad, int(b), false);
  if (pad.controller) {
    SDL_GameControllerClose(pad.controller);
    log::Info("gamepad: disconnected");
  }
  pads_.erase(it);
}

void Gamepads::SetButton(Pad& pad, int button, bool down) {
  // Dropping a repeated state also covers the real release that arrives after ReleaseAll: held is
  // already false, so the router gets no second key up.
  if (button < 0 || std::size_t(button) >= pad.held.size() || pad.held[button] == down) return;
  pad.held[button] = down;
  const Key key = GameKeyForPadButton(button);
  if (down)
    keys_.GameKeyDown(key);
  else
    keys_.GameKeyUp(key);
}

}  // namespace engine
