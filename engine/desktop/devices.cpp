/*
 * Sorts SDL events into key states, pointer contacts and mouse movement, then writes the merged
 * result as axes. Gamepads see each event first and the capture callbacks can take presses before
 * the game does. A frame sets the viewport, passes its events to Handle and then calls UpdateAxes,
 * which consumes the mouse movement summed since the last call.
 */
#include "engine/desktop/devices.h"

#include <SDL.h>

#include <cmath>

#include "engine/desktop/sdl_keys.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// Compares by size but keeps the sign, so 0.3 and -0.8 give -0.8; on a tie a wins.
float Stronger(float a, float b) { return std::abs(b) > std::abs(a) ? b : a; }

// Gives -1, 0 or 1; holding both keys cancels to 0.
float KeyAxis(const KeyRouter& keys, Key negative, Key positive) {
  return float(keys.Held(positive)) - float(keys.Held(negative));
}

}  // namespace

WindowCommand WindowCommandFor(const SDL_Event& e) {
  // Without the repeat test, holding F11 would keep flipping the window mode.
  if (e.type != SDL_KEYDOWN || e.key.repeat) return WindowCommand::None;
  const SDL_Keycode code = e.key.keysym.sym;
  if (code == SDLK_F11) return WindowCommand::ToggleFullscreen;
  if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))
    return WindowCommand::ToggleFullscreen;
  if (code == SDLK_F3) return WindowCommand::ToggleStatistics;
  return WindowCommand::None;
}

// pads_ is built on a reference to keys_, so keys_ must stay declared before it in the class.
Devices::Devices(Input& input) : input_(input), keys_(input), pads_(keys_) {}

void Devices::SetViewport(Vec2 screenSize, Vec2 pixelsPerWindowUnit) {
  screenSize_ = screenSize;
  scale_ = pixelsPerWindowUnit;
  input_.SetScreenSize(screenSize);
}

void Devices::Handle(const SDL_Event& e, Scene* scene) {
  if (pads_.Handle(e)) return;
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat) return;
      const Key key = KeyFromSdl(e.key.keysym.sym);
      if (key == Key::Unknown) return;
      // Only a fresh press is offered to the capture; a key the router already holds is not. A
      // captured press never reaches the router.
      if (keyCapture_ && !keys_.PhysicalHeld(key) && keyCapture_(key)) return;
      keys_.PhysicalDown(key);
      return;
    }
    case SDL_KEYUP:
      keys_.PhysicalUp(KeyFromSdl(e.key.keysym.sym));
      return;
    // Touches also arrive as emulated mouse events; the finger events carry them once.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      if (mouseLook_) {
        // Several motion events can arrive in one frame, so they are summed until UpdateAxes reads
        // them.
        if (!dropMoves_) mouseDelta_ += Vec2(float(e.motion.xrel), float(e.motion.yrel));
        return;
      }
      // Window units become drawable pixels: (100, 50) at a scale of 2 is (200, 100).
      pointers_.Move(PointerRouter::kMouse, Vec2(float(e.motion.x), float(e.motion.y)) * scale_);
      input_.QueueTouchMove(PointerRouter::kMouse, Vec2(float(e.motion.x), float(e.motion.y)) * scale_);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
      // A held pointer sits nowhere on screen; a release still ends a press made before.
      if (mouseLook_ && e.type == SDL_MOUSEBUTTONDOWN) return;
      const Vec2 point = Vec2(float(e.button.x), float(e.button.y)) * scale_;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        PointerDown(PointerRouter::kMouse, point, scene);
      else
        PointerUp(PointerRouter::kMouse, point, scene);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Finger positions are fractions of the window.
      const Vec2 point = Vec2(e.tfinger.x, e.tfinger.y) * screenSize_;
      const std::int64_t id = std::int64_t(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        touchSeen_ = true;
        PointerDown(id, point, scene);
      } else if (e.type == SDL_FINGERUP) {
        PointerUp(id, point, scene);
      } else {
        pointers_.Move(id, point);
        input_.QueueTouchMove(id, point);
      }
      return;
    }
    default:
      return;
  }
}

void Devices::PointerDown(std::int64_t id, Vec2 point, Scene* scene) {
  // A captured press reaches neither the UI nor the Input touches.
  if (pointerCapture_ && pointerCapture_(point, true)) return;
  if (scene) pointers_.Down(id, point, *scene, screenSize_);
  // The on-screen sticks and the look area see every contact; they leave alone the ones that
  // went down on a button.
  input_.QueueTouchDown(id, point);
}

void Devices::PointerUp(std::int64_t id, Vec2 point, Scene* scene) {
  // A capture may begin while a contact is down. Its release is swallowed here, so the open
  // contacts are cancelled instead of staying pressed.
  if (pointerCapture_ && pointerCapture_(point, false)) {
    pointers_.CancelAll();
    input_.QueueTouchCancel();
    return;
  }
  if (scene) pointers_.Up(id, point, *scene, screenSize_);
  input_.QueueTouchUp(id, point);
}

void Devices::UpdateAxes() {
  const GamepadAxes pad = pads_.Axes();
  input_.SetAxis("Horizontal", Stronger(KeyAxis(keys_, Key::Left, Key::Right), pad.leftX));
  // The triggers act as one signed axis: throttle 0.9 and brake 0.2 give 0.7, which beats a stick
  // at 0.5.
  input_.SetAxis("Vertical", Stronger(Stronger(KeyAxis(keys_, Key::Down, Key::Up), pad.leftY),
                                      pad.throttle - pad.brake));
  input_.SetAxis("Throttle", pad.throttle);
  input_.SetAxis("Brake", pad.brake);
  // SDL's y grows downwards; "Mouse Y" grows upwards.
  input_.SetAxis("Mouse X", Stronger(mouseDelta_.x * kMouseAxisScale, pad.rightX));
  input_.SetAxis("Mouse Y", Stronger(-mouseDelta_.y * kMouseAxisScale, pad.rightY));
  // Clearing the sum makes each movement count in one frame only, and moves are accepted again
  // after a mouse look switch.
  mouseDelta_ = {0, 0};
  dropMoves_ = false;
}

void Devices::SetMouseLook(bool look) {
  // Repeating the current mode must do nothing, or a caller setting it each frame would discard
  // all movement.
  if (look == mouseLook_) return;
  mouseLook_ = look;
  mouseDelta_ = {0, 0};
  dropMoves_ = true;
}

void Devices::ReleaseAll() {
  keys_.ReleaseAll();
  pads_.ReleaseAll();
  // The pointer router and Input track contacts separately, so both have to be cancelled.
  pointers_.CancelAll();
  input_.QueueTouchCancel();
  mouseDelta_ = {0, 0};
}

}  // namespace engine
